#include "editions/enginelossnotice.h"

#include "browser/webbrowser.h"
#include "widgets/msgbox.h"

#include <QChildEvent>
#include <QTimer>
#include <QWidget>

namespace editions {

namespace {

// The engine's word for a renderer that ended as renderers end, rather than
// one it could not start at all.
bool rendererHadStarted(QWebEnginePage::RenderProcessTerminationStatus status)
{
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
    case QWebEnginePage::AbnormalTerminationStatus:
    case QWebEnginePage::CrashedTerminationStatus:
    case QWebEnginePage::KilledTerminationStatus:
        return true;
    }
    return false;
}

} // namespace

EngineLossNotice::EngineLossNotice(QWidget &window) : window_(&window)
{
    for (browser::WebBrowser *browser : window.findChildren<browser::WebBrowser *>()) {
        browser->installEventFilter(this);
        for (QWebEnginePage *page : browser->findChildren<QWebEnginePage *>())
            watch(page);
    }
}

QString EngineLossNotice::text()
{
    return QStringLiteral("网页引擎已停止工作，无法再获取地址。\n请关闭本程序，然后重新启动。");
}

bool EngineLossNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        // Told while the page is still being made: watched from the next turn
        // of the event loop, before the engine can say anything of its renderer.
        QTimer::singleShot(0, this,
                           [this, child = QPointer<QObject>(static_cast<QChildEvent *>(event)->child())] {
                               if (auto *page = qobject_cast<QWebEnginePage *>(child.data()))
                                   watch(page);
                           });
    }
    return QObject::eventFilter(watched, event);
}

void EngineLossNotice::watch(QWebEnginePage *page)
{
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) { onRendererGone(status); });
}

void EngineLossNotice::onRendererGone(QWebEnginePage::RenderProcessTerminationStatus status)
{
    if (told_ || rendererHadStarted(status))
        return;
    told_ = true;
    // From the event loop, not within the engine's news.
    QTimer::singleShot(0, this, [this] {
        widgets::showMessageBox(window_, text(), window_ ? window_->windowTitle() : QString());
    });
}

} // namespace editions
