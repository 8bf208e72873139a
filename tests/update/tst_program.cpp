// Runs the built updater as a user would, on the test's display, and acts on
// it only through the X server.

#include "config/settings.h"
#include "tests/support/testhelpers.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const int startTimeout = 20000;

QStringList addresses()
{
    const Settings s = builtInSettings();
    return {QStringLiteral("http://") + s.redirectHost1 + QStringLiteral("/update.php?v=2.10"),
            QStringLiteral("http://") + s.releaseHost + QStringLiteral("/releases"),
            QStringLiteral("http://") + s.downloadHost + QStringLiteral("/p/tesselvantor/downloads/list")};
}

// The centres of the buttons in the window's client area.
const QHash<QString, QPoint> buttons = {{QStringLiteral("Command1"), {62, 159}},
                                        {QStringLiteral("Command2"), {158, 159}},
                                        {QStringLiteral("Command3"), {254, 159}},
                                        {QStringLiteral("CommandExit"), {268, 213}}};

struct Geometry
{
    QRect client;
    int frameRight = 0;
    int frameTop = 0;
};

} // namespace

class TestUpdateProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowAsDesigned();
    void buttonsOpenTheirAddresses_data();
    void buttonsOpenTheirAddresses();
    void failingOpenChangesNothing_data();
    void failingOpenChangesNothing();
    void endsWithStatusZero_data();
    void endsWithStatusZero();

private:
    enum class Handler { Records, Fails, None };

    void start(Handler handler);
    void act(const QStringList &steps);
    void click(const QString &button);
    QStringList handlerCalls() const;
    Geometry geometry() const;
    QStringList visibleWindows() const;

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> update_;
    QString window_;
};

void TestUpdateProgram::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestUpdateProgram::cleanup()
{
    if (update_ && update_->state() != QProcess::NotRunning) {
        update_->kill();
        update_->waitForFinished();
    }
    update_.reset();
    dir_.reset();
    window_.clear();
}

void TestUpdateProgram::start(Handler handler)
{
    const QString bin = dir_->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    if (handler != Handler::None) {
        // Stands in for the desktop's opener: one line per call, the argument
        // count and then the arguments.
        QFile opener(bin + QStringLiteral("/xdg-open"));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(
            "#!/bin/sh\n{ printf '%s' \"$#\"; printf ' %s' \"$@\"; printf '\\n'; } >>\"$0.calls\"\n");
        opener.write(handler == Handler::Fails ? "exit 1\n" : "exit 0\n");
        opener.close();
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        env.remove(QLatin1String(name));
    // Without a handler nothing else on the machine may stand in for it.
    env.insert(QStringLiteral("PATH"),
               handler == Handler::None ? bin : bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));

    update_ = std::make_unique<QProcess>();
    update_->setProcessEnvironment(env);
    update_->setProcessChannelMode(QProcess::ForwardedChannels);
    update_->start(QStringLiteral(UPDATE_BINARY), {});
    QVERIFY(update_->waitForStarted());

    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindows().isEmpty(), startTimeout);
    const QStringList windows = visibleWindows();
    QCOMPARE(windows.size(), 1);
    window_ = windows.first();
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window_});
    QTRY_COMPARE(runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}), window_);
}

void TestUpdateProgram::click(const QString &button)
{
    const QPoint at = buttons.value(button);
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"), window_, QString::number(at.x()),
             QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

void TestUpdateProgram::act(const QStringList &steps)
{
    // A step clicks a button ("click:Command1"), types text ("type:abc") or
    // presses one key by its X name ("Tab", "shift+Tab").
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("click:")))
            click(step.mid(6));
        else if (step.startsWith(QLatin1String("type:")))
            runTool(QStringLiteral("xdotool"),
                    {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), step.mid(5)});
        else
            runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), step});
    }
}

QStringList TestUpdateProgram::handlerCalls() const
{
    QFile calls(dir_->filePath(QStringLiteral("bin/xdg-open.calls")));
    if (!calls.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(calls.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

Geometry TestUpdateProgram::geometry() const
{
    Geometry g;
    const QString info = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window_});
    auto number = [&](const char *label) {
        const QRegularExpression re(QLatin1String(label) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    g.client = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                     number("Height"));
    const QStringList extents = runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), window_,
                                                                  QStringLiteral("_NET_FRAME_EXTENTS")})
                                    .section(QLatin1Char('='), 1)
                                    .split(QLatin1Char(','));
    if (extents.size() == 4) {
        g.frameRight = extents.at(1).trimmed().toInt();
        g.frameTop = extents.at(2).trimmed().toInt();
    }
    return g;
}

