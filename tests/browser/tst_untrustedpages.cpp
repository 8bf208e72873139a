/*
 * Serves small pages from the fixture's server, loads them in browser_ and checks from outside
 * what they achieved: the page's title, the URLs in desktop_->opened and handedOver_, and the
 * popup, modal and top-level widgets Qt knows of. Several pages set their title once their script
 * has run through or a click has arrived, so an empty list afterwards means a refusal and not a
 * page that never acted. The order matters: route before load, wait for drawing before mouse
 * input, and a quiet wait before checking that nothing more came.
 */
#include "browser/webbrowser.h"
#include "editions/contextmenuguard.h"

#include "tests/browser/browserfixture.h"
#include "tests/support/pagescript.h"
#include "tests/support/timeouts.h"

#include <QApplication>
#include <QTest>
#include <QWebEnginePage>

// What an untrusted page may not do: dialogs, windows, hand-overs to the
// desktop, a context menu where the document refuses it, news without end.
class TestUntrustedPages : public BrowserFixture
{
    Q_OBJECT
private slots:
    void pageDialogsStaySilent();
    void linkClickOpensInDefaultBrowser();
    void scriptWindowsAreDropped();
    void otherSchemesAreNotHandedOver_data();
    void otherSchemesAreNotHandedOver();
    void contextMenuRefusedOnlyOnGuardedDocument();
    void pagesFloodingTheProgramAreEnded_data();
    void pagesFloodingTheProgramAreEnded();

private:
    bool contextMenuOpensAt(const QPoint &point);
};

bool TestUntrustedPages::contextMenuOpensAt(const QPoint &point)
{
    if (!waitUntilDrawn(browser_->page()))
        return false;
    QTest::mouseClick(pageSurface(), Qt::RightButton, {}, point);
    // Where the menu is refused, this waits out the time it would take to come.
    const bool opened =
        waitFor([] { return QApplication::activePopupWidget() != nullptr; }, timeouts::quietAfterPageInput);
    // The popup is closed before returning; left open, it would still be the active popup and the
    // next call would count it as its own.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    return opened;
}

void TestUntrustedPages::pageDialogsStaySilent()
{
    // A dialog call blocks its script until it returns, so the title is reached only after all 150
    // dialog calls and print() have come back without a user.
    server_->route("/p", Reply::page("<html><body><script>"
                                     "for (let i = 0; i < 50; ++i) { alert(i); confirm('c'); prompt('p'); }"
                                     "print();"
                                     "document.title = 'survived';"
                                     "</script></body></html>"));
    QVERIFY(loadAndWait(server_->url(QStringLiteral("/p"))));
    QTRY_COMPARE_WITH_TIMEOUT(browser_->page()->title(), QStringLiteral("survived"), timeouts::script);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // Qt lists hidden top-level widgets too, so a dialog created but never shown would also raise
    // this count.
    QCOMPARE(QApplication::topLevelWidgets().size(), 1);
}

void TestUntrustedPages::linkClickOpensInDefaultBrowser()
{
    const QByteArray target = "http://127.0.0.1:9/elsewhere?x=1";
    // The link is a block of 400 by 300 pixels starting at the page's corner, so the click at
    // (100, 100) lands on it.
    server_->route("/p", Reply::page("<html><body style='margin:0'><a id='l' href='" + target +
                                     "' target=_blank style='display:block;width:400px;height:300px'>go</a>"
                                     "</body></html>"));
    QVERIFY(loadAndWait(server_->url(QStringLiteral("/p"))));
    QVERIFY(waitUntilDrawn(browser_->page()));
    QTest::mouseClick(pageSurface(), Qt::LeftButton, {}, QPoint(100, 100));
    QTRY_COMPARE_WITH_TIMEOUT(desktop_->opened.size(), 1, timeouts::reaction);
    // The wait above ends with the first URL; this one gives a second hand-over time to appear,
    // which the comparison of the whole list would then show.
    nothingMoreHappens();
    QCOMPARE(desktop_->opened, QList<QUrl>{QUrl(QString::fromLatin1(target))});
    QCOMPARE(browser_->page()->url().path(), "/p");
}

void TestUntrustedPages::scriptWindowsAreDropped()
{
    // Twenty windows are asked for while the page is parsed and one more from a timer, none after
    // a click. The title follows the last call, so waiting for it covers all 21.
    server_->route("/p",
                   Reply::page("<html><body><script>"
                               "for (let i = 0; i < 20; ++i) window.open('http://127.0.0.1:9/popup' + i);"
                               "setTimeout(() => { window.open('http://127.0.0.1:9/late'); "
                               "document.title = 'done'; }, 100);"
                               "</script></body></html>"));
    QVERIFY(loadAndWait(server_->url(QStringLiteral("/p"))));
    QTRY_COMPARE_WITH_TIMEOUT(browser_->page()->title(), QStringLiteral("done"), timeouts::script);
    nothingMoreHappens();
    QCOMPARE(desktop_->opened, QList<QUrl>());
    QCOMPARE(QApplication::topLevelWidgets().size(), 1);
}

