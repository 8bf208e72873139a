#include "tests/programs/servedwindows.h"

#include "widgets/msgbox.h"

#include "tests/support/enginestart.h"
#include "tests/support/timeouts.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTest>

namespace {

const QColor lightBlue(128, 128, 255);

// Where a tab stop's mark is looked for: the control and a few pixels round it.
QRect around(const QWidget *window, const QWidget *control)
{
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size()).adjusted(-6, -6, 6, 6);
}

qsizetype pixelsOf(const QImage &image, const QColor &color)
{
    qsizetype count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).rgb() == color.rgb() ? 1 : 0;
    }
    return count;
}

} // namespace

// What the keyboard alone reaches in the three windows: where Tab stops, what
// Enter and Space press, and the mark that shows where the focus is.
class TestKeyboard : public QObject
{
    Q_OBJECT
public:
    static void initMain() { prepareEngineAsProgramsDo(); }

private slots:
    void init();
    void cleanup();

    void tabStops_data();
    void tabStops();
    void keysPressFetchControls_data();
    void keysPressFetchControls();
    void keysPressWhatClicksPress_data();
    void keysPressWhatClicksPress();
    void keyPressOnLoadingLabelButtonSendsNothing();
    void focusMarkShowsWhereTheFocusIs_data();
    void focusMarkShowsWhereTheFocusIs();
    void pointerShowsNoFocusMark();

private:
    QString stop(int window) const;
    void tab(int window, bool forward = true);
    void tabTo(int window, const QString &name);

    std::unique_ptr<ServedWindows> windows;
    const QStringList controls{"WebBrowser1", "Label1",      "Label2",  "Check1",   "command1",
                               "command2",    "command3",    "Label11", "Label12",  "CommandGet",
                               "CommandGet2", "CommandGet3", "Notice",  "Command1", "Command2",
                               "Command3",    "CommandExit", "Text1",   "Text2",    "Text3"};
};

void TestKeyboard::init()
{
    windows = std::make_unique<ServedWindows>();
}

void TestKeyboard::cleanup()
{
    windows.reset();
}

// The control that holds the focus, or holds what holds it, as a page holds
// its surface.
QString TestKeyboard::stop(int window) const
{
    for (QWidget *w = QApplication::focusWidget(); w && w != windows->window(window); w = w->parentWidget()) {
        if (controls.contains(w->objectName()))
            return w->objectName();
    }
    return QApplication::focusWidget() ? QStringLiteral("(%1)").arg(QApplication::focusWidget()->objectName())
                                       : QStringLiteral("(none)");
}

// One press of Tab, or of Shift+Tab; a page may take several before the
// focus leaves it, one for each of its links.
void TestKeyboard::tab(int window, bool forward)
{
    const QString from = stop(window);
    bool moved = false;
    for (int presses = 0; presses < 6 && !moved; ++presses) {
        QWidget *focused =
            QApplication::focusWidget() ? QApplication::focusWidget() : windows->window(window);
        if (forward)
            QTest::keyClick(focused, Qt::Key_Tab);
        else
            QTest::keyClick(focused, Qt::Key_Backtab, Qt::ShiftModifier);
        moved = waitFor([&] { return stop(window) != from; }, 1000);
    }
}

// Tabs at least once, as the user does to get there.
void TestKeyboard::tabTo(int window, const QString &name)
{
    tab(window);
    for (int stops = 0; stops < 12 && stop(window) != name; ++stops)
        tab(window);
    QCOMPARE(stop(window), name);
}

void TestKeyboard::tabStops_data()
{
    QTest::addColumn<int>("window");
    // From where the focus is as the window comes up, once round.
    QTest::addColumn<QStringList>("stops");
    QTest::newRow("full edition") << int(ServedWindows::Full)
                                  << QStringList{"WebBrowser1", "Label1",   "Label2",  "Check1", "command1",
                                                 "command2",    "command3", "Label11", "Label12"};
    QTest::newRow("lite edition") << int(ServedWindows::Lite)
                                  << QStringList{"CommandGet", "CommandGet2", "CommandGet3",
                                                 "Label1",     "Check1",      "WebBrowser1"};
    QTest::newRow("updater") << int(ServedWindows::Updater)
                             << QStringList{"CommandExit", "Text1",    "Text2",    "Text3",
                                            "Notice",      "Command1", "Command2", "Command3"};
}

