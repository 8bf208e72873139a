#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <functional>

class QStackedLayout;
class QWebEngineDownloadRequest;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;

namespace shell {
class Desktop;
}

namespace browser {

class RequestWatch;
class WebBrowser;

// The document a browser shows. Written text is kept as written, so that what
// a start page consists of can be compared exactly.
class HtmlDocument final : public QObject
{
    Q_OBJECT
public:
    // Answers whether the page's context menu may be shown.
    using ContextMenuHandler = std::function<bool()>;

    void open();
    void writeln(const QString &text);
    void Close();

    QString writtenText() const { return text_; }

    void setOnContextMenu(ContextMenuHandler handler) { oncontextmenu_ = std::move(handler); }
    // Raised when the user asks for the context menu; false cancels it.
    bool oncontextmenu() const { return !oncontextmenu_ || oncontextmenu_(); }

private:
    friend class WebBrowser;
    explicit HtmlDocument(WebBrowser *browser);

    WebBrowser *browser_;
    QString text_;
    ContextMenuHandler oncontextmenu_;
    bool shown_ = false;
};

// The embedded web browser both editions use. Pages are untrusted: it keeps no
// cache, cookies or files, shows no dialog of the page's when silent, declines
// downloads and permission requests, and sends only what pages ask for.
//
// A navigation ends in two stages, each raised once and in this order:
// DownloadComplete when the main document has arrived (or the navigation
// failed before it did), DocumentComplete when the page with all its parts is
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
    void Navigate(const QString &url, const QString &headers = QString());

    bool Silent() const { return silent_; }
    void setSilent(bool silent) { silent_ = silent; }

    bool Busy() const { return stage_ != Stage::Idle; }
    HtmlDocument *Document() const { return document_; }

    // A navigation whose main document has not arrived within this time is
    // stopped and reported as failed.
    void setNavigationTimeout(std::chrono::milliseconds timeout) { answerTimeout_.setInterval(timeout); }
    // Parts of a page still missing this long after its main document arrived
    // are given up on; the page counts as complete.
    void setPartsTimeout(std::chrono::milliseconds timeout) { partsTimeout_.setInterval(timeout); }

    // The page shown.
    QWebEnginePage *page() const;

signals:
    // Raised once the main request of a Navigate call has been handed on to
    // the network, before any answer and before the connection is tried (a
    // refused one included); once per navigation, redirects aside. Not for
    // written documents, nor for a navigation replaced or ended before.
    void RequestSent();
    void DownloadComplete();
    // Raised for every navigation that ends, failed ones included.
    void DocumentComplete(bool succeeded);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class HtmlDocument;
    class Page;
    class View;

    enum class Stage { Idle, Requested, Arrived };

    void showWritten(HtmlDocument *document);
    bool holds(const QObject *object) const;
    void noteInput(QObject *watched, const QEvent *event);
    Page *newPage();
    void retire(Page *page);
    void startLoad(std::function<void(QWebEnginePage *)> load);
    void loadIn(Page *page);
    void watchNavigation();
    void checkShownAnswers();
    void moveToPageOfItsOwn();
    Page *takeSpare();
    void settleSoon();
    Page *navigating() const;
    void present(Page *page);
    void replaceShown(Page *page);
    void dropIncoming();
    void replaceDocument();
    void beginNavigation();
    void onArrival(Page *page, const QUrl &url);
    void onDocumentCreated(Page *page, const QUrl &url);
    void onLoadingChanged(Page *page, const QWebEngineLoadingInfo &info);
    void onRendererGone(Page *page);
    void onDownloadRequested(QWebEngineDownloadRequest *download);
    void stopFlood();
    void onAnswerTimeout();
    void onPartsTimeout();
    void stopLoading();
    void abandon();
    void finish(bool succeeded);

    shell::Desktop &desktop_;
    // The engine's own home, made by prepareEngine().
    const QString home_;
    QWebEngineProfile *profile_;
    RequestWatch *requestWatch_;
    Page *page_ = nullptr;
    // The page of a navigation of ours until its document arrives.
    Page *incoming_ = nullptr;
    // A page made ahead, for the next navigation of ours.
    Page *spare_ = nullptr;
    // Pages no longer shown, to be ended once nothing is loading.
    QList<Page *> leaving_;
    QStackedLayout *views_;
    QPointer<HtmlDocument> document_;
    QTimer answerTimeout_;
    QTimer partsTimeout_;
    // The load of the navigation in progress, to start it again elsewhere.
    std::function<void(QWebEnginePage *)> load_;
    // While a navigation waits for its document: whether one has come where
    // no script can tell, and whether the page shown, should the navigation
    // load in it, still answers.
    QTimer watch_;
    // The navigating page's last committed entry when its load began.
    QString committedBefore_;
    // A document the history told of first: its own arrival news, should it
    // come after all, is not a second document.
    const Page *toldByHistoryPage_ = nullptr;
    QUrl toldByHistory_;
    QElapsedTimer sinceAsked_;
    int question_ = 0;
    bool unanswered_ = false;
    Stage stage_ = Stage::Idle;
    bool arrivedAsErrorPage_ = false;
    int downloadsOfShown_ = 0;
    QElapsedTimer sinceRetired_;
    bool shownIsEmpty_ = false;
    bool silent_ = false;
};

} // namespace browser
