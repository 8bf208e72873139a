/*
 * Wraps a web engine view in a widget that navigates one load at a time and reports each end
 * through DownloadComplete and DocumentComplete. A load comes either from an address given to
 * Navigate() or from text gathered in an HtmlDocument, which Close() hands back through
 * showWritten(). Both paths go through startNavigation(), which marks the browser busy and starts
 * the timeout, and both end in onLoadFinished(), which settles which document is current before it
 * emits. The nested page and view classes read the browser's silent flag, desktop and document to
 * decide on dialogs, links and the context menu.
 */
#include "webbrowser.h"

#include "enginestart.h"

#include <shellopen.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QStringList>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHttpRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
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
    // The comparison is case-sensitive, which suffices because QUrl gives schemes in lower case.
    return schemes.contains(scheme);
}

} // namespace

void keepEngineOffDisk()
{
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
}

// The engine's page, with its questions answered by the browser's state. Feature permissions are
// denied at once, and while the browser is silent, dialogs are answered as if cancelled without
// being shown.
class WebBrowser::Page final : public QWebEnginePage
{
public:
    Page(QWebEngineProfile *profile, WebBrowser *browser)
        : QWebEnginePage(profile, browser), browser_(browser)
    {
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
        // When silent, false stands for a cancelled prompt and result is left untouched.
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
        // False drops the navigation before it starts. data: has to stay on the list, as setHtml()
        // loads its text through such a URL.
        return isShowableScheme(url.scheme());
    }

private:
    WebBrowser *browser_;
};

// Asks the current document before showing the engine's context menu: a handler that returns false
// suppresses it, and with no document the usual menu appears.
class WebBrowser::View final : public QWebEngineView
{
public:
    View(WebBrowser *browser) : QWebEngineView(browser), browser_(browser) {}

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        const HtmlDocument *document = browser_->Document();
        if (document && !document->oncontextmenu()) {
            // Accepted, so that the event does not travel on to the parent widget.
            event->accept();
            return;
        }
        QWebEngineView::contextMenuEvent(event);
    }

private:
    WebBrowser *browser_;
};

HtmlDocument::HtmlDocument(WebBrowser *browser) : QObject(browser), browser_(browser) {}

// Drops text written earlier, so that a document can be filled again from the start.
void HtmlDocument::open()
{
    text_.clear();
}

void HtmlDocument::writeln(const QString &text)
{
    text_ += text;
    text_ += QLatin1Char('\n');
}

// Nothing written reaches the engine before this call; the whole text then goes over as a single
// load.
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
    // Focus given to the browser widget goes to the view, which takes the keys.
    setFocusProxy(view_);

    timeout_.setSingleShot(true);
    timeout_.setInterval(defaultNavigationTimeout);
    connect(&timeout_, &QTimer::timeout, this, &WebBrowser::onTimeout);
    connect(page_, &QWebEnginePage::loadStarted, this, &WebBrowser::onLoadStarted);
    connect(page_, &QWebEnginePage::loadFinished, this, &WebBrowser::onLoadFinished);
    // Connected here, ahead of any outside listener, so the collection is asked for first. It
    // follows failed loads too.
    connect(this, &WebBrowser::DocumentComplete, this, [this] { collectGarbage(page_); });
}

// Left to QObject, the children would go in the order they were made, the profile first.
WebBrowser::~WebBrowser()
{
    // The page must go before its profile, the view before its page.
    delete view_;
    delete page_;
}

// Headers come as lines parted by CR LF. For about:blank no load is started: only an empty
// document is put in place, to be written and closed by the caller.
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
    // Must come before load(), so that the timeout also covers an engine that never reports a
    // start.
    startNavigation();
    page_->load(request);
}

void WebBrowser::startNavigation()
{
    // Busy from the call on, not only once the engine reports the start.
    loading_ = true;
    // Tells onTimeout() that the engine has reported nothing yet for this navigation.
    started_ = false;
    timeout_.start();
}

// A load under way is stopped, and the engine's own report of its end then reaches
// onLoadFinished(). Without a start there is nothing to stop and no report to wait for, so the
// navigation is ended here as failed.
void WebBrowser::onTimeout()
{
    if (started_)
        page_->triggerAction(QWebEnginePage::Stop);
    else
        onLoadFinished(false);
}

void WebBrowser::showWritten(HtmlDocument *document)
{
    // A caller may still hold a document that was replaced since; closing that one must not
    // overwrite the current page.
    if (document != document_)
        return;
    startNavigation();
    page_->setHtml(document->writtenText(), blankUrl);
}

void WebBrowser::replaceDocument()
{
    // Deleted later rather than at once, as the caller may still be inside a method of the old
    // document.
    if (document_)
        document_->deleteLater();
    document_ = new HtmlDocument(this);
}

void WebBrowser::onLoadStarted()
{
    loading_ = true;
    started_ = true;
    // Starts the interval afresh, so the time the engine took to begin is not taken off the load.
    // Loads the page starts by itself get their timeout here as well.
    timeout_.start();
}

void WebBrowser::onLoadFinished(bool ok)
{
    // An end reported with no navigation under way is dropped, so that one already ended does not
    // emit its signals twice.
    if (!loading_)
        return;
    loading_ = false;
    timeout_.stop();
    // A written document becomes the one shown; any other load brings a new one.
    if (!document_ || document_->shown_)
        replaceDocument();
    document_->shown_ = true;
    // Emitted last, when the busy flag, timer and document are settled, so listeners find the
    // finished state.
    emit DownloadComplete();
    emit DocumentComplete(ok);
}

} // namespace common
