/*
 * Kills or occupies real renderer processes and checks what the browser reports and whether it can
 * still navigate. Pages come from the fixture's test server, and completions_ records the
 * completions with their success flag. Two tests kill the renderer, one while a navigation is
 * under way and one after it has ended. The third leaves pages in various states, stuck scripts
 * among them, and expects the next page in a different process.
 */
#include "browser/webbrowser.h"

#include "tests/browser/browserfixture.h"
#include "tests/support/pagescript.h"
#include "tests/support/timeouts.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <csignal>

using namespace std::chrono_literals;
using browser::WebBrowser;

namespace {

// What happens to the page shown before the next navigation.
enum class Before {
    Nothing,
    Click, // the user clicks the page
};

} // namespace

Q_DECLARE_METATYPE(Before)

// Which renderer a navigation runs in, and a renderer that goes away.
class TestRenderers : public BrowserFixture
{
    Q_OBJECT
private slots:
    void rendererKilledEndsTheNavigation();
    void shownRendererKilledOnceEndedRaisesNothing();
    void nextNavigationsRenderer_data();
    void nextNavigationsRenderer();
};

// The image that gets no answer keeps the navigation between its two stages, so the kill hits it
// while the browser is busy.
void TestRenderers::rendererKilledEndsTheNavigation()
{
    server_->route("/p", Reply::page("<html><body><p>addresses</p><img src='/held'></body></html>"));
    server_->route("/held", Reply::of(Reply::Kind::NoAnswer));
    server_->route("/next", Reply::page(plainPage));
    QSignalSpy downloads(browser_, &WebBrowser::downloadComplete);
    browser_->navigate(server_->url(QStringLiteral("/p")));
    QTRY_COMPARE_WITH_TIMEOUT(downloads.size(), 1, timeouts::load);
    // The pid must be above 0 before it goes to kill(): a pid of 0 would signal the whole process
    // group, this test included.
    QTRY_VERIFY_WITH_TIMEOUT(browser_->page()->renderProcessPid() > 0, timeouts::reaction);
    QCOMPARE(browser_->isBusy(), true);

    ::kill(pid_t(browser_->page()->renderProcessPid()), SIGKILL);
    // One completion, and a failed one: the dead renderer ends the navigation without a limit
    // having to run out.
    QTRY_COMPARE_WITH_TIMEOUT(completions_->size(), 1, timeouts::reaction);
    QCOMPARE(completions_->first().first().toBool(), false);
    QCOMPARE(browser_->isBusy(), false);

    // The loss must not stick to the browser: the next navigation succeeds and shows its page.
    QVERIFY(loadAndWait(server_->url(QStringLiteral("/next"))));
    QCOMPARE(completions_->last().first().toBool(), true);
    QCOMPARE(browser_->page()->title(), "plain");
}

// The navigation had its completion already, so the death of its renderer must not bring a second
// one or make the browser busy.
void TestRenderers::shownRendererKilledOnceEndedRaisesNothing()
{
    server_->route("/p", Reply::page(plainPage));
    QVERIFY(loadAndWait(server_->url(QStringLiteral("/p"))));
    QCOMPARE(completions_->size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(browser_->page()->renderProcessPid() > 0, timeouts::reaction);
    // Tells when the engine itself has noticed the death. A completion count taken earlier would
    // prove nothing.
    QSignalSpy gone(browser_->page(), &QWebEnginePage::renderProcessTerminated);

    ::kill(pid_t(browser_->page()->renderProcessPid()), SIGKILL);
    QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 1, timeouts::reaction);
    nothingMoreHappens();
    QCOMPARE(completions_->size(), 1);
    QCOMPARE(browser_->isBusy(), false);

    // The same address loads again after the loss, which brings the second completion.
    QVERIFY(loadAndWait(server_->url(QStringLiteral("/p"))));
    QCOMPARE(completions_->size(), 2);
    QCOMPARE(completions_->last().first().toBool(), true);
    QCOMPARE(browser_->page()->title(), "plain");
}

void TestRenderers::nextNavigationsRenderer_data()
{
    QTest::addColumn<Reply>("first");
    QTest::addColumn<Before>("before");
    // Milliseconds to wait before leaving the page. The 500 outlasts the script's 200 ms delay, so
    // its endless loop is already running when the next navigation starts.
    QTest::addColumn<int>("stays");

    // Completes through the parts limit, as its image is never answered.
    const Reply heldPart = Reply::page("<html><body><p>first</p><img src='/held'></body></html>");
    // It tells by its title that a click reached it.
    const Reply ends = Reply::page("<html style='height:100%'><body style='height:100%' "
                                   "onclick=\"document.title = 'clicked'\">first</body></html>");
    QTest::newRow("a page that ended by itself") << ends << Before::Nothing << 0;
    QTest::newRow("a page the user clicked") << ends << Before::Click << 0;
    QTest::newRow("a page whose parts were given up") << heldPart << Before::Nothing << 0;
    // Left once its loop has begun, 200 ms after it loaded.
    QTest::newRow("a page that stops answering after it loaded")
        << Reply::page("<script>onload = () => setTimeout(() => { while (true) {} }, 200);</script>first")
        << Before::Nothing << 500;
    QTest::newRow("a page that stops answering as it is left")
        << Reply::page("<script>addEventListener('pagehide', () => { while (true) {} });</script>first")
        << Before::Nothing << 0;
}

// Loads the row's page, clicks it if asked, waits, then navigates on and compares the renderers'
// process ids.
void TestRenderers::nextNavigationsRenderer()
{
    QFETCH(Reply, first);
    QFETCH(Before, before);
    QFETCH(int, stays);
    server_->route("/first", first);
    server_->route("/held", Reply::of(Reply::Kind::NoAnswer));
    server_->route("/next", Reply::page(plainPage));
    // Brings the row with the held image to its completion after 1.5 s.
    browser_->setPartsTimeout(1500ms);

    QVERIFY(loadAndWait(server_->url(QStringLiteral("/first"))));
    if (before == Before::Click) {
        // The click is sent once the page is drawn. The body fills the full height, so the point
        // (20, 20) hits it, and the title proves that the page's script handled the click.
        QVERIFY(waitUntilDrawn(browser_->page()));
        QTest::mouseClick(pageSurface(), Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_COMPARE_WITH_TIMEOUT(browser_->page()->title(), QStringLiteral("clicked"), timeouts::reaction);
    }
    // The time the user looks at the page, where its own script needs it.
    QTest::qWait(stays);
    // Read before navigating on, because page() returns the next navigation's page afterwards.
    const qint64 firstRenderer = browser_->page()->renderProcessPid();

    // Well before the answer limit, whatever the first page still runs.
    QVERIFY(loadAndWait(server_->url(QStringLiteral("/next"))));
    QCOMPARE(completions_->last().first().toBool(), true);
    QCOMPARE(browser_->page()->title(), "plain");
    // Every navigation has a page and renderer of its own.
    QCOMPARE_NE(browser_->page()->renderProcessPid(), firstRenderer);
}

QTEST_MAIN(TestRenderers)
#include "tst_renderers.moc"
