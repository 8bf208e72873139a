/*
 * Drives the browser widget through whole navigations against a local server and checks the
 * requests sent, the signals with their order and timing, the page left on show and the renderer
 * behind it. init() builds a new server, recording desktop, browser and completion spy for each
 * run, and cleanup() deletes them. A test sets its routes and limits first, then navigates, mostly
 * through loadAndWait(), and reads the result from the spy, the server's request list or the page.
 * Later tests click the page or let it misbehave and check that nothing reaches the desktop that
 * should not.
 */
#include "browser/webbrowser.h"
#include "common/contextmenuguard.h"
#include "common/repainthold.h"
#include "common/startpage.h"
#include "shell/desktop.h"

#include "tests/support/enginestart.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/pagescript.h"
#include "tests/support/paintlog.h"
#include "tests/support/testhelpers.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <csignal>

using namespace std::chrono_literals;
using browser::WebBrowser;

namespace {

const QByteArray plainPage = "<html><head><title>plain</title></head><body style='height:100%'>"
                             "<p style='height:400px'>plain</p></body></html>";

// Shortened limits of a navigation, and when each stage is due against them.
constexpr auto answerLimit = 3000ms;
// Differs from answerLimit by 1000 ms, so a stage that ends at the wrong limit shifts visibly. It
// also bounds AfterTwoSeconds from above and so must stay clear of 2000 ms.
constexpr auto partsLimit = 4000ms;

enum class Due {
    AtAnswer, // right after the server answered the main request
    AtOnce,   // right after the first stage
    AfterTwoSeconds,
    AtPartsLimit,
    AtAnswerLimit,
};

// Whether an event that came `elapsed` after its reference point is when it is due.
bool cameWhenDue(Due due, qint64 elapsed)
{
    // Tolerance before and after the due time. With it a stage due at the answer limit passes at
    // 2900 ms and at 4499 ms, but not at 4500 ms.
    constexpr qint64 slack = 100;
    constexpr qint64 lateness = 1500;
    switch (due) {
    case Due::AtAnswer:
    case Due::AtOnce:
        // There is no lower bound, since an event due at once may follow in the same millisecond,
        // with an elapsed time of 0.
        return elapsed < lateness;
    case Due::AfterTwoSeconds:
        return elapsed >= 2000 - slack && elapsed < partsLimit.count();
    case Due::AtPartsLimit:
        return elapsed >= partsLimit.count() - slack && elapsed < partsLimit.count() + lateness;
    case Due::AtAnswerLimit:
        return elapsed >= answerLimit.count() - slack && elapsed < answerLimit.count() + lateness;
    }
    return false;
}

// What happens to the page shown before the next navigation.
enum class Before {
    Nothing,
    Click, // the user clicks the page
};

} // namespace

// Both enums are used as columns of test tables, whose cells are variants, and therefore need a
// meta type.
Q_DECLARE_METATYPE(Due)
Q_DECLARE_METATYPE(Before)

class TestWebBrowser : public QObject
{
    Q_OBJECT
public:
    // Started as the programs start.
    static void initMain() { prepareEngineAsProgramsDo(); }

public slots:
    // Whatever the engine would hand to the desktop on its own arrives here.
    void handOverToDesktop(const QUrl &url) { handedOver.append(url); }

private slots:
    // QTest calls initTestCase() once, and init() and cleanup() around each test function and each
    // row of its table. A slot ending in _data supplies the rows for the slot named like it.
    void initTestCase();
    void init();
    void cleanup();

    void writtenDocumentIsShownAsWritten();
    void requestCarriesHeadersAndBypassesCache();
    void completion_data();
    void completion();
    void twoStages_data();
    void twoStages();
    void requestSentOncePerNavigation_data();
    void requestSentOncePerNavigation();
    void heldRepaintLetsGoWithoutARequest_data();
    void heldRepaintLetsGoWithoutARequest();
    void failedNavigationKeepsThePageShown_data();
    void failedNavigationKeepsThePageShown();
    void rendererKilledEndsTheNavigation();
    void nextNavigationsRenderer_data();
    void nextNavigationsRenderer();
    void pageDialogsStaySilent();
    void linkClickOpensInDefaultBrowser();
    void scriptWindowsAreDropped();
    void otherSchemesAreNotHandedOver_data();
    void otherSchemesAreNotHandedOver();
    void contextMenuRefusedOnlyOnGuardedDocument();

private:
    // True means that the navigation ended, not that it succeeded; the outcome is the argument in
    // the last entry of completions.
    bool loadAndWait(const QString &url, const QString &headers = QString());
    QWidget *pageSurface() const { return ::pageSurface(browser->page()); }
    bool contextMenuOpensAt(const QPoint &point);

