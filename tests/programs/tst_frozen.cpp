// The built programs when their main thread hangs, as one once did in a wait
// that never ended: a signal still ends them, the next start finds no trace
// in its way, and a second start beside a hung copy takes its place. Each
// copy hangs on purpose through the test hook of app/signalend.cpp.

#include "app/signalend.h"
#include "tests/programs/builtprograms.h"
#include "tests/support/builtprogram.h"
#include "tests/support/processtree.h"
#include "tests/support/timeouts.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <memory>

namespace {

// A hung copy that is asked to end is gone once the signal end's own limit
// on an end in order has passed, and the system has taken it down.
const int hungCopyEnds = int(app::SignalEnd::orderlyEndLimit.count()) + timeouts::reaction;

} // namespace

class TestFrozen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void signalEndsHungCopy_data();
    void signalEndsHungCopy();
    void secondStartTakesHungCopysPlace_data();
    void secondStartTakesHungCopysPlace();

private:
    // A copy of `program` that shows its window, one that can be made to
    // hang if `hangs`; fails the test otherwise.
    std::unique_ptr<BuiltProgram> start(const Program &program, bool hangs = false);
    // A copy of `program` whose main thread hangs once it shows its window,
    // or null once the test failed.
    std::unique_ptr<BuiltProgram> startHung(const Program &program);
    void hangMainThread();
    QStringList engineHomes() const { return ::engineHomes(tmp_->path()); }
    QString hangFile() const { return tmp_->filePath(QStringLiteral("hang")); }

    std::unique_ptr<QTemporaryDir> tmp_;
};

void TestFrozen::init()
{
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
}

void TestFrozen::cleanup()
{
    tmp_.reset();
}

std::unique_ptr<BuiltProgram> TestFrozen::start(const Program &program, bool hangs)
{
    auto built = std::make_unique<BuiltProgram>(program.binary, program.window);
    built->setEnvironment(QStringLiteral("TMPDIR"), tmp_->path());
    if (hangs)
        built->setEnvironment(QStringLiteral("MIRRORBOARD_TEST_HANG"), hangFile());
    built->start();
    return built;
}

std::unique_ptr<BuiltProgram> TestFrozen::startHung(const Program &program)
{
    std::unique_ptr<BuiltProgram> built = start(program, true);
    if (!QTest::currentTestFailed())
        hangMainThread();
    return QTest::currentTestFailed() ? nullptr : std::move(built);
}

void TestFrozen::hangMainThread()
{
    QFile hang(hangFile());
    QVERIFY(hang.open(QIODevice::WriteOnly));
    hang.close();
    // Removed by the main thread right before it hangs.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(hangFile()), timeouts::reaction);
}

void TestFrozen::signalEndsHungCopy_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<int>("signal");
    for (const Program &program : {full, lite, updater}) {
        QTest::addRow("%s, SIGTERM", qPrintable(program.window)) << program << SIGTERM;
        QTest::addRow("%s, SIGINT", qPrintable(program.window)) << program << SIGINT;
        QTest::addRow("%s, SIGHUP", qPrintable(program.window)) << program << SIGHUP;
    }
}

void TestFrozen::signalEndsHungCopy()
{
    QFETCH(Program, program);
    QFETCH(int, signal);

    const std::unique_ptr<BuiltProgram> hung = startHung(program);
    if (!hung)
        return;
    const qint64 id = hung->process().processId();
    const QList<qint64> tree = processTree(id);
    const QStringList homes = engineHomes();
    QCOMPARE(homes.size(), program.hasEngine ? 1 : 0);

    ::kill(pid_t(id), signal);
    QTRY_COMPARE_WITH_TIMEOUT(hung->state(), QProcess::NotRunning, hungCopyEnds);
    // Dead of the signal, as when it ends in order.
    QCOMPARE(hung->process().exitStatus(), QProcess::CrashExit);
    QCOMPARE(hung->process().exitCode(), signal);
    QTRY_COMPARE_WITH_TIMEOUT(runningOf(tree), QList<qint64>(), timeouts::reaction);
    // Its home stays, for the next start to remove.
    QCOMPARE(engineHomes(), homes);

    const std::unique_ptr<BuiltProgram> next = start(program);
    if (QTest::currentTestFailed())
        return;
    const QStringList nextHomes = engineHomes();
    QCOMPARE(nextHomes.size(), program.hasEngine ? 1 : 0);
    for (const QString &home : homes)
        QVERIFY2(!nextHomes.contains(home), qPrintable(home));
}

void TestFrozen::secondStartTakesHungCopysPlace_data()
{
    QTest::addColumn<Program>("program");
    QTest::newRow("full edition") << full;
    QTest::newRow("lite edition") << lite;
    QTest::newRow("updater") << updater;
}

void TestFrozen::secondStartTakesHungCopysPlace()
{
    QFETCH(Program, program);

    const std::unique_ptr<BuiltProgram> hung = startHung(program);
    if (!hung)
        return;
    const qint64 hungId = hung->process().processId();
    const QList<qint64> hungTree = processTree(hungId);

    BuiltProgram second(program.binary, program.window);
    second.setEnvironment(QStringLiteral("TMPDIR"), tmp_->path());
    const QString errors = tmp_->filePath(QStringLiteral("stderr"));
    second.setErrorFile(errors);
    // Its own window, shown within a program's time-out.
    second.start();
    if (QTest::currentTestFailed())
        return;

    // The hung copy was ended, and said so.
    QTRY_COMPARE_WITH_TIMEOUT(hung->state(), QProcess::NotRunning, timeouts::reaction);
    QCOMPARE(hung->process().exitStatus(), QProcess::CrashExit);
    QCOMPARE(hung->process().exitCode(), SIGTERM);
    QTRY_COMPARE_WITH_TIMEOUT(runningOf(hungTree), QList<qint64>(), timeouts::reaction);
    QFile file(errors);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString printed = QString::fromLocal8Bit(file.readAll());
    QVERIFY2(printed.contains(QStringLiteral("runs already, in process %1, but does not answer; it is ended "
                                             "and this copy takes its place")
                                  .arg(hungId)),
             qPrintable(printed));

    // The place is the second's now: a third start brings it to the front and ends.
    QProcess third;
    third.setProcessEnvironment(second.process().processEnvironment());
    third.setProcessChannelMode(QProcess::ForwardedChannels);
    third.start(program.binary, {});
    QVERIFY(third.waitForFinished(timeouts::program));
    QCOMPARE(third.exitStatus(), QProcess::NormalExit);
    QCOMPARE(third.exitCode(), 0);
    QCOMPARE(second.state(), QProcess::Running);
    QCOMPARE(second.visibleWindows(), QStringList{second.window()});
}

QTEST_GUILESS_MAIN(TestFrozen)
#include "tst_frozen.moc"
