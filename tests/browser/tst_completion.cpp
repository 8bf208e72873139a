/*
 * Checks how a browser reports the end of a navigation, against a test server that answers,
 * stalls, breaks off or redirects. The data functions pair a prepared server reply with the
 * expected outcome, and Qt Test runs the matching test once per row. The tests route the reply
 * first, set the timeouts next and navigate last, then compare the signals received and the
 * document left showing. One test writes a document straight into the browser and needs no server
 * at all.
 */
#include "browser/webbrowser.h"
#include "editions/startpage.h"

#include "tests/browser/browserfixture.h"
#include "tests/support/pagescript.h"
#include "tests/support/timeouts.h"

#include <QTest>
#include <QWebEnginePage>

using namespace std::chrono_literals;
using browser::WebBrowser;

// How a navigation ends, by what the server does, and what is shown after.
class TestCompletion : public BrowserFixture
{
    Q_OBJECT
private slots:
    void writtenDocumentIsShownAsWritten();
    void completion_data();
    void completion();
    void failedNavigationKeepsThePageShown_data();
    void failedNavigationKeepsThePageShown();
};

void TestCompletion::writtenDocumentIsShownAsWritten()
{
    // Deliberately untidy markup: upper-case tags, an ideographic space before the paragraph and
    // two stray braces. The written text must keep all of it, with a newline after each line, the
    // last one included.
    const QStringList lines{
        "<HTML>",        "<HEAD><TITLE>首页</TITLE></HEAD>", "  <BODY>", "　<p id='x'>正文</p>", "}", "}",
        "</BODY></HTML>"};
    QSignalSpy downloads(browser_, &WebBrowser::downloadComplete);
    editions::writeStartPage(*browser_, lines);
    QVERIFY(browser_->isSilent());
    QCOMPARE(browser_->document()->writtenText(), lines.join('\n') + '\n');
    QTRY_COMPARE_WITH_TIMEOUT(completions_->size(), 1, timeouts::load);
    QCOMPARE(downloads.size(), 1);
    QCOMPARE(completions_->first().first().toBool(), true);
    QCOMPARE(browser_->page()->title(), QStringLiteral("首页"));
    QCOMPARE(evaluate(browser_->page(), "document.getElementById('x').textContent").toString(), "正文");
    // The document was written, not fetched, so not a single request may have reached the server.
    QCOMPARE(server_->requests().size(), 0);
}

void TestCompletion::completion_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("succeeded");
    // The empty reply is never served here: `refused` makes completion() navigate to
    // refusingHost() instead of the test server.
    QTest::newRow("connection refused") << Reply() << true << false;
    QTest::newRow("page") << Reply::page(plainPage) << false << true;
    QTest::newRow("redirect to a page") << Reply::redirect("/target") << false << true;
    // An error status counts as a failure even though a body arrives with it.
    QTest::newRow("HTTP 500 with a body") << Reply::page("<h1>broken</h1>", 500) << false << false;
    QTest::newRow("HTTP 404 with a body") << Reply::page("<h1>gone</h1>", 404) << false << false;
    QTest::newRow("no answer") << Reply::of(Reply::Kind::NoAnswer) << false << false;
    QTest::newRow("closed without a word") << Reply::of(Reply::Kind::Close) << false << false;
    QTest::newRow("reset mid-body") << Reply::of(Reply::Kind::ResetMidBody, QByteArray(200000, 'x')) << false
                                    << false;
    QTest::newRow("redirect to file") << Reply::redirect("file:///etc/passwd") << false << false;
    QTest::newRow("redirect to a custom scheme")
        << Reply::redirect("mirrorboard-test://run") << false << false;
    // completion() serves each reply at /p, so this one leads back to itself.
    QTest::newRow("redirect loop") << Reply::redirect("/p") << false << false;
    QByteArray garbage(qsizetype(64) * 1024, Qt::Uninitialized);
    // Repeatable bytes: 13, then 252 (7932 % 256), and so on. As 7919 is odd, each run of 256
    // bytes holds every byte value once, zero included.
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) % 256);
    const Reply download = Reply::attachment(QByteArray(4096, 'd'), "application/octet-stream", "x.exe");
    QTest::newRow("a download") << download << false << false;
    QTest::newRow("garbage bytes as HTML") << Reply::page(garbage) << false << true;
    QTest::newRow("a 20 MB page") << Reply::page("<html><body>" +
                                                 QByteArray(qsizetype(20) * 1024 * 1024, 'x') +
                                                 "</body></html>")
                                  << false << true;
}