    LoopbackServer *server = nullptr;
    RecordingDesktop *desktop = nullptr;
    WebBrowser *browser = nullptr;
    QSignalSpy *completions = nullptr;
    // Belongs to the test object, not to one run: the pointers above are renewed by init(), this
    // list is not.
    QList<QUrl> handedOver;
};

void TestWebBrowser::initTestCase()
{
    // The handler is called by name, so handOverToDesktop() has to remain a slot that takes a
    // QUrl. From here on, an address of this scheme given to QDesktopServices ends up in
    // handedOver instead of starting a program.
    QDesktopServices::setUrlHandler(QStringLiteral("mirrorboard-test"), this, "handOverToDesktop");
}

// The desktop is created before the browser, which takes it by reference.
void TestWebBrowser::init()
{
    server = new LoopbackServer;
    desktop = new RecordingDesktop;
    browser = new WebBrowser(*desktop);
    browser->resize(400, 300);
    browser->setSilent(true);
    browser->show();
    // Clicks and paint checks need a window that is really on screen, so no test starts before it
    // is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(browser));
    completions = new QSignalSpy(browser, &WebBrowser::DocumentComplete);
}

// Goes backwards through the order of creation: the spy before the browser it watches, and the
// browser before the desktop it was given.
void TestWebBrowser::cleanup()
{
    delete completions;
    delete browser;
    delete desktop;
    delete server;
}

bool TestWebBrowser::loadAndWait(const QString &url, const QString &headers)
{
    // The count is taken before Navigate(), because a navigation can end inside that call and
    // wait() would then miss its signal. With one earlier completion, before is 1; a count of 2
    // after the call returns true without waiting.
    const qsizetype before = completions->size();
    browser->Navigate(url, headers);
    return completions->size() > before || completions->wait(20000);
}

// Sends a right-click and waits up to 1500 ms for a popup. A refused menu costs the full time, and
// a page that was not drawn gives false as well.
bool TestWebBrowser::contextMenuOpensAt(const QPoint &point)
{
    if (!waitUntilDrawn(browser->page()))
        return false;
    QTest::mouseClick(pageSurface(), Qt::RightButton, {}, point);
    const bool opened = QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 1500);
    // Closed here so that the next check starts without a popup.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    return opened;
}

// Writes a document line by line instead of loading one, and expects the same two signals as from
// a navigation. The lines mix Chinese text, leading spaces of two kinds and stray braces, to show
// that the text is neither trimmed nor re-encoded on its way to the page.
void TestWebBrowser::writtenDocumentIsShownAsWritten()
{
    const QStringList lines{
        "<HTML>",        "<HEAD><TITLE>首页</TITLE></HEAD>", "  <BODY>", "　<p id='x'>正文</p>", "}", "}",
        "</BODY></HTML>"};
    // Has to exist before the document is written, or an early signal would go uncounted.
    QSignalSpy downloads(browser, &WebBrowser::DownloadComplete);
    common::writeStartPage(*browser, lines);
    QVERIFY(browser->Silent());
    // Every line, the last one too, is followed by a line feed: join() puts six between the seven
    // lines and the seventh is added.
    QCOMPARE(browser->Document()->writtenText(), lines.join('\n') + '\n');
    QTRY_COMPARE_WITH_TIMEOUT(completions->size(), 1, 20000);
    QCOMPARE(downloads.size(), 1);
    QCOMPARE(completions->first().first().toBool(), true);
    QCOMPARE(browser->page()->title(), QStringLiteral("首页"));
    QCOMPARE(evaluate(browser->page(), "document.getElementById('x').textContent").toString(), "正文");
    // The written document is shown without any request to the server.
    QCOMPARE(server->requests().size(), 0);
}

