// Runs the built updater as a user would, on the test's display, and acts on
// it only through the X server.

#include "config/objectnames.h"
#include "config/settings.h"
#include "tests/support/builtprogram.h"
#include "tests/support/timeouts.h"
#include "tests/support/xtools.h"
#include "tests/widgets/framecentred.h"

#include <QTest>

#include <memory>

namespace {

QStringList addresses()
{
    const Settings s = builtInSettings();
    return {QStringLiteral("http://") + s.redirectHost1 + QStringLiteral("/update.php?v=2.10"),
            QStringLiteral("http://") + s.releaseHost + QStringLiteral("/releases"),
            QStringLiteral("http://") + s.downloadHost + QStringLiteral("/p/tesselvantor/downloads/list")};
}

QString call(const QString &address)
{
    return OpenerStandIn::call(address);
}

} // namespace

class TestUpdateProgram : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void windowAsDesigned();
    void buttonsOpenTheirAddresses_data();
    void buttonsOpenTheirAddresses();
    void failingOpenIsTold();
    void endsWithStatusZero_data();
    void endsWithStatusZero();

private:
    void start(BuiltProgram::Opener opener);
    void act(const QStringList &steps);

    std::unique_ptr<BuiltProgram> update_;
    QString window_;
};

void TestUpdateProgram::cleanup()
{
    update_.reset();
    window_.clear();
}

void TestUpdateProgram::start(BuiltProgram::Opener opener)
{
    update_ = std::make_unique<BuiltProgram>(QStringLiteral(UPDATE_BINARY), "update", opener);
    update_->start();
    window_ = update_->window();
}

void TestUpdateProgram::act(const QStringList &steps)
{
    // A step clicks a control ("click:Command1"), types text ("type:abc"),
    // presses keys by their X names ("key:shift+Tab") or clicks the close box
    // of the title bar ("close box"); any other step fails the test.
    for (const QString &step : steps) {
        const QString argument = step.mid(step.indexOf(QLatin1Char(':')) + 1);
        if (step.startsWith(QLatin1String("click:"))) {
            update_->click(argument);
        } else if (step.startsWith(QLatin1String("type:"))) {
            update_->type(argument);
        } else if (step.startsWith(QLatin1String("key:"))) {
            update_->pressKeys(argument);
        } else if (step == QLatin1String("close box")) {
            // The rightmost button of the title bar.
            const WindowGeometry g = windowGeometry(window_);
            clickOnScreen(QPoint(g.client.right() + g.frame.right() - g.frame.top() / 2,
                                 g.client.top() - g.frame.top() / 2));
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
        }
        if (QTest::currentTestFailed())
            return;
    }
}

void TestUpdateProgram::windowAsDesigned()
{
    start(BuiltProgram::Opener::Succeeds);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window_}),
             QStringLiteral("程序更新"));

    QCOMPARE(windowGeometry(window_).client.size(), QSize(319, 241));
    QCOMPARE(frameOffCentre(window_), QString());

    const QString hints = windowProperty(window_, QStringLiteral("WM_NORMAL_HINTS"));
    QVERIFY2(hints.contains(QLatin1String("minimum size: 319 by 241")), qPrintable(hints));
    QVERIFY2(hints.contains(QLatin1String("maximum size: 319 by 241")), qPrintable(hints));

    // The window asks for neither a minimise nor a maximise button (Motif
    // decoration bits 0x20 and 0x40); resizing and maximising are refused
    // by the window manager as well.
    const QStringList motif = windowProperty(window_, QStringLiteral("_MOTIF_WM_HINTS"))
                                  .section(QLatin1Char('='), 1)
                                  .split(QLatin1Char(','));
    QCOMPARE(motif.size(), 5);
    bool ok = false;
    const uint decorations = motif.at(2).trimmed().toUInt(&ok, 16);
    QVERIFY(ok);
    QCOMPARE(decorations & 0x60u, 0u);
    const QString actions = windowProperty(window_, QStringLiteral("_NET_WM_ALLOWED_ACTIONS"));
    QVERIFY2(actions.contains(QLatin1String("_NET_WM_ACTION_CLOSE")), qPrintable(actions));
    QVERIFY2(!actions.contains(QLatin1String("_NET_WM_ACTION_RESIZE")), qPrintable(actions));
    QVERIFY2(!actions.contains(QLatin1String("_NET_WM_ACTION_MAXIMIZE")), qPrintable(actions));
}

