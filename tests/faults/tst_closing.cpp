// Windows closed the moment a flooding page is taken away, while the
// downloads it started are still on their way to its profile: the window
// goes, the next one works, and the engine stays up.

#include "tests/faults/faultrun.h"

#include "tests/support/loopbackserver.h"
#include "tests/support/timeouts.h"

#include <QTest>
#include <QWebEnginePage>

using namespace faults;

namespace {

// The page's flood is stopped on its first burst: the page shown is a blank one then.
void closeAsFloodStops(Run &run)
{
    run.fetchRowPresses();
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(run.browser()->page()->url().port(), -1, timeouts::script);
    run.reopen();
}

QList<Scenario> scenarios()
{
    const QByteArray blobDownload = "const a = document.createElement('a');"
                                    "a.href = URL.createObjectURL(new Blob(['x'.repeat(100000)]));"
                                    "a.download = 'f'; document.body.appendChild(a); a.click();";
    const Reply downloadFlood = Reply::page(fullPage(
        "<p>flood</p>", "<script>onload = () => setInterval(() => { for (let i = 0; i < 200; ++i) { " +
                            blobDownload + " } }, 0);</script>"));
    return {
        {"downloads started without end, the window closed as they are stopped", downloadFlood,
         closeAsFloodStops, true, true},
    };
}

} // namespace

int main(int argc, char *argv[])
{
    return runFaultTable(argc, argv, CLOSING_EDITION, scenarios);
}
