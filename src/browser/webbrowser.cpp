#include "browser/webbrowser.h"

#include "browser/enginestart.h"
#include "browser/requestwatch.h"
#include "shell/desktop.h"

#include <QAuthenticator>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStackedLayout>
#include <QStringList>
#include <QWebEngineCertificateError>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <utility>

namespace browser {

namespace {

const QUrl blankUrl(QStringLiteral("about:blank"));

// Downloads the page shown may ask for, all declined, before it is taken for a flood and stopped.
constexpr int downloadAllowance = 8;

// How often a navigation waiting for its document is looked at, and how
// long the page shown, when the navigation loads in it, may take to answer
// before the navigation moves to a page of its own.
constexpr std::chrono::milliseconds watchInterval{100};
constexpr qint64 answerAllowanceMs = 1000;

// Schemes a page may be shown from. Anything else (file:, custom schemes a
// page redirects to) would be handed to the desktop by the engine.
bool isShowableScheme(const QString &scheme)
{
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("about"),
                                     QStringLiteral("data")};
    return schemes.contains(scheme);
}

// Error pages are the engine's own, shown in place of a document that did not come.
bool isErrorPage(const QUrl &url)
{
    return url.scheme() == QLatin1String("chrome-error");
}

// Tells one committed entry of a page's history from the next, also once
// the history is full and its length stays.
QString lastCommitted(QWebEnginePage *page)
{
    const QWebEngineHistory *history = page->history();
    const QWebEngineHistoryItem item = history->currentItem();
    return QStringLiteral("%1 %2 %3 %4")
        .arg(history->count())
        .arg(history->currentItemIndex())
        .arg(item.lastVisited().toMSecsSinceEpoch())
        .arg(item.url().toString());
}

} // namespace

class WebBrowser::Page final : public QWebEnginePage
{
public:
    // Each page has a view of its own, so that a page loads at its real size
    // and draws while the one before is still shown above it.
    QWebEngineView *view = nullptr;
    // A spare's own empty document has loaded: no news of it can come later.
    bool ready = false;
    // Its last load ended by itself and nobody has touched it since: the
    // next navigation of ours may load in it and its warm renderer.
    bool reusable = false;

    Page(QWebEngineProfile *profile, WebBrowser *browser)
        : QWebEnginePage(profile, browser)
        , browser_(browser)
        , arrivalMark_(QString::number(QRandomGenerator::system()->generate64(), 36) + QLatin1Char(' '))
    {
        // The engine has no signal for "the main document has arrived"; a
        // script runs as each main-frame document is created, before any of
        // the page's own, and says so. It runs in the page's world, since a
        // world of ours would be made anew for every document, at a cost to
        // each navigation; the mark is gone before the page's scripts run,
        // so no page can send it.
        QWebEngineScript arrival;
        arrival.setName(QStringLiteral("arrival"));
        arrival.setInjectionPoint(QWebEngineScript::DocumentCreation);
        arrival.setWorldId(QWebEngineScript::MainWorld);
        arrival.setRunsOnSubFrames(false);
        arrival.setSourceCode(QStringLiteral("console.debug('%1' + location.href);").arg(arrivalMark_));
        scripts().insert(arrival);

        QWebEngineSettings *attributes = settings();
        // Icons are fetched by the engine itself, not asked for by the page.
        attributes->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        attributes->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
        attributes->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        attributes->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        attributes->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        // A navigation that fails keeps the document shown instead of the
        // engine's own error page.
        attributes->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);

