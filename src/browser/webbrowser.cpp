#include "browser/webbrowser.h"

#include "browser/arrivalwatch.h"
#include "browser/dialogrejecter.h"
#include "browser/downloadguard.h"
#include "browser/enginestart.h"
#include "browser/inputwatch.h"
#include "browser/navigation.h"
#include "browser/pagepool.h"
#include "browser/requestwatch.h"
#include "browser/responsivenesswatch.h"

#include <QStringList>
#include <QUrl>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <utility>

namespace browser {

namespace {

const QUrl blankUrl(QStringLiteral("about:blank"));

// How often a navigation waiting for its document is looked at.
constexpr std::chrono::milliseconds watchInterval{100};

// Error pages are the engine's own, shown in place of a document that did not come.
bool isErrorPage(const QUrl &url)
{
    return url.scheme() == QLatin1String("chrome-error");
}

} // namespace

WebBrowser::WebBrowser(shell::Desktop &desktop, QWidget *parent)
    : QWidget(parent)
    , policy_{desktop}
    , profile_(new QWebEngineProfile(this))
    , requestWatch_(new RequestWatch(this))
    , navigation_(new Navigation(defaultNavigationTimeout, defaultPartsTimeout, this))
    , arrivals_(new ArrivalWatch(this))
    , responsiveness_(new ResponsivenessWatch(this))
    , pool_(new PagePool(
          *this, [this] { return makePage(); }, [this] { return !document_ || document_->oncontextmenu(); }))
    , downloads_(new DownloadGuard(
          profile_, [this] { return pool_->hasLeaving(); }, this))
{
    if (const QString home = engineHome(); !home.isEmpty())
        profile_->setPersistentStoragePath(home + QStringLiteral("/storage"));
    profile_->setHttpCacheType(QWebEngineProfile::NoCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile_->setSpellCheckEnabled(false);
    profile_->setUrlRequestInterceptor(requestWatch_);
    connect(requestWatch_, &RequestWatch::mainRequestLeft, this, &WebBrowser::RequestSent);

    new DialogRejecter(*this, [this] { return policy_.silent; });
    // Input gives a page the right to ask before it is left, and whatever it
    // sets off then; the next navigation goes to a page of its own.
    connect(new InputWatch([this] { return PagePool::viewOf(pool_->shown()); }, this), &InputWatch::touched,
            this, [this] { pool_->setShownBehaves(false); });

    connect(navigation_, &Navigation::DownloadComplete, this, &WebBrowser::DownloadComplete);
    connect(navigation_, &Navigation::DocumentComplete, this, &WebBrowser::onNavigationEnded);
    connect(navigation_, &Navigation::deadlineChanged, this, &WebBrowser::rearmLimit);
    connect(navigation_, &Navigation::answerLimitReached, this, [this] {
        if (!pool_->incoming())
            stopLoading();
        pool_->dropIncoming();
    });
    connect(navigation_, &Navigation::partsLimitReached, this, [this] {
        // It may be stuck in a script, so the next navigation goes elsewhere.
        pool_->setShownBehaves(false);
        stopLoading();
    });
    connect(arrivals_, &ArrivalWatch::arrived, this, &WebBrowser::onArrival);
    connect(downloads_, &DownloadGuard::flood, this, &WebBrowser::stopFlood);
    connect(pool_, &PagePool::pageEnded, downloads_, &DownloadGuard::pageEnded);
    connect(pool_, &PagePool::shownReplaced, this, [this] {
        downloads_->shownReplaced();
        if (!Busy())
            settleSoon();
    });

    // Precise: a coarse timer may end a navigation a twentieth early.
    limit_.setSingleShot(true);
    limit_.setTimerType(Qt::PreciseTimer);
    connect(&limit_, &QTimer::timeout, this, [this] { navigation_->timePassed(Navigation::Clock::now()); });
    watch_.setInterval(watchInterval);
    connect(&watch_, &QTimer::timeout, this, &WebBrowser::watchNavigation);
    connect(this, &WebBrowser::DocumentComplete, this, [this] { collectGarbage(pool_->shown()); });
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

bool WebBrowser::Busy() const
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

UntrustedPage *WebBrowser::makePage()
{
    auto *page = new UntrustedPage(profile_, policy_, this);
    connect(page, &QWebEnginePage::loadingChanged, this,
            [this, page](const QWebEngineLoadingInfo &info) { onLoadingChanged(page, info); });
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [this, page] { onRendererGone(page); });
    connect(page, &UntrustedPage::mainDocumentCreated, arrivals_,
            [this, page](const QUrl &url) { arrivals_->scriptArrival(page, url); });
    return page;
}

void WebBrowser::Navigate(const QString &url, const QString &headers)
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

void WebBrowser::beginNavigation()
{
    // Busy from the call on, not only once the engine reports the start.
    navigation_->start(Navigation::Clock::now());
    arrivals_->forget();
    requestWatch_->forget();
}

void WebBrowser::startLoad(std::function<void(QWebEnginePage *)> load)
{
    pool_->dropIncoming();
    load_ = std::move(load);
    responsiveness_->reset();
    watch_.start();
    if (pool_->shownBehaves()) {
        // Quickest in the renderer that showed the last page well; watched,
        // as that page may stop answering (a loop, also one as it is left).
        loadIn(pool_->shown());
        return;
    }
    // Otherwise a page of its own, shown once its document arrives: whatever
    // the page shown runs cannot hold it up, as a fresh page gets a renderer
    // of its own while the engine is below its limit of them.
    pool_->setIncoming(pool_->takeSpare());
    loadIn(pool_->incoming());
}

void WebBrowser::loadIn(UntrustedPage *page)
{
    arrivals_->expectIn(page);
    load_(page);
}

void WebBrowser::watchNavigation()
{
    if (navigation_->stage() != Navigation::Stage::Requested) {
        watch_.stop();
        return;
    }
    if (arrivals_->checkHistory(pool_->navigating()))
        return;
    if (!pool_->incoming() && !responsiveness_->stillAnswers(pool_->shown()))
        moveToPageOfItsOwn();
}

void WebBrowser::moveToPageOfItsOwn()
{
    pool_->setShownBehaves(false);
    stopLoading();
    pool_->setIncoming(pool_->takeSpare());
    loadIn(pool_->incoming());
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
        if (!Busy())
            pool_->settle();
    });
}

