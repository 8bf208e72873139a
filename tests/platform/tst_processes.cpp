// The processes as the system lists them: parents, descendants, the ended
// ones, command lines and mapped files; and the two ways to end another.

#include "platform/processes.h"
#include "tests/support/timeouts.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace {

// A shell that runs `true` in the background and then becomes a sleep, which
// never collects it: a child that ended, left to its parent.
const QStringList withEndedChild{QStringLiteral("-c"), QStringLiteral("true & exec sleep 60")};

} // namespace

// Children are started with QProcess as real programs. Their sleeps last a minute, longer than the
// checks need, so each test that starts a child also brings about its end and waits for it.
class TestProcesses : public QObject
{
    Q_OBJECT
private slots:
    void selfIsListed();
    void treeHoldsDescendants();
    void endedChildIsNoLongerRunning();
    void mappedFilesHoldLibraries();
    void otherProcessIsEnded_data();
    void otherProcessIsEnded();
};

void TestProcesses::selfIsListed()
{
    const qint64 self = QCoreApplication::applicationPid();
    // An optional, since an id may belong to no process; it has to be verified before anything is
    // read through it.
    const std::optional<platform::Process> found = platform::process(self);
    QVERIFY(found);
    QCOMPARE(found->id, self);
    QVERIFY(!found->ended);
    QVERIFY(platform::isRunning(self));
    QVERIFY(found->parent > 0);
    QCOMPARE(QString::fromLocal8Bit(found->arguments.value(0)), QCoreApplication::arguments().value(0));
    QVERIFY(!found->firstOfNamespace);

    // The whole list must agree with the single lookup: this process is in it, and so is the
    // parent that the lookup named.
    QList<qint64> listed;
    for (const platform::Process &each : platform::processes())
        listed << each.id;
    QVERIFY(listed.contains(self));
    QVERIFY(listed.contains(found->parent));
    // No process has the id -1; both questions are answered with "none" and "no" rather than with
    // an error.
    QVERIFY(!platform::process(-1));
    QVERIFY(!platform::isRunning(-1));
}

void TestProcesses::treeHoldsDescendants()
{
    QProcess shell;
    // The shell prints the sleep's id ($!) and then waits. Without the wait it would exit, and the
    // sleep would lose it as its parent.
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 60 & echo $!; wait")});
    QVERIFY(shell.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(shell.canReadLine(), timeouts::reaction);
    const qint64 sleeper = shell.readLine().trimmed().toLongLong();

    // The tree begins with the process asked for and goes deeper than its children: the sleep is a
    // child of the shell, which is a child of this test.
    const QList<qint64> tree = platform::processTree(QCoreApplication::applicationPid());
    QCOMPARE(tree.first(), QCoreApplication::applicationPid());
    QVERIFY(tree.contains(shell.processId()));
    QVERIFY(tree.contains(sleeper));
    QCOMPARE(platform::processTree(shell.processId()), (QList<qint64>{shell.processId(), sleeper}));
    QCOMPARE(platform::process(sleeper)->arguments, (QList<QByteArray>{"sleep", "60"}));

    // Only the sleep is ended; the shell's wait then returns and the shell finishes by itself.
    platform::endAtOnce(sleeper);
    QVERIFY(shell.waitForFinished(timeouts::reaction));
}

void TestProcesses::endedChildIsNoLongerRunning()
{
    QProcess parent;
    parent.start(QStringLiteral("sh"), withEndedChild);
    QVERIFY(parent.waitForStarted());
    // Two entries are the parent and its background child. An ended child that was never collected
    // still counts, so the size stays at 2 after `true` is done.
    QTRY_COMPARE_WITH_TIMEOUT(platform::processTree(parent.processId()).size(), 2, timeouts::reaction);
    const qint64 child = platform::processTree(parent.processId()).last();
    // The child may be listed while it still runs, so its end is waited for separately.
    QTRY_VERIFY_WITH_TIMEOUT(!platform::isRunning(child), timeouts::reaction);
    // isRunning() says no, yet process() still finds an entry, marked as ended, because the parent
    // has not collected it.
    QVERIFY(platform::process(child)->ended);
    QVERIFY(platform::isRunning(parent.processId()));
    parent.kill();
    QVERIFY(parent.waitForFinished(timeouts::reaction));
}

void TestProcesses::mappedFilesHoldLibraries()
{
    const QStringList files = platform::mappedFiles(QCoreApplication::applicationPid());
    QVERIFY2(std::any_of(files.cbegin(), files.cend(),
                         [](const QString &file) { return file.contains(QLatin1String("libQt6Core.so")); }),
             qPrintable(files.join(QLatin1Char(' '))));
    // A library is usually mapped in several pieces, each a mapping of the same file; the list
    // names the file once.
    QCOMPARE(files.count(files.first()), 1);
    QVERIFY(platform::mappedFiles(-1).isEmpty());
}

void TestProcesses::otherProcessIsEnded_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("endsWhenAsked");
    QTest::newRow("ends when asked") << QStringLiteral("sleep") << QStringList{QStringLiteral("60")} << true;
    // The sleep keeps the shell's TERM ignored; the line says it is.
    QTest::newRow("ignores being asked")
        << QStringLiteral("sh")
        << QStringList{QStringLiteral("-c"), QStringLiteral("trap '' TERM; echo; exec sleep 60")} << false;
}

void TestProcesses::otherProcessIsEnded()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(bool, endsWhenAsked);
    QProcess other;
    other.start(program, arguments);
    QVERIFY(other.waitForStarted());
    // The line comes after the trap is set. Asked any earlier, the shell would still end on
    // SIGTERM and the row would prove nothing.
    if (!endsWhenAsked)
        QTRY_VERIFY_WITH_TIMEOUT(other.canReadLine(), timeouts::reaction);
    const qint64 id = other.processId();

    QVERIFY(platform::askToEnd(id));
    if (endsWhenAsked) {
        // Waiting also collects the child. Until then its id would still exist and could still be
        // sent a signal, so the second askToEnd() below depends on this.
        QVERIFY(other.waitForFinished(timeouts::reaction));
        // QProcess reports an end by a signal as a crash, with the signal's number as the exit
        // code.
        QCOMPARE(other.exitStatus(), QProcess::CrashExit);
        QCOMPARE(other.exitCode(), SIGTERM);
        // Gone, it can be asked no more.
        QVERIFY(!platform::askToEnd(id));
        return;
    }
    // That nothing ends cannot be polled for, so a quiet time passes before the state is read.
    nothingMoreHappens(timeouts::quietOfProgram);
    QCOMPARE(other.state(), QProcess::Running);
    // SIGKILL cannot be ignored, so this ends the process that has just outlived SIGTERM.
    QVERIFY(platform::endAtOnce(id));
    QVERIFY(other.waitForFinished(timeouts::reaction));
    QCOMPARE(other.exitStatus(), QProcess::CrashExit);
    QCOMPARE(other.exitCode(), SIGKILL);
}

QTEST_GUILESS_MAIN(TestProcesses)
#include "tst_processes.moc"
