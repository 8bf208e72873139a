#include "browser/webbrowser.h"

#include "browser/arrivalwatch.h"
#include "browser/dialogrejecter.h"
#include "browser/downloadguard.h"
#include "browser/enginestart.h"
#include "browser/eventfloodguard.h"
#include "browser/freedmemoryreturn.h"
#include "browser/memoryguard.h"
#include "browser/navigation.h"
#include "browser/pagepool.h"
#include "browser/pageprofile.h"
#include "browser/popupbounds.h"
#include "browser/profileend.h"
#include "browser/requestallowance.h"
#include "browser/requestwatch.h"
#include "browser/shownpageaccessibility.h"

#include <QStringList>
#include <QUrl>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>

namespace browser {

namespace {

const QUrl blankUrl(QStringLiteral("about:blank"));

// How often a navigation waiting for its document is looked at.
constexpr std::chrono::milliseconds watchInterval{100};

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

// Error pages are the engine's own, shown in place of a document that did not come.
bool isErrorPage(const QUrl &url)
{
    return url.scheme() == QLatin1String("chrome-error");
}

} // namespace

WebBrowser::WebBrowser(shell::Desktop &desktop, QWidget *parent)
    : QWidget(parent)
    , policy_{desktop}
    , requestWatch_(new RequestWatch(this))
    , navigation_(new Navigation(defaultNavigationTimeout, defaultPartsTimeout, this))
    , arrivals_(new ArrivalWatch(this))
    , downloads_(new DownloadGuard(this))
    , eventFloods_(new EventFloodGuard(this))
    , freedMemory_(new FreedMemoryReturn(this))
    , pool_(new PagePool(
          *this, [this] { return makePage(); }, [this] { return !document_ || document_->oncontextmenu(); }))
    , memory_(new MemoryGuard(
          [this] {
              return QList<QWebEnginePage *>{pool_->shown(), pool_->incoming()};
          },
          this))
{
    connect(requestWatch_, &RequestWatch::mainRequestLeft, this, &WebBrowser::requestSent);
    new DialogRejecter(*this, [this] { return policy_.silent; });
    new PopupBounds(this);

    connect(navigation_, &Navigation::downloadComplete, this, &WebBrowser::downloadComplete);
    connect(navigation_, &Navigation::documentComplete, this, &WebBrowser::onNavigationEnded);
    connect(navigation_, &Navigation::deadlineChanged, this, &WebBrowser::rearmLimit);
    connect(navigation_, &Navigation::answerLimitReached, pool_, &PagePool::dropIncoming);
    connect(navigation_, &Navigation::partsLimitReached, this, &WebBrowser::stopLoading);
    connect(arrivals_, &ArrivalWatch::arrived, this, &WebBrowser::onArrival);
    connect(downloads_, &DownloadGuard::flood, this, &WebBrowser::stopFlood);
    connect(memory_, &MemoryGuard::overLimit, this, &WebBrowser::endRunaway);
    connect(eventFloods_, &EventFloodGuard::flood, this, &WebBrowser::endRunaway);
    connect(pool_, &PagePool::shownOnScreen, this, [this] {
        if (!isBusy())
            settleSoon();
    });
    showOnlyPageShown(*this, *pool_);

    // Precise: a coarse timer may end a navigation a twentieth early.
    limit_.setSingleShot(true);
    limit_.setTimerType(Qt::PreciseTimer);
    connect(&limit_, &QTimer::timeout, this, [this] { navigation_->timePassed(Navigation::Clock::now()); });
    watch_.setInterval(watchInterval);
    connect(&watch_, &QTimer::timeout, this, &WebBrowser::watchNavigation);
    connect(this, &WebBrowser::documentComplete, this, [this] { collectGarbage(pool_->shown()); });
}

WebBrowser::~WebBrowser()
{
    // Pages must go before their profile, views before their pages.
    qDeleteAll(findChildren<QWebEngineView *>(Qt::FindDirectChildrenOnly));
    qDeleteAll(findChildren<QWebEnginePage *>(Qt::FindDirectChildrenOnly));
}

QWebEnginePage *WebBrowser::page() const
{
    return pool_->shown();
}

bool WebBrowser::isBusy() const
{
    return navigation_->busy();
}

void WebBrowser::setNavigationTimeout(std::chrono::milliseconds timeout)
{
    navigation_->setAnswerLimit(timeout);
}

void WebBrowser::setPartsTimeout(std::chrono::milliseconds timeout)
{
    navigation_->setPartsLimit(timeout);
}

void WebBrowser::setRendererMemoryLimit(qint64 bytes)
{
    memory_->setLimit(bytes);
}

UntrustedPage *WebBrowser::makePage()
{
    QWebEngineProfile *profile = makePageProfile(requestWatch_, this);
    profileend::outliveBrowser(profile);
    auto *page = new UntrustedPage(profile, policy_, this);
    RequestAllowance::of(page)->watch(page);
    freedMemory_->watch(profile);
    // It ends the profile too, once the page and its downloads are done with it.
    downloads_->watch(profile, page);
    eventFloods_->watch(page);
    connect(page, &QWebEnginePage::loadingChanged, this,
            [this, page](const QWebEngineLoadingInfo &info) { onLoadingChanged(page, info); });
    // Handled from the event loop, not inside the engine's news: what a
    // navigation's end sets off (a completion handler's message pass, pages
    // ended) must not run while the engine is still taking the page's
    // renderer down, nor within the news of another renderer gone with it.
    connect(
        page, &QWebEnginePage::renderProcessTerminated, page,
        [this, page](QWebEnginePage::RenderProcessTerminationStatus status) { onRendererGone(page, status); },
        Qt::QueuedConnection);
    connect(page, &UntrustedPage::mainDocumentCreated, arrivals_,
            [this, page](const QUrl &url) { arrivals_->scriptArrival(page, url); });
    return page;
}

void WebBrowser::navigate(const QString &url, const QString &headers)
{
    const QUrl target(url);
    if (target == blankUrl) {
        replaceDocument();
        return;
    }
    QWebEngineHttpRequest request(target);
    for (const QString &line : headers.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        request.setHeader(line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toUtf8());
    }
    beginNavigation();
    requestWatch_->expect();
    startLoad([request](QWebEnginePage *page) { page->load(request); });
}

void WebBrowser::showWritten(const HtmlDocument *document)
{
    if (document != document_)
        return;
    beginNavigation();
    startLoad([html = document->writtenText()](QWebEnginePage *page) { page->setHtml(html, blankUrl); });
}

void WebBrowser::replaceDocument()
{
    if (document_)
        document_->deleteLater();
    document_ = new HtmlDocument(this);
    documentShown_ = false;
    connect(document_, &HtmlDocument::closed, this,
            [this, document = document_.data()] { showWritten(document); });
}

void WebBrowser::beginNavigation(Navigation::Origin origin)
{
    // isBusy() from the call on, not only once the engine reports the start.
    navigation_->start(Navigation::Clock::now(), origin);
    arrivals_->forget();
    requestWatch_->forget();
}

void WebBrowser::startLoad(const std::function<void(QWebEnginePage *)> &load)
{
    // Nothing of the page shown, nor of one still loading, reaches the
    // network from now on: they are left.
    RequestAllowance::pageLeft(pool_->shown());
    RequestAllowance::pageLeft(pool_->incoming());
    pool_->dropIncoming();
    watch_.start();
    // A page of its own, shown once its document arrives: whatever the page
    // shown runs or left behind cannot hold it up or reach it.
    pool_->setIncoming(pool_->takeSpare());
    arrivals_->expectIn(pool_->incoming());
    load(pool_->incoming());
}

void WebBrowser::watchNavigation()
{
    if (navigation_->stage() != Navigation::Stage::Requested) {
        watch_.stop();
        return;
    }
    arrivals_->checkHistory(pool_->navigating());
}

void WebBrowser::rearmLimit()
{
    const auto deadline = navigation_->deadline();
    if (!deadline) {
        limit_.stop();
        return;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Navigation::Clock::now());
    limit_.start(std::max(left, std::chrono::milliseconds::zero()));
}

void WebBrowser::settleSoon()
{
    // Once nothing is loading: what it costs to end the pages left and to
    // make the next one ready then falls outside every navigation.
    QTimer::singleShot(0, this, [this] {
        if (!isBusy())
            pool_->settle();
    });
}

void WebBrowser::onArrival(QWebEnginePage *page, const QUrl &url)
{
    // Late news of a navigation given up on, or of a page no longer shown;
    // or the empty document a fresh page starts with, before the one asked for.
    if (!isBusy() || page != pool_->navigating() || url == blankUrl)
        return;
    UntrustedPage *arrived = pool_->navigating();
    pool_->present(arrived);
    arrived->documentArrived();
    watch_.stop();
    // A written document becomes the one shown; any other brings a new one.
    if (!document_ || documentShown_)
        replaceDocument();
    documentShown_ = true;
    navigation_->documentArrived(Navigation::Clock::now(), isErrorPage(url));
}

void WebBrowser::onLoadingChanged(UntrustedPage *page, const QWebEngineLoadingInfo &info)
{
    // A load its renderer's end cut short: the end itself is news enough.
    if (page->rendererGone())
        return;
    if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
        pool_->noteLoadEnded(page);
    if (page != pool_->navigating())
        return;
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        // A navigation the page shown began on its own (a link, a script).
        if (!isBusy())
            beginNavigation(Navigation::Origin::Page);
        return;
    }
    if (!isBusy())
        return;
    const bool succeeded = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
    if (navigation_->stage() == Navigation::Stage::Requested) {
        // Ended without news of a new document: a failure before any answer,
        // a download, an answer with nothing to show, a move within the
        // document shown. Only a written document is shown then.
        if (succeeded && document_ && !documentShown_) {
            pool_->present(page);
            documentShown_ = true;
        } else {
            pool_->dropIncoming();
        }
    }
    if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus)
        navigation_->loadStopped();
    else
        navigation_->loadEnded(succeeded);
}