        connect(this, &QWebEnginePage::loadingChanged, browser,
                [this](const QWebEngineLoadingInfo &info) { browser_->onLoadingChanged(this, info); });
        connect(this, &QWebEnginePage::renderProcessTerminated, browser,
                [this] { browser_->onRendererGone(this); });
        // Answered "no" explicitly, whatever the engine would do unasked.
        connect(this, &QWebEnginePage::authenticationRequired, this,
                [](const QUrl &, QAuthenticator *authenticator) { *authenticator = QAuthenticator(); });
        connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
                [](const QUrl &, QAuthenticator *authenticator, const QString &) {
                    *authenticator = QAuthenticator();
                });
        connect(this, &QWebEnginePage::certificateError, this,
                [](QWebEngineCertificateError error) { error.rejectCertificate(); });
        connect(this, &QWebEnginePage::selectClientCertificate, this,
                [](QWebEngineClientCertificateSelection selection) { selection.selectNone(); });
        connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
                [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
                [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::fullScreenRequested, this,
                [](QWebEngineFullScreenRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl &origin, Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
        connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
            // A link the user clicked opens in the default browser;
            // windows a script opens on its own are dropped.
            if (request.isUserInitiated())
                shell::open(browser_->desktop_, request.requestedUrl().toString());
        });
    }

protected:
    void javaScriptAlert(const QUrl &origin, const QString &msg) override
    {
        if (!browser_->silent_)
            QWebEnginePage::javaScriptAlert(origin, msg);
    }
    bool javaScriptConfirm(const QUrl &origin, const QString &msg) override
    {
        return !browser_->silent_ && QWebEnginePage::javaScriptConfirm(origin, msg);
    }
    bool javaScriptPrompt(const QUrl &origin, const QString &msg, const QString &defaultValue,
                          QString *result) override
    {
        return !browser_->silent_ && QWebEnginePage::javaScriptPrompt(origin, msg, defaultValue, result);
    }
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override
    {
        if (browser_->silent_)
            return {};
        return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
    }
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        return isShowableScheme(url.scheme());
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override
    {
        if (message.startsWith(arrivalMark_))
            browser_->onArrival(this, QUrl(message.mid(arrivalMark_.size())));
        else
            QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
    }

private:
    WebBrowser *browser_;
    const QString arrivalMark_;
};

class WebBrowser::View final : public QWebEngineView
{
public:
    View(WebBrowser *browser) : QWebEngineView(browser), browser_(browser) {}

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        const HtmlDocument *document = browser_->Document();
        if (document && !document->oncontextmenu()) {
            event->accept();
            return;
        }
        QWebEngineView::contextMenuEvent(event);
    }

private:
    WebBrowser *browser_;
};

HtmlDocument::HtmlDocument(WebBrowser *browser) : QObject(browser), browser_(browser) {}

void HtmlDocument::open()
{
    text_.clear();
}

void HtmlDocument::writeln(const QString &text)
{
    text_ += text;
    text_ += QLatin1Char('\n');
}

void HtmlDocument::Close()
{
    browser_->showWritten(this);
}

