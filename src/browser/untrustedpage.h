#pragma once

#include <QString>
#include <QWebEnginePage>

class QUrl;

namespace shell {
class Desktop;
}

namespace browser {

// What the pages of one browser are allowed, shared by all of them.
struct PagePolicy
{
    shell::Desktop &desktop;
    // No dialog of the page's is shown.
    bool silent = false;
};

// A page whose content nobody vouches for: it is shown, and whatever else it
// asks for (dialogs when silent, permissions, certificates, credentials,
// windows of its own, other schemes) is declined.
class UntrustedPage final : public QWebEnginePage
{
    Q_OBJECT
public:
    // Navigations a page may start by itself once the document of its fetch
    // has arrived (reloads, refreshes, script, links): a handful, like a
    // redirect limit.
    static constexpr int ownNavigationAllowance = 5;

    UntrustedPage(QWebEngineProfile *profile, const PagePolicy &policy, QObject *parent);

    // A document the page was loaded for, or moved on to, has arrived: what
    // it navigates to from now on is its own doing, and there is nothing to
    // go back or forward to.
    void documentArrived();

    // The page's renderer has ended, told at once, before the engine's news
    // of it has been handled.
    bool rendererGone() const { return rendererGone_; }

signals:
    // A main-frame document has been created, before any of its scripts ran.
    void mainDocumentCreated(const QUrl &url);
    // A message of the page's own scripts to the console.
    void consoleMessage();

protected:
    void javaScriptAlert(const QUrl &origin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &origin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &origin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override;

private:
    void declineWhatIsAsked();

    const PagePolicy &policy_;
    const QString arrivalMark_;
    bool arrived_ = false;
    int ownNavigations_ = 0;
    bool refusing_ = false;
    bool rendererGone_ = false;
};

} // namespace browser
