#include "browser/requestallowance.h"

#include "browser/requestwatch.h"

#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>

namespace browser {

RequestAllowance::RequestAllowance(RequestWatch &watch, QWebEngineProfile *profile)
    : QWebEngineUrlRequestInterceptor(profile), watch_(watch)
{
    profile->setUrlRequestInterceptor(this);
}

RequestAllowance *RequestAllowance::of(const QWebEnginePage *page)
{
    return page ? page->profile()->findChild<RequestAllowance *>(QString(), Qt::FindDirectChildrenOnly)
                : nullptr;
}

void RequestAllowance::pageCompleted(const QWebEnginePage *page)
{
    RequestAllowance *allowance = of(page);
    if (allowance && allowance->stage_ == Stage::Loading) {
        allowance->stage_ = Stage::Completed;
        allowance->made_ = 0;
    }
}

void RequestAllowance::pageLeft(QWebEnginePage *page)
{
    RequestAllowance *allowance = of(page);
    if (!allowance)
        return;
    allowance->stage_ = Stage::Left;
    // What it holds open already (a WebSocket) passes no interceptor: no
    // handler of its may run as it is hidden, frozen or ended.
    switchScriptOff(page);
}

void RequestAllowance::watch(QWebEnginePage *page)
{
    page_ = page;
    // The pool holds a page it leaves at once, before the page hears that it
    // is hidden, and discards it later: what it sends on either goes nowhere.
    connect(page, &QWebEnginePage::lifecycleStateChanged, this, [this](QWebEnginePage::LifecycleState state) {
        if (state != QWebEnginePage::LifecycleState::Active)
            stage_ = Stage::Left;
    });
}

void RequestAllowance::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!allows(info)) {
        info.block(true);
        return;
    }
    watch_.see(info);
}

bool RequestAllowance::allows(const QWebEngineUrlRequestInfo &info)
{
    switch (stage_) {
    case Stage::Loading:
        return true;
    case Stage::Spent:
    case Stage::Left:
        return false;
    case Stage::Completed:
        break;
    }
    // Its own navigations have an allowance of their own (UntrustedPage);
    // the document each brings may load its parts.
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
        if (info.navigationType() != QWebEngineUrlRequestInfo::NavigationTypeRedirect)
            made_ = 0;
        return true;
    }
    if (++made_ <= afterCompletion)
        return true;
    spend();
    return false;
}

void RequestAllowance::spend()
{
    stage_ = Stage::Spent;
    if (!page_)
        return;
    // Not from inside the engine's call. Its document stays as it is.
    QTimer::singleShot(0, page_, [page = page_.data()] {
        page->triggerAction(QWebEnginePage::Stop);
        switchScriptOff(page);
    });
}

void RequestAllowance::switchScriptOff(QWebEnginePage *page)
{
    // Its timers and event handlers no longer run; what a worker or a
    // promise already under way asks for is refused above.
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
}

} // namespace browser
