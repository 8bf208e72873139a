#include "tests/faults/faultrun.h"

#include "tests/support/loopbackserver.h"
#include "tests/support/timeouts.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWebEnginePage>

using namespace faults;

namespace {

// Pages that each leave something behind for the fetch after them, met one
// after another in one window, as a user pressing on meets them.
QList<Reply> hostilePages()
{
    const QByteArray blobDownload = "const a = document.createElement('a');"
                                    "a.href = URL.createObjectURL(new Blob(['x'.repeat(100000)]));"
                                    "a.download = 'f'; document.body.appendChild(a); a.click();";
    return {
        Reply::page(
            "<title>registering</title><script>navigator.serviceWorker.register('/sw.js', {scope: '/'})"
            "</script>"),
        Reply::page("<script>document.cookie = 'jc=1'; localStorage.setItem('ls', '1');"
                    "window.name = 'wn';</script><p>state</p>"),
        Reply::page(fullPage("<p>busy</p>", "<script>onload = () => setTimeout(() => { while (true) {} });"
                                            "</script>")),
        Reply::page(fullPage("<p>bomb</p>", "<script>onload = () => { const kept = [];"
                                            " setInterval(() => kept.push(new ArrayBuffer(256 << 20)), 0); };"
                                            "</script>")),
        Reply::page(fullPage("<p>flood</p>", "<script>onload = () => setInterval(() => {"
                                             " for (let i = 0; i < 200; ++i) { " +
                                                 blobDownload + " } }, 0);</script>")),
        Reply::page("<script>setInterval(() => location.reload(), 0);</script>"),
    };
}

// Each page on the second channel, then at once a press on the first, whose
// page is shown within the limit with one request.
void eachThenAnotherChannel(Run &run)
{
    run.leaveSecondChannelUncounted();
    for (const Reply &page : hostilePages()) {
        run.host2.route("/redir.php", page);
        run.pressSecond();
        run.verifyOutcome();
        if (QTest::currentTestFailed())
            return;
        // As long as a user reads it: what the page does meanwhile it does unhindered.
        QTest::qWait(userLooks);
        const qsizetype before = run.host1.requestsFor("/redir.php").size();
        QElapsedTimer sincePress;
        sincePress.start();
        QTest::mouseClick(run.edition.fetchControls[0], Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(run.host1.requestsFor("/redir.php").size(), before + 1, timeouts::request);
        QTRY_COMPARE_WITH_TIMEOUT(run.edition.status(), run.edition.texts.complete, timeouts::load);
        QTRY_COMPARE_WITH_TIMEOUT(run.browser()->isBusy(), false, timeouts::load);
        QCOMPARE_LT(sincePress.elapsed(), std::chrono::milliseconds(limit + 1s).count());
        QCOMPARE(run.browser()->page()->url().port(), int(run.host1.port()));
    }
}

QList<Scenario> scenarios()
{
    return {
        {"hostile pages one after another, each followed by another channel", Reply::page("<p>first</p>"),
         eachThenAnotherChannel, true, false},
    };
}

} // namespace

int main(int argc, char *argv[])
{
    return runFaultTable(argc, argv, CHAIN_EDITION, scenarios);
}