// Loads one address twice with the same extra headers. The reply allows caching for an hour, so a
// browser using its cache would send one request; two requests prove that it was bypassed.
void TestWebBrowser::requestCarriesHeadersAndBypassesCache()
{
    Reply cacheable = Reply::page(plainPage);
    cacheable.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("public, max-age=3600")));
    cacheable.headers.append(qMakePair(QByteArray("Expires"), QByteArray("Thu, 01 Jan 2099 00:00:00 GMT")));
    server->route("/p", cacheable);
    const QString url = server->url(QStringLiteral("/p?a=1&b=2"));
    // Several headers are passed as one string, separated by a carriage return and a line feed.
    const QString headers = QStringLiteral("User-Agent: Agent/1.0 (test; x)\r\nX-Extra: yes");

    QVERIFY(loadAndWait(url, headers));
    QVERIFY(loadAndWait(url, headers));
    // Leaves time for a late extra request, such as one for an icon, before the list is read.
    QTest::qWait(300);

    const QList<RecordedRequest> requests = server->requests();
    QCOMPARE(requests.size(), 2);
    for (const RecordedRequest &request : requests) {
        QCOMPARE(request.method, "GET");
        QCOMPARE(request.target, "/p?a=1&b=2");
        // The list must hold exactly one value, so the engine's own User-Agent has to be replaced,
        // not joined by a second.
        QCOMPARE(request.values("User-Agent"), QList<QByteArray>{"Agent/1.0 (test; x)"});
        QCOMPARE(request.values("X-Extra"), QList<QByteArray>{"yes"});
    }
    QVERIFY(server->requestsFor("/favicon.ico").isEmpty());
}

// Covers the ways a main request can end. Refused rows ignore their reply, because the test then
// navigates to a host that does not accept connections. An error status counts as failure even if
// a body came with it.
void TestWebBrowser::completion_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("succeeded");
    QTest::newRow("connection refused") << Reply() << true << false;
    QTest::newRow("page") << Reply::page(plainPage) << false << true;
    QTest::newRow("redirect to a page") << Reply::redirect("/target") << false << true;
    QTest::newRow("HTTP 500 with a body") << Reply::page("<h1>broken</h1>", 500) << false << false;
    QTest::newRow("HTTP 404 with a body") << Reply::page("<h1>gone</h1>", 404) << false << false;
    QTest::newRow("no answer") << Reply::of(Reply::Kind::NoAnswer) << false << false;
    QTest::newRow("closed without a word") << Reply::of(Reply::Kind::Close) << false << false;
    // The body is large, so that part of it is on its way when the connection is reset.
    QTest::newRow("reset mid-body") << Reply::of(Reply::Kind::ResetMidBody, QByteArray(200000, 'x')) << false
                                    << false;
    QTest::newRow("redirect to file") << Reply::redirect("file:///etc/passwd") << false << false;
    QTest::newRow("redirect to a custom scheme")
        << Reply::redirect("mirrorboard-test://run") << false << false;
    // The route answers with a redirect to itself, so the engine has to give up by its own count.
    QTest::newRow("redirect loop") << Reply::redirect("/p") << false << false;
    // The loop fills the whole array, which starts uninitialized. The values are fixed, so each
    // run sends the same bytes: 13 for i = 0, then 252, then 235. As 7919 is odd, 256 steps in a
    // row give each byte value once.
    QByteArray garbage(qsizetype(64) * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) % 256);
    Reply download = Reply::page(QByteArray(4096, 'd'));
    // Replaces the headers of the page reply altogether, so that the content is no longer
    // announced as HTML.
    download.headers = {
        qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")),
        qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=x.exe"))};
    QTest::newRow("a download") << download << false << false;
    // Broken content is not a failure: the answer was a good one and the engine shows what it can.
    QTest::newRow("garbage bytes as HTML") << Reply::page(garbage) << false << true;
    QTest::newRow("a 20 MB page") << Reply::page("<html><body>" +
                                                 QByteArray(qsizetype(20) * 1024 * 1024, 'x') +
                                                 "</body></html>")
                                  << false << true;
}

// Records both signals of one navigation and demands exactly one download followed by exactly one
// document signal, whether the load worked or not. Neither a redirect nor a download may reach the
// desktop.
void TestWebBrowser::completion()
{
    QFETCH(Reply, reply);
    QFETCH(bool, refused);
    QFETCH(bool, succeeded);
    server->route("/p", reply);
    server->route("/target", Reply::page(plainPage));
    // Short enough to keep the test quick; only a reply that never comes waits it out.
    if (reply.kind == Reply::Kind::NoAnswer)
        browser->setNavigationTimeout(1500ms);

    QList<QString> events;
    connect(browser, &WebBrowser::DownloadComplete, this, [&] { events << "download"; });
    connect(browser, &WebBrowser::DocumentComplete, this, [&](bool ok) {
        events << (ok ? "document ok" : "document failed");
        // The browser must already be idle when it reports the end, so that a receiver may act on
        // it at once. A failure here leaves only the lambda, but QTest still records it.
        QVERIFY(!browser->Busy());
    });
    const QString host = refused ? refusingHost() : server->host();
    browser->Navigate(QStringLiteral("http://%1/p").arg(host));
    // No event loop has run since Navigate(), so the busy state has to be set within the call
    // itself.
    QVERIFY(browser->Busy());
    QVERIFY(
        QTest::qWaitFor([&] { return !events.isEmpty() && events.last().startsWith("document"); }, 20000));
    // A second signal would come after the awaited one; this gives it time to enter the list.
    QTest::qWait(200);
    QCOMPARE(events, QList<QString>({"download", succeeded ? "document ok" : "document failed"}));
    QVERIFY(desktop->opened.isEmpty());
    QVERIFY(handedOver.isEmpty());
}