void TestUntrustedPages::otherSchemesAreNotHandedOver_data()
{
    QTest::addColumn<QByteArray>("page");
    // Each page tells by its title that the click reached it.
    const QByteArray head = "<html><head><script>addEventListener('click', () => document.title = "
                            "'clicked', true);</script></head>";
    const QByteArray link =
        "<a href='mirrorboard-test://run' style='display:block;width:400px;height:300px'>x</a>";
    QTest::newRow("link clicked") << head + "<body style='margin:0'>" + link + "</body></html>";
    // replace() changes the array in place, so it works on a copy and leaves the shared link as it
    // was.
    QTest::newRow("new-window link clicked") << head + "<body style='margin:0'>" +
                                                    QByteArray(link).replace("<a ", "<a target=_blank ") +
                                                    "</body></html>";
    // The head's listener sits on the window and captures, so it sets the title before this
    // handler on the body starts the navigation.
    QTest::newRow("script navigation") << head + "<body onclick=\"location.href='mirrorboard-test://run'\" "
                                                 "style='margin:0;width:400px;height:300px'>x</body></html>";
}

void TestUntrustedPages::otherSchemesAreNotHandedOver()
{
    QFETCH(QByteArray, page);
    server_->route("/p", Reply::page(page));
    QVERIFY(loadAndWait(server_->url(QStringLiteral("/p"))));
    QVERIFY(waitUntilDrawn(browser_->page()));
    QTest::mouseClick(pageSurface(), Qt::LeftButton, {}, QPoint(100, 100));
    QTRY_COMPARE_WITH_TIMEOUT(browser_->page()->title(), QStringLiteral("clicked"), timeouts::reaction);
    nothingMoreHappens(timeouts::quietAfterPageInput);
    QCOMPARE(handedOver_, QList<QUrl>());
    QCOMPARE(desktop_->opened, QList<QUrl>());
}

// Both routes serve the same content and all clicks hit the same point, so the outcome can differ
// only by which document the guard holds.
void TestUntrustedPages::contextMenuRefusedOnlyOnGuardedDocument()
{
    server_->route("/a", Reply::page(plainPage));
    server_->route("/b", Reply::page(plainPage));
    editions::ContextMenuGuard guard;

    QVERIFY(loadAndWait(server_->url(QStringLiteral("/a"))));
    guard = browser_->document();
    QVERIFY(!contextMenuOpensAt(QPoint(50, 50)));

    QVERIFY(loadAndWait(server_->url(QStringLiteral("/b"))));
    // The guard still holds the first page's document here; the menu may open only because the new
    // load brought another one.
    QCOMPARE_NE(browser_->document(), guard.document());
    QVERIFY(contextMenuOpensAt(QPoint(50, 50)));

    // No reload in between: the document that just opened its menu refuses it as soon as it is
    // assigned to the guard.
    guard = browser_->document();
    QVERIFY(!contextMenuOpensAt(QPoint(50, 50)));
}

void TestUntrustedPages::pagesFloodingTheProgramAreEnded_data()
{
    QTest::addColumn<QByteArray>("news");
    QTest::addColumn<int>("times");
    QTest::addColumn<bool>("ended");

    // Each statement runs 300 times in one row and 20000 times in the next, so the two rows
    // enclose the point at which a page is ended. The i is the loop variable of the page built in
    // the test.
    QTest::newRow("a title animated") << QByteArray("document.title = 't' + i") << 300 << false;
    QTest::newRow("titles in a loop") << QByteArray("document.title = 't' + i") << 20000 << true;
    QTest::newRow("a page that logs") << QByteArray("console.log('m' + i)") << 300 << false;
    QTest::newRow("console messages in a loop") << QByteArray("console.log('m' + i)") << 20000 << true;
}

void TestUntrustedPages::pagesFloodingTheProgramAreEnded()
{
    QFETCH(QByteArray, news);
    QFETCH(int, times);
    QFETCH(bool, ended);

    // With 300 and the title statement, the page sets t0 to t299 and then done. The loop waits for
    // onload, so the flood comes from a document that has already loaded.
    server_->route("/p", Reply::page("<html><body><script>onload = () => { for (let i = 0; i < " +
                                     QByteArray::number(times) + "; ++i) " + news +
                                     "; document.title = 'done'; };</script></body></html>"));
    QVERIFY(loadAndWait(server_->url(QStringLiteral("/p"))));
    QCOMPARE(completions_->takeFirst().value(0).toBool(), true);
    // QUrl gives port -1 where a URL names none. The server's pages carry its port, so -1 shows
    // that the flooding page is no longer there.
    if (ended) {
        // An empty page in its place; the navigation stays as it ended.
        QTRY_COMPARE_WITH_TIMEOUT(browser_->page()->url().port(), -1, timeouts::script);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(browser_->page()->title(), QStringLiteral("done"), timeouts::script);
        nothingMoreHappens();
        QCOMPARE(browser_->page()->url().port(), int(server_->port()));
    }
    // The load's one completion was taken out above, so zero means that neither the flood nor the
    // page's removal reported another.
    QCOMPARE(completions_->size(), 0);
}

QTEST_MAIN(TestUntrustedPages)
#include "tst_untrustedpages.moc"
