/*
 * Sets app::SingleInstance against real processes: the INSTANCE_HOLDER helper plays the first copy
 * and reports on standard output, while the test process itself constructs the later one. Helper
 * and test meet through the name in `program` and the runtime directory set up in initTestCase().
 * startFirst() waits for the helper's opening line, so a later copy is constructed only once the
 * first has reported its state. Because most tests reuse the same name, a holder has to be gone
 * before the next test starts.
 */
#include "app/singleinstance.h"
#include "tests/support/timeouts.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Passed to the helper as well as to the copies made here, since both sides must use one name to
// compete. The expected warning in laterCopyEndsHungFirst() spells it out again with its dots
// escaped.
const QString program = QStringLiteral("net.lumora.test");

} // namespace

// One running copy per program: a later one finds the first and hands over;
// one that finds the first hung takes its place.
class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void laterCopyFindsFirst();
    void laterCopyEndsHungFirst_data();
    void laterCopyEndsHungFirst();
    void otherProgramsRunBeside();
    void lockOfAnEndedCopyIsNoCopy_data();
    void lockOfAnEndedCopyIsNoCopy();

private:
    // A copy in a process of its own (instanceholder.cpp), once it holds the
    // place and does `how`; fails the test otherwise.
    void startFirst(QProcess &first, const QString &how, const QByteArray &said);

    QTemporaryDir runtime_;
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(runtime_.isValid());
    // Helpers started later inherit the variable, so they and this process see the same runtime
    // directory.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    // The XDG specification wants a runtime directory that its owner alone can access, mode 0700.
    QFile::setPermissions(runtime_.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestSingleInstance::startFirst(QProcess &first, const QString &how, const QByteArray &said)
{
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QStringLiteral(INSTANCE_HOLDER), {program, how});
    QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));
    // Waits for a whole line, so the readLine() below cannot return half of one.
    QTRY_VERIFY_WITH_TIMEOUT(first.canReadLine(), timeouts::program);
    QCOMPARE(first.readLine(), said + '\n');
}

void TestSingleInstance::laterCopyFindsFirst()
{
    QProcess first;
    startFirst(first, QStringLiteral("answers"), "holds");
    // A failed check inside startFirst() returns only from startFirst(), so the caller has to ask
    // before going on.
    if (QTest::currentTestFailed())
        return;

    const app::SingleInstance later(program);
    QVERIFY(later.runsElsewhere());
    // The first was minimised, and comes back.
    QTRY_VERIFY_WITH_TIMEOUT(first.canReadLine(), timeouts::reaction);
    QCOMPARE(first.readLine(), QByteArray("raised\n"));
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    QVERIFY(first.waitForFinished());
}

void TestSingleInstance::laterCopyEndsHungFirst_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("endedBy");
    // `endedBy` is the signal the first copy must die of: SIGTERM where it suffices, SIGKILL where
    // the holder ignores that.
    QTest::newRow("hangs") << QStringLiteral("hangs") << SIGTERM;
    QTest::newRow("hangs and ignores being asked to end") << QStringLiteral("hangs, deaf") << SIGKILL;
}

void TestSingleInstance::laterCopyEndsHungFirst()
{
    QFETCH(QString, how);
    QFETCH(int, endedBy);
    QProcess first;
    startFirst(first, how, "hangs");
    if (QTest::currentTestFailed())
        return;

    // Has to be registered before `later` is constructed, and fails the test if the warning never
    // comes. The process id ties the message to this very holder.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("net\\.lumora\\.test-.* runs already, in process %1, "
                                                        "but does not answer; it is ended and this copy "
                                                        "takes its place")
                                             .arg(first.processId())));
    const app::SingleInstance later(program);
    QVERIFY(!later.runsElsewhere());
    QVERIFY(first.waitForFinished(timeouts::reaction));
    // On Unix, QProcess reports death by a signal as CrashExit with the signal's number as exit
    // code, so the "hangs" row expects 15 and the deaf one 9.
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);
    QCOMPARE(first.exitCode(), endedBy);

    // The place is this copy's now: the next one finds it.
    QProcess next;
    next.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    next.start(QStringLiteral(INSTANCE_HOLDER), {program, QStringLiteral("answers")});
    // Polling keeps this process's event loop running while `next` starts, where waitForFinished()
    // would block it.
    QTRY_COMPARE_WITH_TIMEOUT(next.state(), QProcess::NotRunning, timeouts::program);
    QCOMPARE(next.readAll(), QByteArray("elsewhere\n"));
}

void TestSingleInstance::otherProgramsRunBeside()
{
    // Both objects live at once, and the second name begins with the first, so matching by prefix
    // would show up here.
    const app::SingleInstance full(QStringLiteral("net.lumora.mirrorboard"));
    const app::SingleInstance lite(QStringLiteral("net.lumora.mirrorboard.lite"));
    QVERIFY(!full.runsElsewhere());
    QVERIFY(!lite.runsElsewhere());
}

void TestSingleInstance::lockOfAnEndedCopyIsNoCopy_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("ended in order") << false;
    QTest::newRow("killed") << true;
}

void TestSingleInstance::lockOfAnEndedCopyIsNoCopy()
{
    QFETCH(bool, killed);
    if (killed) {
        // Its lock file stays, naming a process that is gone.
        QProcess ended;
        startFirst(ended, QStringLiteral("answers"), "holds");
        if (QTest::currentTestFailed())
            return;
        // SIGKILL leaves the holder no chance to clean up, unlike the destructor in the other
        // branch, which runs at the closing brace before `next` is made.
        ended.kill();
        QVERIFY(ended.waitForFinished());
    } else {
        const app::SingleInstance ended(program);
        QVERIFY(!ended.runsElsewhere());
    }
    const app::SingleInstance next(program);
    QVERIFY(!next.runsElsewhere());
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