// Each row names the reply for the page, the reply for the part it embeds, and when both stages
// are due. Arrival is measured from the request and completion from the first stage, so the two
// columns have different starting points.
void TestWebBrowser::twoStages_data()
{
    QTest::addColumn<Reply>("main");
    QTest::addColumn<Reply>("part");
    QTest::addColumn<Due>("arrival");
    QTest::addColumn<Due>("completion");
    QTest::addColumn<bool>("succeeded");

    const Reply never = Reply::of(Reply::Kind::NoAnswer);
    // The frame is the part that delays the end: it answers after 2000 ms, before the parts limit
    // of 4000 ms, so completion must follow the frame and not the limit.
    Reply lateFrame = Reply::page("<p>frame</p>");
    lateFrame.delay = 2000ms;
    Reply trickle = Reply::of(Reply::Kind::Trickle, "<html><body>slowly</body></html>");
    trickle.interval = 80ms;

    QTest::newRow("fast page") << Reply::page(plainPage) << never << Due::AtAnswer << Due::AtOnce << true;
    QTest::newRow("image that never answers")
        << Reply::page("<html><body><p>addresses</p><img src='/part'></body></html>") << never
        << Due::AtAnswer << Due::AtPartsLimit << true;
    // A script in the head blocks the parser, so the body is not reached until the part is given
    // up; even so the page counts as loaded.
    QTest::newRow("script in the head that never answers")
        << Reply::page("<html><head><script src='/part'></script></head><body>addresses</body></html>")
        << never << Due::AtAnswer << Due::AtPartsLimit << true;
    QTest::newRow("frame that answers after 2 s")
        << Reply::page("<html><body><p>addresses</p><iframe src='/part'></iframe></body></html>") << lateFrame
        << Due::AtAnswer << Due::AfterTwoSeconds << true;
    QTest::newRow("server that never answers")
        << never << never << Due::AtAnswerLimit << Due::AtOnce << false;
    QTest::newRow("HTTP 500") << Reply::page("<h1>broken</h1>", 500) << never << Due::AtAnswer << Due::AtOnce
                              << false;
    QTest::newRow("reset before any byte")
        << Reply::of(Reply::Kind::Reset) << never << Due::AtAnswer << Due::AtOnce << false;
    // The first stage is due once the answer begins, although the body is still coming in small
    // pieces; the rest of the body delays only the second stage.
    QTest::newRow("trickled body") << trickle << never << Due::AtAnswer << Due::AfterTwoSeconds << true;
    Reply sandboxed = Reply::page("<html><body><p>addresses</p><img src='/part'></body></html>");
    // With this policy the page's scripts do not run, so the stages must come right without help
    // from a script of the page.
    sandboxed.headers.append(qMakePair(QByteArray("Content-Security-Policy"), QByteArray("sandbox")));
    QTest::newRow("page whose scripts are sandboxed")
        << sandboxed << never << Due::AtAnswer << Due::AtPartsLimit << true;
    Reply scriptless = sandboxed;
    scriptless.headers.last().second = "script-src 'none'";
    QTest::newRow("page that forbids scripts")
        << scriptless << never << Due::AtAnswer << Due::AtPartsLimit << true;
}

