#include "browser/untrustedpage.h"

#include "shell/desktop.h"

#include <QAuthenticator>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace browser {

namespace {

// Schemes a page may be shown from. Anything else (file:, custom schemes a
// page redirects to) would be handed to the desktop by the engine.
bool isShowableScheme(const QString &scheme)
{
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("about"),
                                     QStringLiteral("data")};
    return schemes.contains(scheme);
}

} // namespace

UntrustedPage::UntrustedPage(QWebEngineProfile *profile, const PagePolicy &policy, QObject *parent)
    : QWebEnginePage(profile, parent)
    , policy_(policy)
    , arrivalMark_(QString::number(QRandomGenerator::system()->generate64(), 36) + QLatin1Char(' '))
{
    // The engine has no signal for "the main document has arrived"; a script
    // runs as each main-frame document is created, before any of the page's
    // own, and says so. It runs in the page's world, since a world of ours
    // would be made anew for every document, at a cost to each navigation;
    // the mark is gone before the page's scripts run, so no page can send it.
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

    declineWhatIsAsked();
    connect(this, &QWebEnginePage::renderProcessTerminated, this, [this] { rendererGone_ = true; });
}

void UntrustedPage::declineWhatIsAsked()
{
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
        // A link the user clicked opens in the default browser; windows a
        // script opens on its own are dropped.
        if (request.isUserInitiated())
            shell::open(policy_.desktop, request.requestedUrl().toString());
    });
}

void UntrustedPage::javaScriptAlert(const QUrl &origin, const QString &msg)
{
    if (!policy_.silent)
        QWebEnginePage::javaScriptAlert(origin, msg);
}

bool UntrustedPage::javaScriptConfirm(const QUrl &origin, const QString &msg)
{
    return !policy_.silent && QWebEnginePage::javaScriptConfirm(origin, msg);
}

bool UntrustedPage::javaScriptPrompt(const QUrl &origin, const QString &msg, const QString &defaultValue,
                                     QString *result)
{
    return !policy_.silent && QWebEnginePage::javaScriptPrompt(origin, msg, defaultValue, result);
}

QStringList UntrustedPage::chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                                       const QStringList &acceptedMimeTypes)
{
    if (policy_.silent)
        return {};
    return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
}

void UntrustedPage::documentArrived()
{
    arrived_ = true;
    // The engine restores a page it keeps in memory without asking
    // acceptNavigationRequest, so the entries themselves go.
    history()->clear();
}

bool UntrustedPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // What is shown is the answer to the last press: no way back to an
    // earlier document, nor forward again, by button, key or script.
    if (!isShowableScheme(url.scheme()) || type == NavigationTypeBackForward)
        return false;
    if (!isMainFrame || !arrived_)
        return true;
    if (ownNavigations_ < ownNavigationAllowance) {
        ++ownNavigations_;
        return true;
    }
    // A page retrying for ever would be refused hundreds of times a second;
    // without script it stops. Not from inside the engine's call.
    if (!refusing_) {
        refusing_ = true;
        QTimer::singleShot(
            0, this, [this] { settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false); });
    }
    return false;
}

void UntrustedPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                             int line, const QString &source)
{
    if (message.startsWith(arrivalMark_)) {
        emit mainDocumentCreated(QUrl(message.mid(arrivalMark_.size())));
        return;
    }
    emit consoleMessage();
    QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

} // namespace browser
