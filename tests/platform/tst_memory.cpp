// The memory of a process as the system counts it, against memory this test
// takes and gives back; and the machine's.

#include "platform/freedmemory.h"
#include "platform/memory.h"
#include "tests/support/timeouts.h"

#include <QCoreApplication>
#include <QTest>

#include <cstring>
#include <memory>

Q_DECLARE_METATYPE(platform::Memory)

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

QTEST_GUILESS_MAIN(TestMemory)
#include "tst_memory.moc"