// Takes the times from the server's clock, on which the arrival of the request is noted too, so
// that the differences can be compared with the limits directly.
void TestWebBrowser::twoStages()
{
    QFETCH(Reply, main);
    QFETCH(Reply, part);
    QFETCH(Due, arrival);
    QFETCH(Due, completion);
    QFETCH(bool, succeeded);
    server->route("/p", main);
    server->route("/part", part);
    // Set before Navigate(), so that both limits hold for this navigation from its start.
    browser->setNavigationTimeout(answerLimit);
    browser->setPartsTimeout(partsLimit);

    QStringList events;
    qint64 downloadAt = -1;
    qint64 documentAt = -1;
    connect(browser, &WebBrowser::DownloadComplete, this, [&] {
        events << "download";
        downloadAt = server->elapsed();
    });
    connect(browser, &WebBrowser::DocumentComplete, this, [&](bool ok) {
        events << (ok ? "document ok" : "document failed");
        documentAt = server->elapsed();
    });
    browser->Navigate(server->url(QStringLiteral("/p")));
    // documentAt starts at -1 and becomes 0 or more with the second signal, which ends the wait.
    QTRY_VERIFY_WITH_TIMEOUT(documentAt >= 0, 20000);
    QTest::qWait(500);

    QCOMPARE(events, QStringList({"download", succeeded ? "document ok" : "document failed"}));
    QCOMPARE(browser->Busy(), false);
    const qint64 answeredAt = server->requestsFor("/p").first().arrivedMsecs;
    // With a request at 20 ms and a download signal at 60 ms the difference is 40 ms, which
    // AtAnswer accepts and AtAnswerLimit does not.
    QVERIFY2(cameWhenDue(arrival, downloadAt - answeredAt),
             qPrintable(QStringLiteral("first stage %1 ms after the answer").arg(downloadAt - answeredAt)));
    QVERIFY2(cameWhenDue(completion, documentAt - downloadAt),
             qPrintable(QStringLiteral("second stage %1 ms after the first").arg(documentAt - downloadAt)));
    if (succeeded)
        QCOMPARE(browser->page()->url().path(), "/p");
}

// The events column lists all signals in order. A navigation that goes out over HTTP begins with
// sent, however it ends; one that makes no request has only the other two.
void TestWebBrowser::requestSentOncePerNavigation_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QStringList>("events");

    const QStringList sent{"sent", "download", "document"};
    QTest::newRow("page") << "navigate" << Reply::page(plainPage) << sent;
    QTest::newRow("redirect to a page") << "navigate" << Reply::redirect("/target") << sent;
    // The way is /p to /again to /target: three requests at the server, but still one sent signal.
    QTest::newRow("redirect to a redirect") << "navigate" << Reply::redirect("/again") << sent;
    QTest::newRow("HTTP 500") << "navigate" << Reply::page("<h1>broken</h1>", 500) << sent;
    QTest::newRow("no answer") << "navigate" << Reply::of(Reply::Kind::NoAnswer) << sent;
    // The request is handed on before the connection is tried.
    QTest::newRow("connection refused") << "refused" << Reply() << sent;
    QTest::newRow("a scheme not shown") << "scheme" << Reply() << QStringList{"download", "document"};
    QTest::newRow("written document") << "write" << Reply() << QStringList{"download", "document"};
    // The frame and the image make requests of their own, which must not be announced as further
    // navigations.
    QTest::newRow("page with a frame and an image")
        << "navigate"
        << Reply::page("<html><body><iframe src='/target'></iframe><img src='/target'></body></html>")
        << sent;
}

void TestWebBrowser::requestSentOncePerNavigation()
{
    QFETCH(QString, how);
    QFETCH(Reply, reply);
    QFETCH(QStringList, events);
    server->route("/p", reply);
    server->route("/again", Reply::redirect("/target"));
    server->route("/target", Reply::page(plainPage));
    // Shortens the row without an answer; the others end well before this.
    browser->setNavigationTimeout(1500ms);

    QStringList seen;
    // All three signals go into one list, since separate spies would give the counts but not the
    // order.
    connect(browser, &WebBrowser::RequestSent, this, [&] { seen << "sent"; });
    connect(browser, &WebBrowser::DownloadComplete, this, [&] { seen << "download"; });
    connect(browser, &WebBrowser::DocumentComplete, this, [&] { seen << "document"; });
    // The column chooses the way in: a written document, an address with a scheme that is not
    // shown, or a normal address whose host either refuses or serves.
    if (how == "write")
        common::writeStartPage(*browser, {"<html><body>written</body></html>"});
    else if (how == "scheme")
        browser->Navigate(QStringLiteral("mirrorboard-test://run"));
    else
        browser->Navigate(
            QStringLiteral("http://%1/p").arg(how == "refused" ? refusingHost() : server->host()));
    QTRY_VERIFY_WITH_TIMEOUT(seen.contains("document"), 20000);
    QTest::qWait(300);
    QCOMPARE(seen, events);
}