QStringList TestUpdateProgram::visibleWindows() const
{
    return runTool(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(update_->processId())})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestUpdateProgram::windowAsDesigned()
{
    start(Handler::Records);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window_}),
             QStringLiteral("程序更新"));

    const QString root = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    const QRegularExpression size(QStringLiteral("-geometry (\\d+)x(\\d+)"));
    const QRegularExpressionMatch screen = size.match(root);
    QVERIFY(screen.hasMatch());
    const QRect client = geometry().client;
    QCOMPARE(client.size(), QSize(319, 241));
    // Centred to the pixel: the margins on either side differ by the odd pixel at most.
    QVERIFY(qAbs(2 * client.x() + client.width() - screen.captured(1).toInt()) <= 1);
    QVERIFY(qAbs(2 * client.y() + client.height() - screen.captured(2).toInt()) <= 1);

    const QString hints =
        runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), window_, QStringLiteral("WM_NORMAL_HINTS")});
    QVERIFY2(hints.contains(QLatin1String("minimum size: 319 by 241")), qPrintable(hints));
    QVERIFY2(hints.contains(QLatin1String("maximum size: 319 by 241")), qPrintable(hints));

    // The window asks for neither a minimise nor a maximise button (Motif
    // decoration bits 0x20 and 0x40); resizing and maximising are refused
    // by the window manager as well.
    const QStringList motif =
        runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), window_, QStringLiteral("_MOTIF_WM_HINTS")})
            .section(QLatin1Char('='), 1)
            .split(QLatin1Char(','));
    QCOMPARE(motif.size(), 5);
    bool ok = false;
    const uint decorations = motif.at(2).trimmed().toUInt(&ok, 16);
    QVERIFY(ok);
    QCOMPARE(decorations & 0x60u, 0u);
    const QString actions = runTool(
        QStringLiteral("xprop"), {QStringLiteral("-id"), window_, QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
    QVERIFY2(actions.contains(QLatin1String("_NET_WM_ACTION_CLOSE")), qPrintable(actions));
    QVERIFY2(!actions.contains(QLatin1String("_NET_WM_ACTION_RESIZE")), qPrintable(actions));
    QVERIFY2(!actions.contains(QLatin1String("_NET_WM_ACTION_MAXIMIZE")), qPrintable(actions));
}

void TestUpdateProgram::buttonsOpenTheirAddresses_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("opened");

    const QStringList a = addresses();
    auto call = [](const QString &address) { return QStringLiteral("1 ") + address; };

    QTest::newRow("快速更新 clicked") << QStringList{"click:Command1"} << QStringList{call(a[0])};
    QTest::newRow("更新页面一 clicked") << QStringList{"click:Command2"} << QStringList{call(a[1])};
    QTest::newRow("更新页面二 clicked") << QStringList{"click:Command3"} << QStringList{call(a[2])};
    QTest::newRow("快速更新 clicked twice")
        << QStringList{"click:Command1", "click:Command1"} << QStringList{call(a[0]), call(a[0])};
    QTest::newRow("all three") << QStringList{"click:Command3", "click:Command1", "click:Command2"}
                               << QStringList{call(a[2]), call(a[0]), call(a[1])};
    // From the focus on 退出, Tab reaches 更新页面二 first, then 更新页面一.
    QTest::newRow("Tab, Space") << QStringList{"Tab", "space"} << QStringList{call(a[2])};
    QTest::newRow("Tab, Tab, Return") << QStringList{"Tab", "Tab", "Return"} << QStringList{call(a[1])};
    // Past 快速更新 lies the out-of-view box it reads: what is typed there is
    // what the button opens.
    QTest::newRow("typed into the hidden box")
        << QStringList{"Tab",       "Tab",  "Tab", "Tab", "Tab", "ctrl+a", "type:http://127.0.0.1/x",
                       "shift+Tab", "space"}
        << QStringList{call(QStringLiteral("http://127.0.0.1/x"))};
}

void TestUpdateProgram::buttonsOpenTheirAddresses()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, opened);

    start(Handler::Records);
    if (QTest::currentTestFailed())
        return;
    act(steps);
    QTRY_COMPARE_WITH_TIMEOUT(handlerCalls(), opened, startTimeout);
    // Nothing more follows, and the window stays.
    QTest::qWait(300);
    QCOMPARE(handlerCalls(), opened);
    QCOMPARE(visibleWindows(), QStringList{window_});
    QCOMPARE(update_->state(), QProcess::Running);
}

void TestUpdateProgram::failingOpenChangesNothing_data()
{
    QTest::addColumn<bool>("handlerPresent");

    QTest::newRow("opener fails") << true;
    QTest::newRow("no opener at all") << false;
}

void TestUpdateProgram::failingOpenChangesNothing()
{
    QFETCH(bool, handlerPresent);

    start(handlerPresent ? Handler::Fails : Handler::None);
    if (QTest::currentTestFailed())
        return;
    const Geometry before = geometry();

    click(QStringLiteral("Command1"));
    click(QStringLiteral("Command1"));
    if (handlerPresent)
        QTRY_COMPARE_WITH_TIMEOUT(handlerCalls(), QStringList(2, QStringLiteral("1 ") + addresses()[0]),
                                  startTimeout);
    else
        QTest::qWait(500);

    QCOMPARE(update_->state(), QProcess::Running);
    QCOMPARE(visibleWindows(), QStringList{window_});
    QCOMPARE(runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window_}),
             QStringLiteral("程序更新"));
    QCOMPARE(geometry().client, before.client);

    // Still usable: 退出 ends it as usual.
    click(QStringLiteral("CommandExit"));
    QVERIFY(update_->waitForFinished(startTimeout));
    QCOMPARE(update_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(update_->exitCode(), 0);
}

void TestUpdateProgram::endsWithStatusZero_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("退出 clicked") << "click:CommandExit";
    QTest::newRow("Space on 退出, which has the focus") << "space";
    QTest::newRow("Return on 退出, which has the focus") << "Return";
    QTest::newRow("Alt+F4") << "alt+F4";
    QTest::newRow("close box") << "close box";
}

void TestUpdateProgram::endsWithStatusZero()
{
    QFETCH(QString, how);

    start(Handler::Records);
    if (QTest::currentTestFailed())
        return;
    if (how == QLatin1String("close box")) {
        // The close box is the rightmost button of the title bar.
        const Geometry g = geometry();
        const QPoint box(g.client.right() + g.frameRight - g.frameTop / 2, g.client.top() - g.frameTop / 2);
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(box.x()), QString::number(box.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
    } else {
        act({how});
    }
    QVERIFY(update_->waitForFinished(startTimeout));
    QCOMPARE(update_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(update_->exitCode(), 0);
    QVERIFY(handlerCalls().isEmpty());
}

QTEST_GUILESS_MAIN(TestUpdateProgram)
#include "tst_program.moc"