WebBrowser::WebBrowser(shell::Desktop &desktop, QWidget *parent)
    : QWidget(parent)
    , desktop_(desktop)
    , home_(engineHome())
    ,
    // A profile without a storage name is off the record: nothing on disk.
    profile_(new QWebEngineProfile(this))
    , requestWatch_(new RequestWatch(this))
    , views_(new QStackedLayout(this))
{
    if (!home_.isEmpty())
        profile_->setPersistentStoragePath(home_ + QStringLiteral("/storage"));
    profile_->setHttpCacheType(QWebEngineProfile::NoCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile_->setSpellCheckEnabled(false);
    connect(profile_, &QWebEngineProfile::downloadRequested, this, &WebBrowser::onDownloadRequested);
    profile_->setUrlRequestInterceptor(requestWatch_);
    connect(requestWatch_, &RequestWatch::mainRequestLeft, this, &WebBrowser::RequestSent);
    QCoreApplication::instance()->installEventFilter(this);

    views_->setStackingMode(QStackedLayout::StackAll);
    views_->setContentsMargins(0, 0, 0, 0);
    page_ = newPage();
    setFocusProxy(page_->view);

    // Precise: a coarse timer may end a navigation a twentieth early.
    for (QTimer *limit : {&answerTimeout_, &partsTimeout_}) {
        limit->setSingleShot(true);
        limit->setTimerType(Qt::PreciseTimer);
    }
    answerTimeout_.setInterval(defaultNavigationTimeout);
    connect(&answerTimeout_, &QTimer::timeout, this, &WebBrowser::onAnswerTimeout);
    partsTimeout_.setInterval(defaultPartsTimeout);
    connect(&partsTimeout_, &QTimer::timeout, this, &WebBrowser::onPartsTimeout);
    watch_.setInterval(watchInterval);
    connect(&watch_, &QTimer::timeout, this, &WebBrowser::watchNavigation);
    connect(this, &WebBrowser::DocumentComplete, this, [this] { collectGarbage(page_); });
}

WebBrowser::~WebBrowser()
{
    // Pages must go before their profile, views before their pages.
    qDeleteAll(findChildren<QWebEngineView *>(Qt::FindDirectChildrenOnly));
    qDeleteAll(findChildren<QWebEnginePage *>(Qt::FindDirectChildrenOnly));
}

QWebEnginePage *WebBrowser::page() const
{
    return page_;
}

bool WebBrowser::eventFilter(QObject *watched, QEvent *event)
{
    // The engine opens dialogs of its own for a page, a colour picker among
    // them, with no way to answer them in code: a silent browser declines
    // each the moment it is shown. Keeping it off the screen instead leaves
    // the window system's list of modal windows pointing at a deleted one.
    if (event->type() == QEvent::Show && silent_) {
        if (auto *dialog = qobject_cast<QDialog *>(watched); dialog && holds(dialog)) {
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        }
    }
    noteInput(watched, event);
    return QWidget::eventFilter(watched, event);
}

void WebBrowser::noteInput(QObject *watched, const QEvent *event)
{
    // Input gives a page the right to ask before it is left, and whatever
    // it sets off then; the next navigation goes to a page of its own.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
        break;
    default:
        return;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget && page_ && page_->view && (widget == page_->view || page_->view->isAncestorOf(widget)))
        page_->reusable = false;
}