// Two cases in which no RequestSent will come: no navigation at all, and one that ends without a
// request.
void TestWebBrowser::heldRepaintLetsGoWithoutARequest_data()
{
    QTest::addColumn<QString>("navigation");
    QTest::newRow("nothing loads") << QString();
    QTest::newRow("a scheme not shown") << "mirrorboard-test://run";
}

// A repaint held until a request is sent must not stay held if none is sent. The test changes a
// label during the hold and expects the new text to be painted all the same.
void TestWebBrowser::heldRepaintLetsGoWithoutARequest()
{
    QFETCH(QString, navigation);
    // The label is a child of the browser, which deletes it in cleanup().
    auto *caption = new QLabel(QStringLiteral("before"), browser);
    caption->setObjectName("caption");
    caption->show();
    PaintLog painted;
    painted.watch(caption, [caption] { return caption->text(); });
    // The old look has to be painted before the hold begins; otherwise the list at the end would
    // lack its first entry.
    QTRY_COMPARE_WITH_TIMEOUT(painted.lastLookOf(caption), QStringLiteral("before"), 5000);
    common::RepaintHold hold(*browser, *browser);
    QSignalSpy sent(browser, &WebBrowser::RequestSent);

    // Starts before the text changes, so that the change falls within the hold.
    hold.holdUntilSent();
    caption->setText(QStringLiteral("after"));
    if (!navigation.isEmpty())
        browser->Navigate(navigation);
    QTRY_COMPARE_WITH_TIMEOUT(painted.lastLookOf(caption), QStringLiteral("after"), 5000);
    // Confirms that the hold was released by something other than a sent request.
    QCOMPARE(sent.size(), 0);
    // The label was seen in its old and its new look, with nothing in between.
    QCOMPARE(painted.looksOf(caption), (QStringList{"before", "after"}));
}

// In all three rows no new page arrives that could replace the old one: silence, a file to save,
// or a reset connection.
void TestWebBrowser::failedNavigationKeepsThePageShown_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::newRow("no answer") << Reply::of(Reply::Kind::NoAnswer);
    Reply download = Reply::page(QByteArray(4096, 'd'));
    download.headers = {
        qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")),
        qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=x.exe"))};
    QTest::newRow("a download") << download;
    QTest::newRow("reset before any byte") << Reply::of(Reply::Kind::Reset);
}

void TestWebBrowser::failedNavigationKeepsThePageShown()
{
    QFETCH(Reply, reply);
    server->route("/a", Reply::page(plainPage));
    server->route("/b", reply);
    QVERIFY(loadAndWait(server->url(QStringLiteral("/a"))));
    QCOMPARE(completions->last().first().toBool(), true);
    // Only the address of the object is kept, to check below that the failed navigation did not
    // exchange the document.
    const browser::HtmlDocument *shown = browser->Document();
    // Lowered after the first page has loaded, so that the short limit applies only to the
    // navigation meant to fail.
    browser->setNavigationTimeout(1500ms);

    QVERIFY(loadAndWait(server->url(QStringLiteral("/b"))));
    QCOMPARE(completions->last().first().toBool(), false);
    QCOMPARE(browser->page()->url().path(), "/a");
    QCOMPARE(browser->page()->title(), "plain");
    QCOMPARE(browser->Document(), shown);
}

// Kills the renderer between the two stages. The image without an answer keeps the navigation open
// there, which gives the test a moment at which the page has arrived but is not complete.
void TestWebBrowser::rendererKilledEndsTheNavigation()
{
    server->route("/p", Reply::page("<html><body><p>addresses</p><img src='/held'></body></html>"));
    server->route("/held", Reply::of(Reply::Kind::NoAnswer));
    server->route("/next", Reply::page(plainPage));
    QSignalSpy downloads(browser, &WebBrowser::DownloadComplete);
    browser->Navigate(server->url(QStringLiteral("/p")));
    QTRY_COMPARE_WITH_TIMEOUT(downloads.size(), 1, 10000);
    // Must be checked before the kill: the engine reports 0 while there is no renderer, and kill()
    // with 0 would signal the whole process group of the test.
    QTRY_VERIFY_WITH_TIMEOUT(browser->page()->renderProcessPid() > 0, 5000);
    QCOMPARE(browser->Busy(), true);

    ::kill(pid_t(browser->page()->renderProcessPid()), SIGKILL);
    // The end has to come from the loss of the renderer, as the image will not answer.
    QTRY_COMPARE_WITH_TIMEOUT(completions->size(), 1, 5000);
    QCOMPARE(completions->first().first().toBool(), false);
    QCOMPARE(browser->Busy(), false);

    // The browser has to remain usable, so a further navigation must find or start a working
    // renderer.
    QVERIFY(loadAndWait(server->url(QStringLiteral("/next"))));
    QCOMPARE(completions->last().first().toBool(), true);
    QCOMPARE(browser->page()->title(), "plain");
}