void TestKeyboard::tabStops()
{
    QFETCH(int, window);
    QFETCH(QStringList, stops);
    windows->show(window);
    QTRY_COMPARE_WITH_TIMEOUT(stop(window), stops.first(), 5000);

    QStringList forward{stop(window)};
    for (qsizetype i = 0; i < stops.size(); ++i) {
        tab(window);
        forward.append(stop(window));
    }
    QCOMPARE(forward, stops + QStringList{stops.first()});

    QStringList backward{stop(window)};
    for (qsizetype i = 0; i < stops.size(); ++i) {
        tab(window, false);
        backward.append(stop(window));
    }
    QStringList reversed{stops.first()};
    for (auto it = stops.crbegin(); it != stops.crend(); ++it)
        reversed.append(*it);
    QCOMPARE(backward, reversed);
}

void TestKeyboard::keysPressFetchControls_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("sent");

    const struct
    {
        int window;
        const char *name;
        const char *sent;
    } fetches[] = {
        {ServedWindows::Full, "command1", "1: /redir.php?v=2.10&lite=false"},
        {ServedWindows::Full, "command2", "2: /redir.php?v=2.10&lite=false"},
        {ServedWindows::Full, "command3", "3: /redir.php?v=2.10&lite=false"},
        {ServedWindows::Lite, "CommandGet", "1: /redir.php?v=2.10&lite=true"},
        {ServedWindows::Lite, "CommandGet2", "2: /redir.php?v=2.10&lite=true"},
        {ServedWindows::Lite, "CommandGet3", "3: /redir.php?v=2.10&lite=true"},
        {ServedWindows::Updater, "Command1", "host1/update.php?v=2.10"},
        {ServedWindows::Updater, "Command2", "http://127.0.0.1:9/releases"},
        {ServedWindows::Updater, "Command3", "http://127.0.0.1:7/p/tesselvantor/downloads/list"},
    };
    const std::pair<int, const char *> keys[] = {
        {Qt::Key_Return, "Enter"}, {Qt::Key_Enter, "keypad Enter"}, {Qt::Key_Space, "Space"}};
    for (const auto &fetch : fetches) {
        for (const auto &[key, keyName] : keys) {
            QTest::addRow("%s, %s", fetch.name, keyName)
                << fetch.window << QString::fromLatin1(fetch.name) << key << QString::fromLatin1(fetch.sent);
        }
    }
}

void TestKeyboard::keysPressFetchControls()
{
    QFETCH(int, window);
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(QString, sent);
    sent.replace(QStringLiteral("host1"), QStringLiteral("http://") + windows->servers[0]->host());
    windows->show(window);
    if (QTest::currentTestFailed())
        return;
    tabTo(window, name);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    if (window == ServedWindows::Updater) {
        QTRY_COMPARE_WITH_TIMEOUT(windows->desktop.opened.size(), 1, 5000);
        QCOMPARE(windows->desktop.opened.first().toString(), sent);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(windows->requests().size(), 1, 10000);
    QVERIFY2(windows->requests().first().startsWith(sent), qPrintable(windows->requests().first()));
    const EditionStatus &status = window == ServedWindows::Full ? fullStatus : liteStatus;
    QTRY_COMPARE_WITH_TIMEOUT(status.of(*windows->window(window)), status.complete, 20000);
    QCOMPARE(windows->requests().size(), 1);
    // The focus is where the press left it.
    QCOMPARE(stop(window), name);
}

void TestKeyboard::keysPressWhatClicksPress_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("opened");
    QTest::newRow("full: about")
        << int(ServedWindows::Full) << "Label1"
        << QStringLiteral("Lumora社区最新地址发布器\n程序版本: 2.10    ( 美化版beta )\nUpdate at "
                          "2011.08.15 by pelkor\n联系邮箱:tester@example.org")
        << 0;
    QTest::newRow("full: update")
        << int(ServedWindows::Full) << "Label2"
        << QStringLiteral(
               "下载地址：\nhttp://127.0.0.1:7/p/tesselvantor/downloads/list\n\n\n请尽量下载最新版本！")
        << 1;
    QTest::newRow("lite: about") << int(ServedWindows::Lite) << "Label1"
                                 << QStringLiteral(
                                        "Lumora社区最新地址发布器\n程序版本： 2.10   ( Beta & Lite )\n"
                                        "Update at 2011.08.15\n程序作者：pelkor\n联系邮箱：tester@"
                                        "example.org")
                                 << 0;
}

void TestKeyboard::keysPressWhatClicksPress()
{
    QFETCH(int, window);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(int, opened);
    windows->show(window);
    if (QTest::currentTestFailed())
        return;

    QStringList boxes;
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        tabTo(window, name);
        widgets::setNextMessageBoxAnswer(
            QMessageBox::Ok, [&](const widgets::MessageBoxContent &box) { boxes.append(box.text); });
        QTest::keyClick(QApplication::focusWidget(), key);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), key == Qt::Key_Return ? 1 : 2, 10000);
    }
    QCOMPARE(boxes, (QStringList{shown, shown}));
    QCOMPARE(windows->desktop.opened.size(), 2 * opened);
}