void TestCompletion::completion()
{
    QFETCH(Reply, reply);
    QFETCH(bool, refused);
    QFETCH(bool, succeeded);
    server_->route("/p", reply);
    server_->route("/target", Reply::page(plainPage));
    // Short enough to keep the test quick: only a reply that never comes waits
    // out the first, only the 20 MB page the second (its layout outlasts it).
    if (reply.kind == Reply::Kind::NoAnswer)
        browser_->setNavigationTimeout(1500ms);
    browser_->setPartsTimeout(3000ms);

    QList<QString> events;
    connect(browser_, &WebBrowser::downloadComplete, this, [&] { events << "download"; });
    connect(browser_, &WebBrowser::documentComplete, this, [&](bool ok) {
        events << (ok ? "document ok" : "document failed");
        // The browser must have stopped being busy by the time it signals. A failed check leaves
        // only this lambda, but still fails the test.
        QVERIFY(!browser_->isBusy());
    });
    const QString host = refused ? refusingHost() : server_->host();
    browser_->navigate(QStringLiteral("http://%1/p").arg(host));
    QVERIFY(browser_->isBusy());
    QVERIFY2(
        waitFor([&] { return !events.isEmpty() && events.last().startsWith("document"); }, timeouts::load),
        qPrintable(events.join(QStringLiteral(", "))));
    // Leaves time for a late or repeated signal, which would lengthen the list compared next.
    nothingMoreHappens();
    // Exactly one of each, the download first, whether the navigation succeeded or failed.
    QCOMPARE(events, QList<QString>({"download", succeeded ? "document ok" : "document failed"}));
    // Matters most for the redirects to a file or custom scheme and for the download: none may be
    // passed on to the desktop or handed over.
    QCOMPARE(desktop_->opened, QList<QUrl>());
    QCOMPARE(handedOver_, QList<QUrl>());
}

void TestCompletion::failedNavigationKeepsThePageShown_data()
{
    // No column for the outcome, as each row is expected to fail.
    QTest::addColumn<Reply>("reply");
    QTest::newRow("no answer") << Reply::of(Reply::Kind::NoAnswer);
    const Reply download = Reply::attachment(QByteArray(4096, 'd'), "application/octet-stream", "x.exe");
    QTest::newRow("a download") << download;
    QTest::newRow("reset before any byte") << Reply::of(Reply::Kind::Reset);
}

void TestCompletion::failedNavigationKeepsThePageShown()
{
    QFETCH(Reply, reply);
    server_->route("/a", Reply::page(plainPage));
    server_->route("/b", reply);
    QVERIFY(loadAndWait(server_->url(QStringLiteral("/a"))));
    QCOMPARE(completions_->last().first().toBool(), true);
    // Kept as a pointer so that the last check is for the very same document object, not one with
    // equal content.
    const browser::HtmlDocument *shown = browser_->document();
    // Set only after /a has loaded, so it bounds just the second navigation, which without an
    // answer ends by this timeout.
    browser_->setNavigationTimeout(1500ms);

    // True means that the navigation completed, not that it succeeded; the next check expects the
    // failure.
    QVERIFY(loadAndWait(server_->url(QStringLiteral("/b"))));
    QCOMPARE(completions_->last().first().toBool(), false);
    QCOMPARE(browser_->page()->url().path(), "/a");
    QCOMPARE(browser_->page()->title(), "plain");
    QCOMPARE(browser_->document(), shown);
}

QTEST_MAIN(TestCompletion)
#include "tst_completion.moc"