// The rows differ in the state the first page is in when it is left: finished, clicked, still
// lacking a part, or stuck in an endless script.
void TestWebBrowser::nextNavigationsRenderer_data()
{
    QTest::addColumn<Reply>("first");
    QTest::addColumn<Before>("before");

    const Reply heldPart = Reply::page("<html><body><p>first</p><img src='/held'></body></html>");
    // The full height makes the body fill the view, so that the click at (20, 20) hits it.
    const Reply ends = Reply::page("<html style='height:100%'><body style='height:100%'>first</body></html>");
    QTest::newRow("a page that ended by itself") << ends << Before::Nothing;
    QTest::newRow("a page the user clicked") << ends << Before::Click;
    QTest::newRow("a page whose parts were given up") << heldPart << Before::Nothing;
    // The script blocks 200 ms after the load event. The test waits 500 ms after completion, so
    // the loop is already running when the next navigation starts.
    QTest::newRow("a page that stops answering after it loaded")
        << Reply::page("<script>onload = () => setTimeout(() => { while (true) {} }, 200);</script>first")
        << Before::Nothing;
    // This one blocks only once the page is being left, when a switch that waited for its handler
    // would hang.
    QTest::newRow("a page that stops answering as it is left")
        << Reply::page("<script>addEventListener('pagehide', () => { while (true) {} });</script>first")
        << Before::Nothing;
}

// Leaves one page for another and checks that the second loads in a different process, so that a
// stuck first page cannot hold it up.
void TestWebBrowser::nextNavigationsRenderer()
{
    QFETCH(Reply, first);
    QFETCH(Before, before);
    server->route("/first", first);
    server->route("/held", Reply::of(Reply::Kind::NoAnswer));
    server->route("/next", Reply::page(plainPage));
    // Needed for the row with the held image, whose first navigation ends only when this limit has
    // passed.
    browser->setPartsTimeout(1500ms);

    QVERIFY(loadAndWait(server->url(QStringLiteral("/first"))));
    QTest::qWait(500);
    if (before == Before::Click) {
        QVERIFY(waitUntilDrawn(browser->page()));
        QTest::mouseClick(pageSurface(), Qt::LeftButton, {}, QPoint(20, 20));
        QTest::qWait(200);
    }
    // Read before the next navigation, after which the page no longer gives the process of the
    // first one.
    const qint64 firstRenderer = browser->page()->renderProcessPid();

    // Well before the answer limit, whatever the first page still runs.
    QVERIFY(loadAndWait(server->url(QStringLiteral("/next"))));
    QCOMPARE(completions->last().first().toBool(), true);
    QCOMPARE(browser->page()->title(), "plain");
    // Every navigation has a page and renderer of its own.
    QCOMPARE_NE(browser->page()->renderProcessPid(), firstRenderer);
}

// The script asks for 150 dialogs and a printout and sets the title afterwards. If a single call
// waited for a user, the title would not change and the wait would run out.
void TestWebBrowser::pageDialogsStaySilent()
{
    server->route("/p", Reply::page("<html><body><script>"
                                    "for (let i = 0; i < 50; ++i) { alert(i); confirm('c'); prompt('p'); }"
                                    "print();"
                                    "document.title = 'survived';"
                                    "</script></body></html>"));
    QVERIFY(loadAndWait(server->url(QStringLiteral("/p"))));
    QTRY_COMPARE_WITH_TIMEOUT(browser->page()->title(), QStringLiteral("survived"), 10000);
    // Checks both for a modal dialog and for any extra window; the browser itself is the single
    // top-level widget.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(QApplication::topLevelWidgets().size(), 1);
}

