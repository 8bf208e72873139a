#include "config/objectnames.h"

#include "tests/support/builtprogram.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/timeouts.h"
#include "tests/support/xtools.h"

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

    BuiltProgram program(QStringLiteral(MIRRORBOARD_BINARY), "mirrorboard");
    program.start();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(runTool("xdotool", {"getwindowname", program.window()}), QStringLiteral("Vantor"));

    program.click(objectnames::full::fetch1);
    QTRY_COMPARE_WITH_TIMEOUT(host1.requests().size(), 1, timeouts::request);
    QCOMPARE(host1.requests().first().path(), "/redir.php");

    program.click(objectnames::full::close);
    program.verifyEndsWithStatusZero();
}

QTEST_GUILESS_MAIN(TestFullProgram)
#include "tst_program.moc"
