#pragma once

#include "browser/htmldocument.h"
#include "browser/navigation.h"
#include "browser/untrustedpage.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

class QWebEngineLoadingInfo;
class QWebEnginePage;

namespace shell {
class Desktop;
}

namespace browser {

class ArrivalWatch;
class DownloadGuard;
class EventFloodGuard;
class FreedMemoryReturn;
class MemoryGuard;
class PagePool;
class RequestWatch;

// The embedded web browser both editions use. Pages are untrusted: each
// navigation of ours loads in a page and profile of its own, so that nothing
// an earlier page left (cookies, storage, workers, credentials, cache) reaches
// it; it keeps no files, shows no dialog of the page's when silent, declines
// downloads and permission requests, and sends only what pages ask for.
//
// A navigation ends in two stages, each raised once and in this order:
// downloadComplete when the main document has arrived (or the navigation
// failed before it did), documentComplete when the page with all its parts is
// complete (or the rest has been given up on). A navigation that a new one
// replaces before it ends raises nothing more; the new one ends as usual.
class WebBrowser final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultNavigationTimeout{30000};
    static constexpr std::chrono::milliseconds defaultPartsTimeout{15000};

    WebBrowser(shell::Desktop &desktop, QWidget *parent = nullptr);
    ~WebBrowser() override;

    // Starts loading and returns at once. Headers are "Name: value" lines
    // separated by CR LF. "about:blank" gives an empty document at once, to be
    // written and closed. The browser keeps no cache, so no navigation reads
    // from or writes to one.
    void navigate(const QString &url, const QString &headers = QString());

    bool isSilent() const { return policy_.silent; }
    void setSilent(bool silent) { policy_.silent = silent; }

    bool isBusy() const;
    HtmlDocument *document() const { return document_; }

    // A navigation whose main document has not arrived within this time is
    // stopped and reported as failed.
    void setNavigationTimeout(std::chrono::milliseconds timeout);
    // Parts of a page still missing this long after its main document arrived
    // are given up on; the page counts as complete.
    void setPartsTimeout(std::chrono::milliseconds timeout);
    // A page whose renderer holds more memory than this is taken away.
    void setRendererMemoryLimit(qint64 bytes);

    // The page shown.
    QWebEnginePage *page() const;

signals:
    // Raised once the main request of a navigate() call has been handed on to
    // the network, before any answer and before the connection is tried (a
    // refused one included); once per navigation, redirects aside. Not for
    // written documents, nor for a navigation replaced or ended before.
    void requestSent();
    void downloadComplete();
    // Raised for every navigation that ends, failed ones included.
    void documentComplete(bool succeeded);
    // A page's renderer could not be started at all, rather than one that
    // ran and ended: the engine's helpers that start renderers have gone.
    void rendererNotStarted();

private:
    UntrustedPage *makePage();
    void startLoad(const std::function<void(QWebEnginePage *)> &load);
    void beginNavigation(Navigation::Origin origin = Navigation::Origin::Ours);
    void replaceDocument();
    void showWritten(const HtmlDocument *document);
    void watchNavigation();
    void rearmLimit();
    void settleSoon();
    void onArrival(QWebEnginePage *page, const QUrl &url);
    void onLoadingChanged(UntrustedPage *page, const QWebEngineLoadingInfo &info);
    void onRendererGone(UntrustedPage *page, QWebEnginePage::RenderProcessTerminationStatus status);
    void onNavigationEnded(bool succeeded);
    void stopFlood(QWebEnginePage *page);
    void endRunaway(QWebEnginePage *page);
    // An empty page takes the place of the one shown; the navigation under
    // way in it, if any, is ended by `endNavigation`.
    void takeAwayShown(const std::function<void()> &endNavigation);
    void stopLoading();
    void abandon();

    PagePolicy policy_;
    RequestWatch *requestWatch_;
    Navigation *navigation_;
    ArrivalWatch *arrivals_;
    DownloadGuard *downloads_;
    EventFloodGuard *eventFloods_;
    FreedMemoryReturn *freedMemory_;
    PagePool *pool_;
    MemoryGuard *memory_;
    QPointer<HtmlDocument> document_;
    // The document is the one shown, not one still to be written.
    bool documentShown_ = false;
    // Ends the navigation at its limits.
    QTimer limit_;
    // While a navigation waits for its document: whether one has come where
    // no script can tell.
    QTimer watch_;
};

} // namespace browser