// A click on a link must reach the desktop exactly once, with its address unchanged, while the
// browser stays on its page. The link asks for a new window, which must not appear here either.
void TestWebBrowser::linkClickOpensInDefaultBrowser()
{
    const QByteArray target = "http://127.0.0.1:9/elsewhere?x=1";
    server->route("/p", Reply::page("<html><body style='margin:0'><a id='l' href='" + target +
                                    "' target=_blank style='display:block;width:400px;height:300px'>go</a>"
                                    "</body></html>"));
    QVERIFY(loadAndWait(server->url(QStringLiteral("/p"))));
    // A click sent before the page is drawn could miss the link.
    QVERIFY(waitUntilDrawn(browser->page()));
    QTest::mouseClick(pageSurface(), Qt::LeftButton, {}, QPoint(100, 100));
    QTRY_COMPARE_WITH_TIMEOUT(desktop->opened.size(), 1, 5000);
    // The wait above ends with the first entry; a second would come during this pause and break
    // the comparison.
    QTest::qWait(300);
    QCOMPARE(desktop->opened, QList<QUrl>{QUrl(QString::fromLatin1(target))});
    QCOMPARE(browser->page()->url().path(), "/p");
}

// Windows opened by a script without a click are dropped, not passed to the desktop like a clicked
// link. The late attempt from the timer covers a page that has already loaded.
void TestWebBrowser::scriptWindowsAreDropped()
{
    server->route("/p",
                  Reply::page("<html><body><script>"
                              "for (let i = 0; i < 20; ++i) window.open('http://127.0.0.1:9/popup' + i);"
                              "setTimeout(() => { window.open('http://127.0.0.1:9/late'); "
                              "document.title = 'done'; }, 100);"
                              "</script></body></html>"));
    QVERIFY(loadAndWait(server->url(QStringLiteral("/p"))));
    // The title is set right after the last window.open(), so all attempts lie behind this point.
    QTRY_COMPARE_WITH_TIMEOUT(browser->page()->title(), QStringLiteral("done"), 10000);
    QTest::qWait(200);
    QVERIFY(desktop->opened.isEmpty());
    QCOMPARE(QApplication::topLevelWidgets().size(), 1);
}

void TestWebBrowser::otherSchemesAreNotHandedOver_data()
{
    QTest::addColumn<QByteArray>("page");
    const QByteArray link =
        "<a href='mirrorboard-test://run' style='display:block;width:400px;height:300px'>x</a>";
    QTest::newRow("link clicked") << "<html><body style='margin:0'>" + link + "</body></html>";
    // The copy is needed because replace() works in place. The added target sends the click
    // through the request for a new window.
    QTest::newRow("new-window link clicked") << "<html><body style='margin:0'>" +
                                                    QByteArray(link).replace("<a ", "<a target=_blank ") +
                                                    "</body></html>";
    // The handler of the body assigns the address, so the scheme is tried by a script during a
    // user's click.
    QTest::newRow("script navigation")
        << QByteArray("<html><body onclick=\"location.href='mirrorboard-test://run'\" "
                      "style='margin:0;width:400px;height:300px'>x</body></html>");
}

void TestWebBrowser::otherSchemesAreNotHandedOver()
{
    QFETCH(QByteArray, page);
    server->route("/p", Reply::page(page));
    QVERIFY(loadAndWait(server->url(QStringLiteral("/p"))));
    QVERIFY(waitUntilDrawn(browser->page()));
    QTest::mouseClick(pageSurface(), Qt::LeftButton, {}, QPoint(100, 100));
    // A refused hand-over gives no signal to wait for, so a fixed time has to pass before the
    // lists are checked.
    QTest::qWait(1000);
    // This list would be filled by the engine calling QDesktopServices itself, the next one by the
    // browser using its own desktop object.
    QVERIFY(handedOver.isEmpty());
    QVERIFY(desktop->opened.isEmpty());
}

// Two equal pages show that the guard follows the document and not the address or the widget:
// refused on the first, open on the second, refused again once the guard is moved.
void TestWebBrowser::contextMenuRefusedOnlyOnGuardedDocument()
{
    server->route("/a", Reply::page(plainPage));
    server->route("/b", Reply::page(plainPage));
    common::ContextMenuGuard guard;

    QVERIFY(loadAndWait(server->url(QStringLiteral("/a"))));
    guard = browser->Document();
    QVERIFY(!contextMenuOpensAt(QPoint(50, 50)));

    QVERIFY(loadAndWait(server->url(QStringLiteral("/b"))));
    // Makes sure that the guard still points to the earlier document; otherwise the open menu
    // below would prove nothing.
    QVERIFY(browser->Document() != guard.document());
    QVERIFY(contextMenuOpensAt(QPoint(50, 50)));

    guard = browser->Document();
    QVERIFY(!contextMenuOpensAt(QPoint(50, 50)));
}

QTEST_MAIN(TestWebBrowser)
#include "tst_webbrowser.moc"
