// Memory freed in small pieces, scattered among what lives on, goes back to
// the system once a watched object has gone, and not before.

#include "browser/freedmemoryreturn.h"
#include "platform/memory.h"
#include "tests/support/timeouts.h"

#include <QCoreApplication>
#include <QTest>

#include <cstdlib>
#include <vector>

namespace {

// The process's anonymous resident memory, in MiB.
double anonymousMiB()
{
    return double(
               platform::memoryOf(QCoreApplication::applicationPid(), platform::Memory::ResidentAnonymous)) /
           (1024.0 * 1024.0);
}

// 40 MB in pieces of a kilobyte, all freed but one in 64, which keep the
// heap from shrinking by itself.
class ScatteredFree
{
public:
    ScatteredFree()
    {
        std::vector<char *> pieces(40000);
        for (char *&piece : pieces) {
            piece = static_cast<char *>(std::malloc(1000));
            piece[0] = 1;
            piece[999] = 1;
        }
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i % 64 == 0)
                kept_.push_back(pieces[i]);
            else
                std::free(pieces[i]);
        }
    }
    ~ScatteredFree()
    {
        for (char *piece : kept_)
            std::free(piece);
    }
    ScatteredFree(const ScatteredFree &) = delete;
    ScatteredFree &operator=(const ScatteredFree &) = delete;

private:
    std::vector<char *> kept_;
};

} // namespace

class TestFreedMemoryReturn : public QObject
{
    Q_OBJECT

private slots:
    void freedMemoryGoesBackOnceWatchedObjectHasGone_data();
    void freedMemoryGoesBackOnceWatchedObjectHasGone();
};

void TestFreedMemoryReturn::freedMemoryGoesBackOnceWatchedObjectHasGone_data()
{
    QTest::addColumn<bool>("watchedGoes");
    QTest::newRow("the watched object goes") << true;
    QTest::newRow("the watched object stays") << false;
}

void TestFreedMemoryReturn::freedMemoryGoesBackOnceWatchedObjectHasGone()
{
    QFETCH(bool, watchedGoes);
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer's allocator keeps freed memory its own way");
#endif
    browser::FreedMemoryReturn freedMemory;
    auto *watched = new QObject;
    freedMemory.watch(watched);
    const double before = anonymousMiB();
    const ScatteredFree scattered;
    const double held = anonymousMiB();
    QVERIFY2(held - before > 30, qPrintable(QStringLiteral("%1 MiB held").arg(held - before)));

    if (watchedGoes) {
        delete watched;
        // More than nine tenths of what was freed goes back.
        QTRY_VERIFY2(
            held - anonymousMiB() > 30,
            qPrintable(
                QStringLiteral("%1 MiB of %2 given back").arg(held - anonymousMiB()).arg(held - before)));
        return;
    }
    nothingMoreHappens(2 * browser::FreedMemoryReturn::delayMs);
    QVERIFY2(held - anonymousMiB() < 5,
             qPrintable(QStringLiteral("%1 MiB given back").arg(held - anonymousMiB())));
    delete watched;
}

QTEST_GUILESS_MAIN(TestFreedMemoryReturn)
#include "tst_freedmemoryreturn.moc"