void WebBrowser::onArrival(QWebEnginePage *page, const QUrl &url)
{
    // Late news of a navigation given up on, or of a page no longer shown;
    // or the empty document a fresh page starts with, before the one asked for.
    if (!Busy() || page != pool_->navigating() || url == blankUrl)
        return;
    pool_->present(pool_->navigating());
    watch_.stop();
    // A written document becomes the one shown; any other brings a new one.
    if (!document_ || documentShown_)
        replaceDocument();
    documentShown_ = true;
    navigation_->documentArrived(Navigation::Clock::now(), isErrorPage(url));
}

void WebBrowser::onLoadingChanged(UntrustedPage *page, const QWebEngineLoadingInfo &info)
{
    if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
        pool_->noteLoadEnded(page);
    if (page != pool_->navigating())
        return;
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        // A navigation the page shown began on its own (a link, a script).
        if (!Busy())
            beginNavigation();
        return;
    }
    if (!Busy())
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
    if (page == pool_->shown())
        pool_->setShownBehaves(true);
    navigation_->loadEnded(succeeded);
}

void WebBrowser::onRendererGone(UntrustedPage *page)
{
    if (page == pool_->shown())
        pool_->setShownBehaves(false);
    if (page == pool_->navigating())
        abandon();
}

void WebBrowser::onNavigationEnded(bool succeeded)
{
    requestWatch_->forget();
    watch_.stop();
    emit DocumentComplete(succeeded);
    settleSoon();
}

void WebBrowser::stopFlood()
{
    // The page shown goes, and an empty one takes its place.
    const bool wasBusy = Busy() && !pool_->incoming();
    pool_->replaceShown(pool_->takeSpare());
    downloads_->shownReplaced(true);
    if (wasBusy)
        abandon();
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