bool WebBrowser::holds(const QObject *object) const
{
    for (const QObject *above = object->parent(); above; above = above->parent()) {
        if (above == this)
            return true;
    }
    return false;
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

void WebBrowser::showWritten(HtmlDocument *document)
{
    if (document != document_)
        return;
    beginNavigation();
    startLoad([html = document->writtenText()](QWebEnginePage *page) { page->setHtml(html, blankUrl); });
}

WebBrowser::Page *WebBrowser::newPage()
{
    auto *page = new Page(profile_, this);
    page->view = new View(this);
    page->view->setPage(page);
    views_->addWidget(page->view);
    if (page_) {
        // Beneath the page shown, out of the focus chain, until it is shown.
        page->view->stackUnder(page_->view);
        page->view->setEnabled(false);
    }
    return page;
}

void WebBrowser::retire(Page *page)
{
    // Out of sight and input at once; the rest from the event loop, since
    // this may run inside one of the page's own calls from the engine.
    page->view->hide();
    page->view->setEnabled(false);
    sinceRetired_.start();
    QTimer::singleShot(0, page, [page] {
        // Discarding ends the page's renderer work at once, whatever its
        // script was doing.
        delete std::exchange(page->view, nullptr);
        page->setVisible(false);
        page->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
        page->deleteLater();
    });
}

void WebBrowser::startLoad(std::function<void(QWebEnginePage *)> load)
{
    dropIncoming();
    load_ = std::move(load);
    unanswered_ = false;
    watch_.start();
    if (page_->reusable) {
        // Quickest in the renderer that showed the last page well; watched,
        // as that page may stop answering (a loop, also one as it is left).
        loadIn(page_);
        return;
    }
    // Otherwise a page of its own, shown once its document arrives: whatever
    // the page shown runs cannot hold it up, as a fresh page gets a renderer
    // of its own while the engine is below its limit of them.
    incoming_ = takeSpare();
    loadIn(incoming_);
}

void WebBrowser::loadIn(Page *page)
{
    committedBefore_ = lastCommitted(page);
    load_(page);
}

void WebBrowser::watchNavigation()
{
    if (stage_ != Stage::Requested) {
        watch_.stop();
        return;
    }
    // A document whose scripts are all refused (a sandbox) runs no arrival
    // script either; the engine's history tells that it came, a little later.
    Page *page = navigating();
    if (lastCommitted(page) != committedBefore_) {
        toldByHistoryPage_ = page;
        toldByHistory_ = page->history()->currentItem().url();
        onDocumentCreated(page, toldByHistory_);
        return;
    }
    if (!incoming_)
        checkShownAnswers();
}

void WebBrowser::checkShownAnswers()
{
    if (unanswered_) {
        if (sinceAsked_.elapsed() >= answerAllowanceMs)
            moveToPageOfItsOwn();
        return;
    }
    unanswered_ = true;
    sinceAsked_.start();
    const int question = ++question_;
    // In the page's world, as each world of ours costs every later document.
    page_->runJavaScript(QStringLiteral("0"), QWebEngineScript::MainWorld,
                         [this, question](const QVariant &) {
                             if (question == question_)
                                 unanswered_ = false;
                         });
}

void WebBrowser::moveToPageOfItsOwn()
{
    page_->reusable = false;
    stopLoading();
    incoming_ = takeSpare();
    loadIn(incoming_);
}

WebBrowser::Page *WebBrowser::takeSpare()
{
    if (spare_ && !spare_->ready)
        retire(std::exchange(spare_, nullptr));
    return spare_ ? std::exchange(spare_, nullptr) : newPage();
}

void WebBrowser::settleSoon()
{
    // Once nothing is loading: what it costs to end the pages left and to
    // make the next one ready then falls outside every navigation.
    QTimer::singleShot(0, this, [this] {
        if (Busy())
            return;
        for (Page *page : std::exchange(leaving_, {}))
            retire(page);
        if (page_->reusable) {
            if (spare_)
                retire(std::exchange(spare_, nullptr));
        } else if (!spare_) {
            // Started now, its renderer is ready when the next fetch comes.
            spare_ = newPage();
            spare_->setUrl(blankUrl);
        }
    });
}

WebBrowser::Page *WebBrowser::navigating() const
{
    return incoming_ ? incoming_ : page_;
}

void WebBrowser::present(Page *page)
{
    if (page != incoming_)
        return;
    incoming_ = nullptr;
    replaceShown(page);
}

void WebBrowser::replaceShown(Page *page)
{
    Page *previous = page_;
    const QWidget *focused = window()->focusWidget();
    const bool hadFocus = focused && (focused == previous->view || previous->view->isAncestorOf(focused));
    page_ = page;
    page_->view->setEnabled(true);
    views_->setCurrentWidget(page_->view);
    setFocusProxy(page_->view);
    if (hadFocus)
        page_->view->setFocus();
    downloadsOfShown_ = 0;
    shownIsEmpty_ = false;
    // Out of sight and input, its scripts held, at once; ended when nothing
    // is loading, so that ending it costs the navigation nothing.
    previous->view->hide();
    previous->view->setEnabled(false);
    previous->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
    leaving_.append(previous);
    if (!Busy())
        settleSoon();
}

void WebBrowser::dropIncoming()
{
    if (incoming_)
        retire(incoming_);
    incoming_ = nullptr;
}

void WebBrowser::beginNavigation()
{
    // Busy from the call on, not only once the engine reports the start.
    stage_ = Stage::Requested;
    toldByHistoryPage_ = nullptr;
    requestWatch_->forget();
    arrivedAsErrorPage_ = false;
    partsTimeout_.stop();
    answerTimeout_.start();
}

void WebBrowser::replaceDocument()
{
    if (document_)
        document_->deleteLater();
    document_ = new HtmlDocument(this);
}

void WebBrowser::onArrival(Page *page, const QUrl &url)
{
    if (page == std::exchange(toldByHistoryPage_, nullptr) && url == toldByHistory_)
        return;
    onDocumentCreated(page, url);
}

void WebBrowser::onDocumentCreated(Page *page, const QUrl &url)
{
    // Late news of a navigation given up on, or of a page no longer shown;
    // or the empty document a fresh page starts with, before the one asked for.
    if (stage_ == Stage::Idle || page != navigating() || url == blankUrl)
        return;
    present(page);
    watch_.stop();
    arrivedAsErrorPage_ = isErrorPage(url);
    // A page that moves on by itself while its parts load stays within the
    // limit of its first document.
    if (stage_ == Stage::Requested) {
        stage_ = Stage::Arrived;
        answerTimeout_.stop();
        partsTimeout_.start();
    }
    // A written document becomes the one shown; any other brings a new one.
    if (!document_ || document_->shown_)
        replaceDocument();
    document_->shown_ = true;
    emit DownloadComplete();
}

void WebBrowser::onLoadingChanged(Page *page, const QWebEngineLoadingInfo &info)
{
    if (page == spare_ && info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
        spare_->ready = true;
    if (page != navigating())
        return;
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        // A navigation the page shown began on its own (a link, a script).
        if (stage_ == Stage::Idle)
            beginNavigation();
        return;
    }
    if (stage_ == Stage::Idle)
        return;
    const bool succeeded = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
    if (stage_ == Stage::Requested) {
        // Ended without news of a new document: a failure before any answer,
        // a download, an answer with nothing to show, a move within the
        // document shown. Only a written document is shown then.
        if (succeeded && document_ && !document_->shown_) {
            present(page);
            document_->shown_ = true;
        } else {
            dropIncoming();
        }
        emit DownloadComplete();
    }
    if (page == page_)
        page_->reusable = true;
    finish(succeeded && !arrivedAsErrorPage_);
}

void WebBrowser::onRendererGone(Page *page)
{
    page->reusable = false;
    if (page == navigating())
        abandon();
}

void WebBrowser::onDownloadRequested(QWebEngineDownloadRequest *download)
{
    download->cancel();
    // Declined ones are the profile's until deleted. Which page asked is not
    // read: the engine cannot say it safely once that page is discarded.
    download->deleteLater();
    // Requests still coming from a page being ended are its own, not the
    // page shown's.
    const bool fromPageLeft =
        !leaving_.isEmpty() || (sinceRetired_.isValid() && sinceRetired_.elapsed() < 2000);
    if (!fromPageLeft && ++downloadsOfShown_ > downloadAllowance && !shownIsEmpty_)
        stopFlood();
}

void WebBrowser::stopFlood()
{
    // The page shown goes, and an empty one takes its place.
    const bool wasBusy = Busy() && !incoming_;
    replaceShown(takeSpare());
    shownIsEmpty_ = true;
    if (wasBusy)
        abandon();
}

void WebBrowser::abandon()
{
    dropIncoming();
    if (stage_ == Stage::Requested)
        emit DownloadComplete();
    finish(false);
}

void WebBrowser::onAnswerTimeout()
{
    if (!incoming_)
        stopLoading();
    abandon();
}

void WebBrowser::onPartsTimeout()
{
    // The page the user came for is shown; only its parts are missing. It
    // may be stuck in a script, so the next navigation goes elsewhere.
    page_->reusable = false;
    stopLoading();
    finish(!arrivedAsErrorPage_);
}

void WebBrowser::stopLoading()
{
    // Not waited for: a renderer that is stuck may never answer.
    page_->triggerAction(QWebEnginePage::Stop);
}

void WebBrowser::finish(bool succeeded)
{
    stage_ = Stage::Idle;
    requestWatch_->forget();
    answerTimeout_.stop();
    partsTimeout_.stop();
    watch_.stop();
    emit DocumentComplete(succeeded);
    settleSoon();
}

} // namespace browser
