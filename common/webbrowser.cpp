#include "common/webbrowser.h"

#include "widgets/shellopen.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace common {

namespace {

const QUrl blankUrl(QStringLiteral("about:blank"));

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

} // namespace

void keepEngineOffDisk()
{
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
}

class WebBrowser::Page final : public QWebEnginePage
{
public:
    Page(QWebEngineProfile *profile, WebBrowser *browser)
        : QWebEnginePage(profile, browser)
        , browser_(browser)
        , arrivalMark_(QString::number(QRandomGenerator::system()->generate64(), 36) + QLatin1Char(' '))
    {
        // The engine has no signal for "the main document has arrived"; a
        // script of our own world runs as each main-frame document is created
        // and says so. Pages cannot see that world, nor so the mark.
        QWebEngineScript arrival;
        arrival.setName(QStringLiteral("arrival"));
        arrival.setInjectionPoint(QWebEngineScript::DocumentCreation);
        arrival.setWorldId(QWebEngineScript::ApplicationWorld);
        arrival.setRunsOnSubFrames(false);
        arrival.setSourceCode(QStringLiteral("console.debug('%1' + location.href);").arg(arrivalMark_));
        scripts().insert(arrival);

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
            browser_->onDocumentCreated(QUrl(message.mid(arrivalMark_.size())));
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
    ,
    // A profile without a storage name is off the record: nothing on disk.
    profile_(new QWebEngineProfile(this))
    , page_(nullptr)
    , view_(nullptr)
{
    profile_->setHttpCacheType(QWebEngineProfile::NoCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile_->setSpellCheckEnabled(false);
    connect(profile_, &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest *download) { download->cancel(); });

    page_ = new Page(profile_, this);
    QWebEngineSettings *settings = page_->settings();
    // Icons are fetched by the engine itself, not asked for by the page.
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);

    view_ = new View(this);
    view_->setPage(page_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFocusProxy(view_);

    // Precise: a coarse timer may end a navigation a twentieth early.
    for (QTimer *limit : {&answerTimeout_, &partsTimeout_}) {
        limit->setSingleShot(true);
        limit->setTimerType(Qt::PreciseTimer);
    }
    answerTimeout_.setInterval(defaultNavigationTimeout);
    connect(&answerTimeout_, &QTimer::timeout, this, &WebBrowser::onAnswerTimeout);
    partsTimeout_.setInterval(defaultPartsTimeout);
    connect(&partsTimeout_, &QTimer::timeout, this, &WebBrowser::onPartsTimeout);
    connect(page_, &QWebEnginePage::loadingChanged, this, &WebBrowser::onLoadingChanged);
}

WebBrowser::~WebBrowser()
{
    // The page must go before its profile, the view before its page.
    delete view_;
    delete page_;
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
    page_->load(request);
}

void WebBrowser::beginNavigation()
{
    // Busy from the call on, not only once the engine reports the start.
    stage_ = Stage::Requested;
    arrivedAsErrorPage_ = false;
    partsTimeout_.stop();
    answerTimeout_.start();
}

void WebBrowser::showWritten(HtmlDocument *document)
{
    if (document != document_)
        return;
    beginNavigation();
    page_->setHtml(document->writtenText(), blankUrl);
}

void WebBrowser::replaceDocument()
{
    if (document_)
        document_->deleteLater();
    document_ = new HtmlDocument(this);
}

void WebBrowser::onLoadStarted()
{
    ownStopPending_ = false;
    // A navigation the page began on its own (a link, a script).
    if (stage_ == Stage::Idle)
        beginNavigation();
}

void WebBrowser::onDocumentCreated(const QUrl &url)
{
    // Late news of a navigation already given up on.
    if (stage_ == Stage::Idle)
        return;
    ownStopPending_ = false;
    stage_ = Stage::Arrived;
    arrivedAsErrorPage_ = isErrorPage(url);
    answerTimeout_.stop();
    partsTimeout_.start();
    // A written document becomes the one shown; any other brings a new one.
    if (!document_ || document_->shown_)
        replaceDocument();
    document_->shown_ = true;
    emit DownloadComplete();
}

void WebBrowser::onLoadingChanged(const QWebEngineLoadingInfo &info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        onLoadStarted();
        return;
    }
    if (stage_ == Stage::Idle)
        return;
    if (ownStopPending_ && info.status() == QWebEngineLoadingInfo::LoadStoppedStatus) {
        ownStopPending_ = false;
        return;
    }
    const bool succeeded = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
    if (stage_ == Stage::Requested) {
        // Ended without a new document: a failure before any answer, a
        // download, or a move within the document shown.
        if (succeeded && document_ && !document_->shown_)
            document_->shown_ = true;
        emit DownloadComplete();
    }
    finish(succeeded && !arrivedAsErrorPage_);
}

void WebBrowser::onAnswerTimeout()
{
    stopLoading();
    emit DownloadComplete();
    finish(false);
}

void WebBrowser::onPartsTimeout()
{
    // The page the user came for is shown; only its parts are missing.
    stopLoading();
    finish(!arrivedAsErrorPage_);
}

void WebBrowser::stopLoading()
{
    // Not waited for: a renderer that is stuck may never answer.
    ownStopPending_ = true;
    page_->triggerAction(QWebEnginePage::Stop);
}

void WebBrowser::finish(bool succeeded)
{
    stage_ = Stage::Idle;
    answerTimeout_.stop();
    partsTimeout_.stop();
    emit DocumentComplete(succeeded);
}

} // namespace common
