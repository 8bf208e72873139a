/*
 * Times the two ends of a navigation, downloadComplete and documentComplete, against shortened
 * limits. Each row gives a main reply, a reply for the part it may load, and when each stage is
 * due. The first stage is measured from the main request's arrival at the server, the second from
 * the first stage. cameWhenDue turns each expectation into a window of time, wide enough for a
 * slow machine.
 */
#include "browser/webbrowser.h"

#include "tests/browser/browserfixture.h"
#include "tests/support/timeouts.h"

#include <QTest>
#include <QWebEnginePage>

using namespace std::chrono_literals;
using browser::WebBrowser;

namespace {

// Shortened limits of a navigation, and when each stage is due against them.
constexpr auto answerLimit = 3000ms;
// Stands above the two seconds of the late replies, so that a page finishing by itself can be told
// from one that is given up.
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
    // An event may seem up to 100 ms early, because the limit starts in the browser while the
    // reference is taken elsewhere. At the answer limit 2900 to 4499 ms passes.
    constexpr qint64 slack = 100;
    constexpr qint64 lateness = 1500;
    switch (due) {
    case Due::AtAnswer:
    case Due::AtOnce:
        return elapsed < lateness;
    case Due::AfterTwoSeconds:
        // Passes from 1900 to 3999 ms. The upper bound shows that the page ended by itself and not
        // by the parts limit.
        return elapsed >= 2000 - slack && elapsed < partsLimit.count();
    case Due::AtPartsLimit:
        return elapsed >= partsLimit.count() - slack && elapsed < partsLimit.count() + lateness;
    case Due::AtAnswerLimit:
        return elapsed >= answerLimit.count() - slack && elapsed < answerLimit.count() + lateness;
    }
    // Reached by no value of Due; it gives the function a result on every path.
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Due)

// The two stages a navigation ends in, each when it is due against the limits.
class TestStages : public BrowserFixture
{
    Q_OBJECT
private slots:
    void twoStages_data();
    void twoStages();
};

// In rows whose page asks for no part, the part column is just filled with the silent reply.
void TestStages::twoStages_data()
{
    QTest::addColumn<Reply>("main");
    QTest::addColumn<Reply>("part");
    QTest::addColumn<Due>("arrival");
    QTest::addColumn<Due>("completion");
    QTest::addColumn<bool>("succeeded");

    const Reply never = Reply::of(Reply::Kind::NoAnswer);
    Reply lateFrame = Reply::page("<p>frame</p>");
    lateFrame.delay = 2000ms;
    Reply trickle = Reply::of(Reply::Kind::Trickle, "<html><body>slowly</body></html>");
    trickle.interval = 80ms;

    QTest::newRow("fast page") << Reply::page(plainPage) << never << Due::AtAnswer << Due::AtOnce << true;
    QTest::newRow("image that never answers")
        << Reply::page("<html><body><p>addresses</p><img src='/part'></body></html>") << never
        << Due::AtAnswer << Due::AtPartsLimit << true;
    QTest::newRow("script in the head that never answers")
        << Reply::page("<html><head><script src='/part'></script></head><body>addresses</body></html>")
        << never << Due::AtAnswer << Due::AtPartsLimit << true;
    QTest::newRow("frame that answers after 2 s")
        << Reply::page("<html><body><p>addresses</p><iframe src='/part'></iframe></body></html>") << lateFrame
        << Due::AtAnswer << Due::AfterTwoSeconds << true;
    // The first stage waits for the whole answer limit, and the failed completion follows at once.
    QTest::newRow("server that never answers")
        << never << never << Due::AtAnswerLimit << Due::AtOnce << false;
    QTest::newRow("HTTP 500") << Reply::page("<h1>broken</h1>", 500) << never << Due::AtAnswer << Due::AtOnce
                              << false;
    // Without any document the navigation still goes through both stages, and neither waits for a
    // limit.
    QTest::newRow("reset before any byte")
        << Reply::of(Reply::Kind::Reset) << never << Due::AtAnswer << Due::AtOnce << false;
    // The first stage comes when the document begins to arrive, the second once the rest has
    // trickled in.
    QTest::newRow("trickled body") << trickle << never << Due::AtAnswer << Due::AfterTwoSeconds << true;
    Reply sandboxed = Reply::page("<html><body><p>addresses</p><img src='/part'></body></html>");
    // A sandbox without allowances bars the page's scripts. The stages have to come on time all
    // the same, so they can't rest on script run by the page.
    sandboxed.headers.append(qMakePair(QByteArray("Content-Security-Policy"), QByteArray("sandbox")));
    QTest::newRow("page whose scripts are sandboxed")
        << sandboxed << never << Due::AtAnswer << Due::AtPartsLimit << true;
    Reply scriptless = sandboxed;
    // Overwrites the policy in the copy's last header, the one appended above; the sandboxed reply
    // keeps its own.
    scriptless.headers.last().second = "script-src 'none'";
    QTest::newRow("page that forbids scripts")
        << scriptless << never << Due::AtAnswer << Due::AtPartsLimit << true;
}

void TestStages::twoStages()
{
    QFETCH(Reply, main);
    QFETCH(Reply, part);
    QFETCH(Due, arrival);
    QFETCH(Due, completion);
    QFETCH(bool, succeeded);
    server_->route("/p", main);
    server_->route("/part", part);
    browser_->setNavigationTimeout(answerLimit);
    browser_->setPartsTimeout(partsLimit);

    QStringList events;
    // -1 stands for not yet come; the wait below ends once documentAt is 0 or more.
    qint64 downloadAt = -1;
    qint64 documentAt = -1;
    connect(browser_, &WebBrowser::downloadComplete, this, [&] {
        events << "download";
        // Read from the server's clock, the one used for the request's arrival below, so that the
        // two can be subtracted.
        downloadAt = server_->elapsed();
    });
    connect(browser_, &WebBrowser::documentComplete, this, [&](bool ok) {
        events << (ok ? "document ok" : "document failed");
        documentAt = server_->elapsed();
    });
    browser_->navigate(server_->url(QStringLiteral("/p")));
    QTRY_VERIFY_WITH_TIMEOUT(documentAt >= 0, timeouts::load);
    nothingMoreHappens();

    // Exactly one of each, in this order; a stage raised twice fails here.
    QCOMPARE(events, QStringList({"download", succeeded ? "document ok" : "document failed"}));
    QCOMPARE(browser_->isBusy(), false);
    // The request's arrival stands for the moment of the answer, as the main replies have no delay
    // set.
    const qint64 answeredAt = server_->requestsFor("/p").first().arrivedMsecs;
    QVERIFY2(cameWhenDue(arrival, downloadAt - answeredAt),
             qPrintable(QStringLiteral("first stage %1 ms after the answer").arg(downloadAt - answeredAt)));
    QVERIFY2(cameWhenDue(completion, documentAt - downloadAt),
             qPrintable(QStringLiteral("second stage %1 ms after the first").arg(documentAt - downloadAt)));
    // Checked for successes alone: after a failure the page need not be at the address asked for.
    if (succeeded)
        QCOMPARE(browser_->page()->url().path(), "/p");
}

QTEST_MAIN(TestStages)
#include "tst_stages.moc"
