#include "tests/support/builtprogram.h"
#include "tests/support/xtools.h"
#include "tests/widgets/framecentred.h"

#include <QTest>

#include <memory>

class TestLiteProgram : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowIsAFixedDialog();
    void frameIsCentred();
    void resizeIsRefused();
    void closingEndsTheProgram();

private:
    std::unique_ptr<BuiltProgram> program_;
};

void TestLiteProgram::init()
{
    program_ = std::make_unique<BuiltProgram>(QStringLiteral(LITE_PROGRAM), "mirrorboard-lite");
    program_->start();
}

void TestLiteProgram::cleanup()
{
    program_.reset();
}

void TestLiteProgram::windowIsAFixedDialog()
{
    const QString window = program_->window();
    QCOMPARE(runTool("xdotool", {"getwindowname", window}), "Vantor");
    QCOMPARE(windowGeometry(window).client.size(), QSize(394, 369));

    const QString hints = windowProperty(window, "WM_NORMAL_HINTS");
    QVERIFY2(hints.contains("minimum size: 394 by 369"), qPrintable(hints));
    QVERIFY2(hints.contains("maximum size: 394 by 369"), qPrintable(hints));

    const QString actions = windowProperty(window, "_NET_WM_ALLOWED_ACTIONS");
    QVERIFY2(actions.contains("_NET_WM_ACTION_MINIMIZE"), qPrintable(actions));
    QVERIFY2(actions.contains("_NET_WM_ACTION_CLOSE"), qPrintable(actions));
    QVERIFY2(!actions.contains("_NET_WM_ACTION_MAXIMIZE"), qPrintable(actions));
    QVERIFY2(!actions.contains("_NET_WM_ACTION_RESIZE"), qPrintable(actions));
}

void TestLiteProgram::frameIsCentred()
{
    QCOMPARE(frameOffCentre(program_->window()), QString());
}

void TestLiteProgram::resizeIsRefused()
{
    const QString window = program_->window();
    runTool("xdotool", {"windowsize", window, "600", "500"});
    // The window manager handles requests in order: once the later move has
    // taken effect, the resize has been dealt with too.
    runTool("xdotool", {"windowmove", "--sync", window, "40", "50"});
    QCOMPARE(windowGeometry(window).client.size(), QSize(394, 369));
}

void TestLiteProgram::closingEndsTheProgram()
{
    // The window manager's Alt+F4 asks the window to close (WM_DELETE_WINDOW).
    program_->closeWithAltF4();
    program_->verifyEndsWithStatusZero();
}

QTEST_GUILESS_MAIN(TestLiteProgram)
#include "tst_program.moc"
