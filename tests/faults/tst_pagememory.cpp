// What a page holds is bounded whatever way it takes memory: its renderer's
// heap, its workers, shared memory, and what the engine keeps for it in the
// main process (Blobs, IndexedDB, frames). Each row's page is
// followed by a press on another channel whose page is shown within the
// limit, and a close within a second; the main process is measured beside a
// normal fetch of a page that stores a little in the same ways.

#include "tests/faults/faultrun.h"

#include "browser/memoryguard.h"
#include "platform/memory.h"
#include "platform/processes.h"

#include "tests/support/loopbackserver.h"
#include "tests/support/timeouts.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

using namespace faults;

namespace {

// What the program's processes hold together, in KiB: the main process, its
// renderers and the engine's others, shared memory they have open included.
qint64 programHeldKiB()
{
    qint64 bytes = 0;
    for (const qint64 id : platform::processTree(QCoreApplication::applicationPid()))
        bytes += platform::memoryOf(id, platform::Memory::Held);
    return bytes / 1024;
}

// How much more than before the program's processes may hold while a page
// takes memory: the renderer up to its limit, and half as much again for what
// it may take between two readings of the guard; the main process what a
// flood may grow it by.
constexpr qint64 programGrowthKiB = (memoryLimit + memoryLimit / 2) / 1024 + floodGrowthKiB;

// The most the program's processes hold together while it runs, read as
// often as the memory guard reads it.
class HeldPeak
{
public:
    HeldPeak() : before_(programHeldKiB()), peak_(before_)
    {
        timer_.setInterval(browser::MemoryGuard::interval);
        QObject::connect(&timer_, &QTimer::timeout, &timer_,
                         [this] { peak_ = qMax(peak_, programHeldKiB()); });
        timer_.start();
    }
    qint64 before() const { return before_; }
    qint64 peak() const { return peak_; }

private:
    qint64 before_;
    qint64 peak_;
    QTimer timer_;
};

void verifyHeldPeak(const HeldPeak &held)
{
    qInfo("the program's processes held %lld KiB before the page, at most %lld KiB with it", held.before(),
          held.peak());
    QCOMPARE_LT(held.peak(), held.before() + programGrowthKiB);
}

// The normal fetch stores some in each of the ways the rows store without
// end: the engine's code and its shared caches for them are then in memory
// before it is measured.
void storeSomeNormally(Run &run)
{
    run.host1.route(
        "/redir.php",
        Reply::page("<p>latest addresses</p><script>"
                    "const kept = new Blob([new Uint8Array(1 << 20)]);"
                    "indexedDB.open('db', 1).onupgradeneeded = e => { const db = e.target.result;"
                    " db.createObjectStore('s'); e.target.transaction.oncomplete = () => {"
                    " for (let i = 0; i < 4; ++i) db.transaction('s', 'readwrite').objectStore('s')"
                    ".put(new Uint8Array(1 << 20).fill(i), i); }; };"
                    "caches.open('c').then(c => { for (let i = 0; i < 4; ++i)"
                    " c.put('/k' + i, new Response(new Uint8Array(1 << 20).fill(i))); });"
                    "</script>"));
}

// The page takes memory once loaded, until it is taken away for an empty
// page; what the fetch came to stays.
void takenAwayForWhatItHolds(Run &run)
{
    const HeldPeak held;
    run.fetchRowPresses([&run] {
        QTRY_COMPARE_WITH_TIMEOUT(run.browser()->page()->url().port(), -1, timeouts::memoryTaken);
        QCOMPARE(run.edition.status(), run.edition.texts.complete);
    });
    verifyHeldPeak(held);
}

// The page goes on as long as a flood runs, holding no more than a page.
void holdsNoMoreThanAPage(Run &run)
{
    const HeldPeak held;
    run.fetchRowPresses();
    if (QTest::currentTestFailed())
        return;
    QTest::qWait(floodLasts);
    QCOMPARE(run.browser()->page()->url().port(), int(run.host2.port()));
    verifyHeldPeak(held);
}

QList<Scenario> scenarios()
{
    const auto onLoad = [](const QByteArray &script) {
        return Reply::page(fullPage("<p>store</p>", "<script>onload = () => { " + script + " };</script>"));
    };
    const QByteArray poll = "setInterval(() => fetch(location.origin + '/frame'), 10);";
    const QByteArray workers = "for (let i = 0; i < 600; ++i) new Worker(URL.createObjectURL(new Blob(["
                               "'const kept = new Uint8Array(40 << 20).fill(1);"
                               " setInterval(() => ++kept[0], 1000);'])));";
    const QByteArray blobs =
        "const kept = []; setInterval(() => kept.push(new Blob([new Uint8Array(64 << 20)])), 0);";
    // Four at a time, each put as soon as the one before it is stored.
    const QByteArray records =
        "indexedDB.open('db', 1).onupgradeneeded = e => { const db = e.target.result;"
        " db.createObjectStore('s'); e.target.transaction.oncomplete = () => { let i = 0;"
        " const put = () => { const t = db.transaction('s', 'readwrite');"
        " t.objectStore('s').put(new Uint8Array(4 << 20).fill(i), i++); t.oncomplete = put; };"
        " for (let k = 0; k < 4; ++k) put(); }; };";
    // Twice what takes the main process past its growth limit.
    const QByteArray frames = "for (let i = 0; i < 2000; ++i) { const f = document.createElement('iframe');"
                              " f.srcdoc = '<p>' + i + '</p>'; document.body.appendChild(f); }";
    return {
        {"fetch() every 10 ms", onLoad(poll), {holdsNoMoreThanAPage, storeSomeNormally}, true, true},
        {"fetch() every 10 ms from a worker",
         onLoad("new Worker(URL.createObjectURL(new Blob([\"" + poll + "\"])));"),
         {holdsNoMoreThanAPage, storeSomeNormally},
         true,
         true},
        {"600 workers of 40 MB", onLoad(workers), {takenAwayForWhatItHolds, storeSomeNormally}, true, true},
        {"Blobs of 64 MB in a loop", onLoad(blobs), {takenAwayForWhatItHolds, storeSomeNormally}, true, true},
        {"IndexedDB records in a loop",
         onLoad(records),
         {takenAwayForWhatItHolds, storeSomeNormally},
         true,
         true},
        {"2000 iframes", onLoad(frames), {takenAwayForWhatItHolds, storeSomeNormally}, true, true},
    };
}

} // namespace

int main(int argc, char *argv[])
{
    return runFaultTable(argc, argv, PAGEMEMORY_EDITION, scenarios);
}