void TestKeyboard::keyPressOnLoadingLabelButtonSendsNothing()
{
    LoopbackServer &server = *windows->servers[1];
    server.route("/redir.php", Reply::of(Reply::Kind::NoAnswer));
    windows->show(ServedWindows::Full);
    if (QTest::currentTestFailed())
        return;
    tabTo(ServedWindows::Full, QStringLiteral("command2"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 10000);
    // The loading label cannot hold the focus, and no other control takes it
    // meanwhile, so the next Enter presses nothing else.
    QCOMPARE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(windows->full.get(), Qt::Key_Return);
    QTest::keyClick(windows->full.get(), Qt::Key_Space);
    QTest::qWait(500);
    QCOMPARE(windows->requests().size(), 1);

    server.route("/redir.php", Reply::page("<title>late</title>"));
    QTest::mouseClick(windows->full->findChild<QWidget *>("command1"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(fullStatus.of(*windows->full), fullStatus.complete, 20000);
    QCOMPARE(stop(ServedWindows::Full), QStringLiteral("command2"));
}

void TestKeyboard::focusMarkShowsWhereTheFocusIs_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("name");
    // The colour of the mark where the window draws it, or none where the
    // control's own style does.
    QTest::addColumn<QColor>("mark");
    const QColor byStyle;
    QTest::newRow("full: command1") << int(ServedWindows::Full) << "command1" << QColor(Qt::black);
    QTest::newRow("full: command3") << int(ServedWindows::Full) << "command3" << QColor(Qt::black);
    QTest::newRow("full: about") << int(ServedWindows::Full) << "Label1" << lightBlue;
    QTest::newRow("full: update") << int(ServedWindows::Full) << "Label2" << lightBlue;
    QTest::newRow("full: check box") << int(ServedWindows::Full) << "Check1" << lightBlue;
    QTest::newRow("full: minimise") << int(ServedWindows::Full) << "Label11" << lightBlue;
    QTest::newRow("full: close") << int(ServedWindows::Full) << "Label12" << lightBlue;
    QTest::newRow("full: page") << int(ServedWindows::Full) << "WebBrowser1" << lightBlue;
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    QTest::newRow("lite: status line") << int(ServedWindows::Lite) << "Label1" << highlight;
    QTest::newRow("lite: page") << int(ServedWindows::Lite) << "WebBrowser1" << highlight;
    QTest::newRow("lite: check box") << int(ServedWindows::Lite) << "Check1" << byStyle;
    QTest::newRow("lite: CommandGet2") << int(ServedWindows::Lite) << "CommandGet2" << byStyle;
    QTest::newRow("updater: notice") << int(ServedWindows::Updater) << "Notice" << highlight;
    QTest::newRow("updater: Command1") << int(ServedWindows::Updater) << "Command1" << byStyle;
    QTest::newRow("updater: exit") << int(ServedWindows::Updater) << "CommandExit" << byStyle;
}

void TestKeyboard::focusMarkShowsWhereTheFocusIs()
{
    QFETCH(int, window);
    QFETCH(QString, name);
    QFETCH(QColor, mark);
    windows->show(window);
    if (QTest::currentTestFailed())
        return;
    QWidget *form = windows->window(window);
    const QRect area = around(form, form->findChild<QWidget *>(name));

    tabTo(window, name);
    const QImage focused = form->grab().toImage().copy(area);
    tab(window);
    QCOMPARE_NE(stop(window), name);
    const QImage left = form->grab().toImage().copy(area);

    QVERIFY2(focused != left, "the focus shows no mark");
    if (mark.isValid()) {
        // A frame of the mark's colour all round.
        const qsizetype framed = pixelsOf(focused, mark) - pixelsOf(left, mark);
        QVERIFY2(framed >= area.width() + area.height(), qPrintable(QString::number(framed)));
    }
}

void TestKeyboard::pointerShowsNoFocusMark()
{
    windows->show(ServedWindows::Full);
    if (QTest::currentTestFailed())
        return;
    mirrorboard::FullWindow &full = *windows->full;
    QWidget *mark = full.findChild<QWidget *>("focusMark");
    QVERIFY(mark);
    const QImage atRest = full.grab().toImage();

    // The check box and the page take the focus from the pointer.
    QWidget *check = full.findChild<QWidget *>("Check1");
    QTest::mouseClick(check, Qt::LeftButton);
    QTest::mouseClick(check, Qt::LeftButton);
    QCOMPARE(stop(ServedWindows::Full), QStringLiteral("Check1"));
    QVERIFY(!mark->isVisible());
    QCOMPARE(full.grab().toImage(), atRest);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
