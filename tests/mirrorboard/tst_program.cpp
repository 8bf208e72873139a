#include "tests/support/loopbackserver.h"
#include "tests/support/testhelpers.h"

#include <QProcess>
#include <QTest>

// The built program, configured with the demo hosts, driven through the X server;
// it runs in a network namespace of its own, so the demo ports here are ours.
class TestFullProgram : public QObject
{
    Q_OBJECT
private slots:
    void closeWhileLoadingEndsAtOnce();
};

void TestFullProgram::closeWhileLoadingEndsAtOnce()
{
    LoopbackServer host1(8081);
    if (QTest::currentTestFailed())
        return;
    host1.route("/redir.php", Reply::of(Reply::Kind::NoAnswer));

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(MIRRORBOARD_BINARY), {});
    QVERIFY(program.waitForStarted());
    const QString window = waitForWindowOf(program.processId());
    QVERIFY(!window.isEmpty());
    QCOMPARE(runTool("xdotool", {"getwindowname", window}), QStringLiteral("Vantor"));
    QTest::qWait(2000);

    runTool("xdotool", {"mousemove", "--window", window, "235", "345", "click", "1"});
    QVERIFY(host1.waitForRequests(1));
    QCOMPARE(host1.requests().first().path(), "/redir.php");

    runTool("xdotool", {"mousemove", "--window", window, "400", "26", "click", "1"});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestFullProgram)
#include "tst_program.moc"
