#include "tests/support/testhelpers.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// Runs an X tool to its end and returns what it printed.
QSize clientSize(const QString &window)
{
    const QString info = runTool("xwininfo", {"-id", window});
    const QRegularExpression width(QStringLiteral(R"(Width: (\d+))"));
    const QRegularExpression height(QStringLiteral(R"(Height: (\d+))"));
    return QSize(width.match(info).captured(1).toInt(), height.match(info).captured(1).toInt());
}

} // namespace

class TestLiteProgram : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowIsAFixedDialog();
    void resizeIsRefused();
    void closingEndsTheProgram();

private:
    QProcess program;
    QString window;
};

void TestLiteProgram::init()
{
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(LITE_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    window = runTool("xdotool",
                     {"search", "--sync", "--onlyvisible", "--pid", QString::number(program.processId())})
                 .section(QLatin1Char('\n'), 0, 0);
    QVERIFY(!window.isEmpty());
}

void TestLiteProgram::cleanup()
{
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished();
    }
}

void TestLiteProgram::windowIsAFixedDialog()
{
    QCOMPARE(runTool("xdotool", {"getwindowname", window}).trimmed(), "Vantor");
    QCOMPARE(clientSize(window), QSize(394, 369));

    const QString hints = runTool("xprop", {"-id", window, "WM_NORMAL_HINTS"});
    QVERIFY2(hints.contains("minimum size: 394 by 369"), qPrintable(hints));
    QVERIFY2(hints.contains("maximum size: 394 by 369"), qPrintable(hints));

    const QString actions = runTool("xprop", {"-id", window, "_NET_WM_ALLOWED_ACTIONS"});
    QVERIFY2(actions.contains("_NET_WM_ACTION_MINIMIZE"), qPrintable(actions));
    QVERIFY2(actions.contains("_NET_WM_ACTION_CLOSE"), qPrintable(actions));
    QVERIFY2(!actions.contains("_NET_WM_ACTION_MAXIMIZE"), qPrintable(actions));
    QVERIFY2(!actions.contains("_NET_WM_ACTION_RESIZE"), qPrintable(actions));
}

void TestLiteProgram::resizeIsRefused()
{
    runTool("xdotool", {"windowsize", window, "600", "500"});
    // The window manager handles requests in order: once the later move has
    // taken effect, the resize has been dealt with too.
    runTool("xdotool", {"windowmove", "--sync", window, "40", "50"});
    QCOMPARE(clientSize(window), QSize(394, 369));
}

void TestLiteProgram::closingEndsTheProgram()
{
    // The window manager's Alt+F4 asks the window to close (WM_DELETE_WINDOW).
    runTool("xdotool", {"windowactivate", "--sync", window, "key", "alt+F4"});
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestLiteProgram)
#include "tst_program.moc"