void WebBrowser::onRendererGone(UntrustedPage *page, QWebEnginePage::RenderProcessTerminationStatus status)
{
    // The fetch under way in the page fails; once nothing loads, a spare
    // takes the place of one that went.
    pool_->noteRendererGone(page);
    if (isBusy() && page == pool_->navigating())
        abandon();
    settleSoon();
    if (!rendererHadStarted(status))
        emit rendererNotStarted();
}

void WebBrowser::onNavigationEnded(bool succeeded)
{
    requestWatch_->forget();
    watch_.stop();
    RequestAllowance::pageCompleted(pool_->shown());
    emit documentComplete(succeeded);
    settleSoon();
}

void WebBrowser::stopFlood(QWebEnginePage *page)
{
    // Pages no longer shown are ended anyway. The page shown goes, and an
    // empty one takes its place.
    if (page != pool_->shown())
        return;
    takeAwayShown([this] { abandon(); });
}

void WebBrowser::endRunaway(QWebEnginePage *page)
{
    // Before its document came, the fetch has failed; after, it ends as it
    // stood, on an empty page.
    if (page == pool_->incoming()) {
        abandon();
        return;
    }
    if (page != pool_->shown()) {
        pool_->endLeft(page);
        return;
    }
    takeAwayShown([this] { navigation_->loadStopped(); });
}

void WebBrowser::takeAwayShown(const std::function<void()> &endNavigation)
{
    const bool itsNavigation = isBusy() && pool_->shown() == pool_->navigating();
    pool_->takeAwayShown();
    if (itsNavigation)
        endNavigation();
}

void WebBrowser::abandon()
{
    pool_->dropIncoming();
    navigation_->abandon();
}

void WebBrowser::stopLoading()
{
    // Not waited for: a renderer that is stuck may never answer.
    pool_->shown()->triggerAction(QWebEnginePage::Stop);
}

} // namespace browser