void TestUpdateProgram::buttonsOpenTheirAddresses_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("opened");

    const QStringList a = addresses();

    QTest::newRow("快速更新 clicked") << QStringList{"click:Command1"} << QStringList{call(a[0])};
    QTest::newRow("更新页面一 clicked") << QStringList{"click:Command2"} << QStringList{call(a[1])};
    QTest::newRow("更新页面二 clicked") << QStringList{"click:Command3"} << QStringList{call(a[2])};
    QTest::newRow("快速更新 clicked twice")
        << QStringList{"click:Command1", "click:Command1"} << QStringList{call(a[0]), call(a[0])};
    QTest::newRow("all three") << QStringList{"click:Command3", "click:Command1", "click:Command2"}
                               << QStringList{call(a[2]), call(a[0]), call(a[1])};
    // From the focus on 退出, Shift+Tab reaches 更新页面二 first, then 更新页面一.
    QTest::newRow("Shift+Tab, Space") << QStringList{"key:shift+Tab", "key:space"} << QStringList{call(a[2])};
    QTest::newRow("Shift+Tab, Shift+Tab, Return")
        << QStringList{"key:shift+Tab", "key:shift+Tab", "key:Return"} << QStringList{call(a[1])};
    // Tab from 退出 goes to the notice, never into the hidden box that 快速更新
    // reads: what is typed on the way changes nothing that opens.
    QTest::newRow("typed on the way to 快速更新")
        << QStringList{"key:Tab", "key:ctrl+a", "type:http://127.0.0.1/x", "key:Tab", "key:space"}
        << QStringList{call(a[0])};
}

void TestUpdateProgram::buttonsOpenTheirAddresses()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, opened);

    start(BuiltProgram::Opener::Succeeds);
    if (QTest::currentTestFailed())
        return;
    act(steps);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(update_->openerCalls(), opened, timeouts::program);
    // Nothing more follows, and the window stays.
    nothingMoreHappens(timeouts::quietOfProgram);
    QCOMPARE(update_->openerCalls(), opened);
    QCOMPARE(update_->visibleWindows(), QStringList{window_});
    QCOMPARE(update_->state(), QProcess::Running);
}

// An opener that starts and fails gets the box that no opener at all gets
// (tests/programs/tst_desktop); closed, it leaves the updater as it was.
void TestUpdateProgram::failingOpenIsTold()
{
    start(BuiltProgram::Opener::Fails);
    if (QTest::currentTestFailed())
        return;
    const QRect before = windowGeometry(window_).client;

    for (int press = 1; press <= 2; ++press) {
        update_->click(objectnames::updater::quickUpdate);
        QTRY_COMPARE_WITH_TIMEOUT(update_->openerCalls(), QStringList(press, call(addresses()[0])),
                                  timeouts::program);
        QTRY_COMPARE_WITH_TIMEOUT(update_->visibleWindows().size(), 2, timeouts::program);
        QStringList windows = update_->visibleWindows();
        windows.removeOne(window_);
        QCOMPARE(runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), windows.first()}),
                 QStringLiteral("程序更新"));
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), windows.first(),
                 QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE(update_->visibleWindows(), QStringList{window_});
    }

    QCOMPARE(update_->state(), QProcess::Running);
    QCOMPARE(runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window_}),
             QStringLiteral("程序更新"));
    QCOMPARE(windowGeometry(window_).client, before);

    // Still usable: 退出 ends it as usual.
    update_->click(objectnames::updater::exit);
    update_->verifyEndsWithStatusZero();
}

void TestUpdateProgram::endsWithStatusZero_data()
{
    QTest::addColumn<QString>("step");

    QTest::newRow("退出 clicked") << "click:CommandExit";
    QTest::newRow("Space on 退出, which has the focus") << "key:space";
    QTest::newRow("Return on 退出, which has the focus") << "key:Return";
    QTest::newRow("Alt+F4") << "key:alt+F4";
    QTest::newRow("close box") << "close box";
}

void TestUpdateProgram::endsWithStatusZero()
{
    QFETCH(QString, step);

    start(BuiltProgram::Opener::Succeeds);
    if (QTest::currentTestFailed())
        return;
    act({step});
    if (QTest::currentTestFailed())
        return;
    update_->verifyEndsWithStatusZero();
    QCOMPARE(update_->openerCalls(), QStringList());
}

QTEST_GUILESS_MAIN(TestUpdateProgram)
#include "tst_program.moc"
