// The memory of a process as the system counts it, against memory this test
// takes and gives back; and the machine's.

#include "platform/freedmemory.h"
#include "platform/memory.h"
#include "tests/support/timeouts.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

Q_DECLARE_METATYPE(platform::Memory)

namespace {

// How shared memory comes to be held.
enum class Sharing {
    Allocated, // given to a file, neither written nor mapped
    Written,   // written to the file, not mapped
    Touched,   // mapped and written through the mapping
};

} // namespace

Q_DECLARE_METATYPE(Sharing)

namespace {

constexpr qint64 mib = qint64(1) << 20;
// Large enough to stand out of what the test itself moves.
constexpr qint64 taken = 64 * mib;

qint64 ofSelf(platform::Memory kind)
{
    return platform::memoryOf(QCoreApplication::applicationPid(), kind);
}

} // namespace

class TestMemory : public QObject
{
    Q_OBJECT
private slots:
    void memoryTakenIsCounted_data();
    void memoryTakenIsCounted();
    void kindsAgree();
    void machineHoldsTheProcess();
    void sharedMemoryHeldIsCounted_data();
    void sharedMemoryHeldIsCounted();
    void limitedProcessIsLimited();
};

void TestMemory::memoryTakenIsCounted_data()
{
    QTest::addColumn<platform::Memory>("kind");
    QTest::newRow("resident") << platform::Memory::Resident;
    QTest::newRow("resident anonymous") << platform::Memory::ResidentAnonymous;
    QTest::newRow("proportional") << platform::Memory::Proportional;
}

void TestMemory::memoryTakenIsCounted()
{
    QFETCH(platform::Memory, kind);
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer's allocator keeps freed memory its own way");
#endif
    const qint64 before = ofSelf(kind);
    QVERIFY2(before > 0, qPrintable(QString::number(before)));
    const qint64 residentBefore = ofSelf(platform::Memory::Resident);
    {
        // Touched, so that it is in the machine's memory; one block, which
        // the allocator hands back to the system as it is freed.
        const std::unique_ptr<char[]> block(new char[taken]);
        std::memset(block.get(), 1, taken);
        const qint64 held = ofSelf(kind);
        QVERIFY2(held - before >= taken - mib,
                 qPrintable(QStringLiteral("%1 MiB more").arg((held - before) / mib)));
    }
    platform::returnFreedMemory();
    const qint64 after = ofSelf(kind);
    QVERIFY2(after - before < taken / 2,
             qPrintable(QStringLiteral("%1 MiB more").arg((after - before) / mib)));
    // The peak keeps it.
    const qint64 peak = ofSelf(platform::Memory::PeakResident);
    QVERIFY2(peak - residentBefore >= taken - mib,
             qPrintable(QStringLiteral("%1 MiB above").arg((peak - residentBefore) / mib)));
}

void TestMemory::kindsAgree()
{
    const qint64 resident = ofSelf(platform::Memory::Resident);
    QVERIFY(ofSelf(platform::Memory::ResidentAnonymous) <= resident);
    QVERIFY(ofSelf(platform::Memory::PeakResident) >= resident);
    QCOMPARE(platform::memoryOf(-1, platform::Memory::Resident), qint64(0));
}

void TestMemory::machineHoldsTheProcess()
{
    const qint64 machine = platform::machineMemory();
    QVERIFY2(machine > 64 * ofSelf(platform::Memory::Resident), qPrintable(QString::number(machine)));
}

void TestMemory::sharedMemoryHeldIsCounted_data()
{
    QTest::addColumn<Sharing>("sharing");
    QTest::addColumn<bool>("resident");
    QTest::newRow("allocated") << Sharing::Allocated << false;
    QTest::newRow("written") << Sharing::Written << false;
    QTest::newRow("touched") << Sharing::Touched << true;
}

void TestMemory::sharedMemoryHeldIsCounted()
{
    QFETCH(Sharing, sharing);
    QFETCH(bool, resident);
    const qint64 heldBefore = ofSelf(platform::Memory::Held);
    const qint64 residentBefore = ofSelf(platform::Memory::Resident);
    const int file = memfd_create("tst_memory", MFD_CLOEXEC);
    QVERIFY(file >= 0);
    void *mapped = MAP_FAILED;
    switch (sharing) {
    case Sharing::Allocated:
        QCOMPARE(posix_fallocate(file, 0, taken), 0);
        break;
    case Sharing::Written: {
        // In pieces: a block of the file's size would stay resident itself
        // where the allocator keeps what is freed (the sanitizer's does).
        const std::vector<char> piece(mib, 1);
        for (qint64 written = 0; written < taken; written += mib)
            QCOMPARE(write(file, piece.data(), piece.size()), ssize_t(piece.size()));
        break;
    }
    case Sharing::Touched:
        QCOMPARE(ftruncate(file, taken), 0);
        mapped = mmap(nullptr, taken, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
        QVERIFY(mapped != MAP_FAILED);
        std::memset(mapped, 1, taken);
        break;
    }
    const qint64 held = ofSelf(platform::Memory::Held) - heldBefore;
    const qint64 residentMore = ofSelf(platform::Memory::Resident) - residentBefore;
    if (mapped != MAP_FAILED)
        munmap(mapped, taken);
    close(file);
    // Counted once, whether resident or not.
    QVERIFY2(held >= taken - mib && held <= taken + 4 * mib,
             qPrintable(QStringLiteral("%1 MiB more held").arg(held / mib)));
    QCOMPARE(residentMore >= taken - mib, resident);
    const qint64 after = ofSelf(platform::Memory::Held) - heldBefore;
    QVERIFY2(after < taken / 2, qPrintable(QStringLiteral("%1 MiB more once closed").arg(after / mib)));
}

void TestMemory::limitedProcessIsLimited()
{
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(child.waitForStarted(timeouts::reaction));
    const qint64 limit = 256 * mib;
    QVERIFY(platform::limitMemoryOf(child.processId(), limit));
    QFile limits(QStringLiteral("/proc/%1/limits").arg(child.processId()));
    QVERIFY(limits.open(QIODevice::ReadOnly));
    QByteArray data;
    for (const QByteArray &line : limits.readAll().split('\n')) {
        if (line.startsWith("Max data size"))
            data = line.simplified();
    }
    child.kill();
    child.waitForFinished(timeouts::reaction);
    QCOMPARE(data, "Max data size " + QByteArray::number(limit) + ' ' + QByteArray::number(limit) + " bytes");
    QVERIFY(!platform::limitMemoryOf(-1, limit));
}

QTEST_GUILESS_MAIN(TestMemory)
#include "tst_memory.moc"
