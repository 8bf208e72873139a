#include "tests/programs/servedwindows.h"

#include "widgets/msgbox.h"

#include "config/objectnames.h"

#include "tests/support/enginestart.h"
#include "tests/support/timeouts.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTest>

namespace {

// Matched exactly, channel by channel, so a mark drawn in even a slightly different shade counts
// as no mark.
const QColor lightBlue(128, 128, 255);

// Each window's tab stops, from where the focus is as the window comes up, once round.
const QStringList fullTabStops{
    objectnames::full::page,      objectnames::full::aboutLink, objectnames::full::updateLink,
    objectnames::full::keepOnTop, objectnames::full::fetch1,    objectnames::full::fetch2,
    objectnames::full::fetch3,    objectnames::full::minimise,  objectnames::full::close};
// The order is part of the expectation: the first name must hold the focus as the window comes up,
// and the last must lead back to it.
const QStringList liteTabStops{objectnames::lite::fetch1,    objectnames::lite::fetch2,
                               objectnames::lite::fetch3,    objectnames::lite::statusLine,
                               objectnames::lite::keepOnTop, objectnames::lite::page};
// Here the round starts at the exit button, so the three controls that open an address come last.
const QStringList updaterTabStops{objectnames::updater::exit, objectnames::updater::notice,
                                  objectnames::updater::quickUpdate, objectnames::updater::updatePage1,
                                  objectnames::updater::updatePage2};

// Where a tab stop's mark is looked for: the control and a few pixels round it.
QRect around(const QWidget *window, const QWidget *control)
{
    // The margin grows the rectangle on all four sides: a control of 100 by 20 at (10, 10) gives
    // an area of 112 by 32 at (4, 4).
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size()).adjusted(-6, -6, 6, 6);
}

qsizetype pixelsOf(const QImage &image, const QColor &color)
{
    // Alpha is left out of the comparison, and blended edge pixels do not count, as only an exact
    // match does.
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
    // Qt Test calls this before it constructs the QApplication, so it is the place for set-up that
    // must come first.
    static void initMain() { prepareEngineAsProgramsDo(); }

private slots:
    // Qt Test runs init and cleanup round every data row, not just once for each test function.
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
    void tabTo(int window, QLatin1String name);

    // Null outside a running row. The _data functions run before init, so they must not touch it.
    std::unique_ptr<ServedWindows> windows_;
    // The controls of the three windows that can hold the focus.
    const QStringList controls_ = fullTabStops + liteTabStops + updaterTabStops;
};

void TestKeyboard::init()
{
    // The tests compare totals, such as exactly one request, so each row needs records that start
    // empty.
    windows_ = std::make_unique<ServedWindows>();
}

void TestKeyboard::cleanup()
{
    // Dropped here rather than by the next init, which would build the new set while the old one
    // was still alive.
    windows_.reset();
}

// The control that holds the focus, or holds what holds it, as a page holds
// its surface.
QString TestKeyboard::stop(int window) const
{
    // Climbs from the focused widget through its parents and stops short of the window itself, so
    // a nested widget is reported under the listed control round it.
    for (QWidget *w = QApplication::focusWidget(); w && w != windows_->window(window);
         w = w->parentWidget()) {
        if (controls_.contains(w->objectName()))
            return w->objectName();
    }
    // The brackets keep an unlisted widget from passing for a real stop, and a failed comparison
    // then names what took the focus.
    return QApplication::focusWidget() ? QStringLiteral("(%1)").arg(QApplication::focusWidget()->objectName())
                                       : QStringLiteral("(none)");
}

// One press of Tab, or of Shift+Tab; a page may take several before the
// focus leaves it, one for each of its links.
void TestKeyboard::tab(int window, bool forward)
{
    // Moving is judged by the name of the stop, so a focus change inside the same control does not
    // count.
    const QString from = stop(window);
    bool moved = false;
    // Gives up after six presses without failing; the caller notices because the stop is still the
    // old one.
    for (int presses = 0; presses < 6 && !moved; ++presses) {
        // Looked up afresh for each press, since the one before may have moved the focus within
        // the control. With no focus at all the key goes to the window.
        QWidget *focused =
            QApplication::focusWidget() ? QApplication::focusWidget() : windows_->window(window);
        // Qt delivers Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier set.
        if (forward)
            QTest::keyClick(focused, Qt::Key_Tab);
        else
            QTest::keyClick(focused, Qt::Key_Backtab, Qt::ShiftModifier);
        // A page handles keys in its own time, so each press is given a while to take effect
        // before the next is sent.
        moved = waitFor([&] { return stop(window) != from; }, timeouts::quietAfterPageInput);
    }
}

// Tabs at least once, as the user does to get there.
void TestKeyboard::tabTo(int window, QLatin1String name)
{
    tab(window);
    // Up to thirteen stops in all, enough for a full round of the longest list, which has nine.
    // Called while already on the name, it goes once round and comes back.
    for (int stops = 0; stops < 12 && stop(window) != name; ++stops)
        tab(window);
    QCOMPARE(stop(window), name);
}

void TestKeyboard::tabStops_data()
{
    QTest::addColumn<int>("window");
    // From where the focus is as the window comes up, once round.
    QTest::addColumn<QStringList>("stops");
    QTest::newRow("full edition") << int(ServedWindows::Full) << fullTabStops;
    QTest::newRow("lite edition") << int(ServedWindows::Lite) << liteTabStops;
    QTest::newRow("updater") << int(ServedWindows::Updater) << updaterTabStops;
}

void TestKeyboard::tabStops()
{
    QFETCH(int, window);
    QFETCH(QStringList, stops);
    windows_->show(window);
    // The focus arrives some time after the window is shown; tabbing before that would shift the
    // whole round.
    QTRY_COMPARE_WITH_TIMEOUT(stop(window), stops.first(), timeouts::reaction);

    QStringList forward{stop(window)};
    // One tab for each stop leads back to the start, so the lite edition's six stops give seven
    // entries, with the first button at both ends.
    for (qsizetype i = 0; i < stops.size(); ++i) {
        tab(window);
        forward.append(stop(window));
    }
    QCOMPARE(forward, stops + QStringList{stops.first()});

    // The forward round has just ended on the first stop, so the backward one starts there too.
    QStringList backward{stop(window)};
    for (qsizetype i = 0; i < stops.size(); ++i) {
        tab(window, false);
        backward.append(stop(window));
    }
    // For stops A, B, C this builds A, C, B, A.
    QStringList reversed{stops.first()};
    for (auto it = stops.crbegin(); it != stops.crend(); ++it)
        reversed.append(*it);
    QCOMPARE(backward, reversed);
}

void TestKeyboard::keysPressFetchControls_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QLatin1String>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("sent");

    // For the full and lite editions, sent is the number of the server asked and the start of its
    // request; for the updater it is the whole address opened.
    const struct
    {
        int window;
        QLatin1String name;
        const char *sent;
    } fetches[] = {
        {ServedWindows::Full, objectnames::full::fetch1, "1: /redir.php?v=2.10&lite=false"},
        {ServedWindows::Full, objectnames::full::fetch2, "2: /redir.php?v=2.10&lite=false"},
        {ServedWindows::Full, objectnames::full::fetch3, "3: /redir.php?v=2.10&lite=false"},
        {ServedWindows::Lite, objectnames::lite::fetch1, "1: /redir.php?v=2.10&lite=true"},
        {ServedWindows::Lite, objectnames::lite::fetch2, "2: /redir.php?v=2.10&lite=true"},
        {ServedWindows::Lite, objectnames::lite::fetch3, "3: /redir.php?v=2.10&lite=true"},
        {ServedWindows::Updater, objectnames::updater::quickUpdate, "host1/update.php?v=2.10"},
        {ServedWindows::Updater, objectnames::updater::updatePage1, "http://127.0.0.1:9/releases"},
        {ServedWindows::Updater, objectnames::updater::updatePage2,
         "http://127.0.0.1:7/p/tesselvantor/downloads/list"},
    };
    // Return and the keypad's Enter are different keys to Qt, so each gets rows of its own: nine
    // controls with three keys make 27 rows.
    const std::pair<int, const char *> keys[] = {
        {Qt::Key_Return, "Enter"}, {Qt::Key_Enter, "keypad Enter"}, {Qt::Key_Space, "Space"}};
    for (const auto &fetch : fetches) {
        for (const auto &[key, keyName] : keys) {
            QTest::addRow("%s, %s", fetch.name.data(), keyName)
                << fetch.window << fetch.name << key << QString::fromLatin1(fetch.sent);
        }
    }
}

void TestKeyboard::keysPressFetchControls()
{
    QFETCH(int, window);
    QFETCH(QLatin1String, name);
    QFETCH(int, key);
    QFETCH(QString, sent);
    // The server's address is not known until init has built the windows, so the row carries the
    // placeholder host1. Only the updater's quick update row holds it; the others stay as they
    // are.
    sent.replace(QStringLiteral("host1"), QStringLiteral("http://") + windows_->servers[0]->host());
    windows_->show(window);
    if (QTest::currentTestFailed())
        return;
    tabTo(window, name);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    // The updater hands its address to the desktop instead of fetching it, so there is no page
    // load to wait for.
    if (window == ServedWindows::Updater) {
        QTRY_COMPARE_WITH_TIMEOUT(windows_->desktop.opened.size(), 1, timeouts::reaction);
        QCOMPARE(windows_->desktop.opened.first().toString(), sent);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(windows_->requests().size(), 1, timeouts::request);
    QVERIFY2(windows_->requests().first().startsWith(sent), qPrintable(windows_->requests().first()));
    const EditionStatus &status = window == ServedWindows::Full ? fullStatus : liteStatus;
    // Waits for the load to end before counting again, so that a second request sent during it
    // would be caught.
    QTRY_COMPARE_WITH_TIMEOUT(status.of(*windows_->window(window)), status.complete, timeouts::load);
    QCOMPARE(windows_->requests().size(), 1);
    // The focus is where the press left it.
    QCOMPARE(stop(window), name);
}

void TestKeyboard::keysPressWhatClicksPress_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QLatin1String>("name");
    QTest::addColumn<QString>("shown");
    // Addresses opened by one press, beside the box it shows.
    QTest::addColumn<int>("opened");
    QTest::newRow("full: about")
        << int(ServedWindows::Full) << objectnames::full::aboutLink
        << QStringLiteral("Lumora社区最新地址发布器\n程序版本: 2.10    ( 美化版beta )\nUpdate at "
                          "2011.08.15 by pelkor\n联系邮箱:tester@example.org")
        << 0;
    QTest::newRow("full: update")
        << int(ServedWindows::Full) << objectnames::full::updateLink
        << QStringLiteral(
               "下载地址：\nhttp://127.0.0.1:7/p/tesselvantor/downloads/list\n\n\n请尽量下载最新版本！")
        << 1;
    QTest::newRow("lite: about") << int(ServedWindows::Lite) << objectnames::lite::statusLine
                                 << QStringLiteral(
                                        "Lumora社区最新地址发布器\n程序版本： 2.10   ( Beta & Lite )\n"
                                        "Update at 2011.08.15\n程序作者：pelkor\n联系邮箱：tester@"
                                        "example.org")
                                 << 0;
}

void TestKeyboard::keysPressWhatClicksPress()
{
    QFETCH(int, window);
    QFETCH(QLatin1String, name);
    QFETCH(QString, shown);
    QFETCH(int, opened);
    windows_->show(window);
    if (QTest::currentTestFailed())
        return;

    QStringList boxes;
    // The second pass starts on the control itself, so tabTo goes a full round before Space is
    // pressed.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        tabTo(window, name);
        // Set before the key is sent, because the press is what brings the box up.
        widgets::setNextMessageBoxAnswer(
            QMessageBox::Ok, [&](const widgets::MessageBoxContent &box) { boxes.append(box.text); });
        QTest::keyClick(QApplication::focusWidget(), key);
        // The list grows over both passes: one box after Enter, two after Space.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), key == Qt::Key_Return ? 1 : 2, timeouts::reaction);
    }
    QCOMPARE(boxes, (QStringList{shown, shown}));
    // Two presses were made, so the update row expects two opened addresses and the about rows
    // none.
    QCOMPARE(windows_->desktop.opened.size(), 2 * opened);
}

void TestKeyboard::keyPressOnLoadingLabelButtonSendsNothing()
{
    LoopbackServer &server = *windows_->servers[1];
    // Without an answer the fetch stays under way, which holds the button in its loading state for
    // the checks below.
    server.route("/redir.php", Reply::of(Reply::Kind::NoAnswer));
    windows_->show(ServedWindows::Full);
    if (QTest::currentTestFailed())
        return;
    tabTo(ServedWindows::Full, objectnames::full::fetch2);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, timeouts::request);
    // The loading label cannot hold the focus, and no other control takes it
    // meanwhile, so the next Enter presses nothing else.
    QCOMPARE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(windows_->full.get(), Qt::Key_Return);
    QTest::keyClick(windows_->full.get(), Qt::Key_Space);
    // A stray request could arrive late, so the count is taken only after a quiet spell.
    nothingMoreHappens(timeouts::quietAfterPress);
    QCOMPARE(windows_->requests().size(), 1);

    server.route("/redir.php", Reply::page("<title>late</title>"));
    QTest::mouseClick(windows_->full->findChild<QWidget *>(objectnames::full::fetch1), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(fullStatus.of(*windows_->full), fullStatus.complete, timeouts::load);
    // The focus is back on the second button, which held it before its fetch began, even though
    // the pointer has pressed the first one since.
    QCOMPARE(stop(ServedWindows::Full), objectnames::full::fetch2);
}

void TestKeyboard::focusMarkShowsWhereTheFocusIs_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QLatin1String>("name");
    // The colour of the mark where the window draws it, or none where the
    // control's own style does.
    QTest::addColumn<QColor>("mark");
    // A default QColor is invalid, which tells the test to look for a change only and not for a
    // colour.
    const QColor byStyle;
    QTest::newRow("full: command1") << int(ServedWindows::Full) << objectnames::full::fetch1
                                    << QColor(Qt::black);
    QTest::newRow("full: command3") << int(ServedWindows::Full) << objectnames::full::fetch3
                                    << QColor(Qt::black);
    QTest::newRow("full: about") << int(ServedWindows::Full) << objectnames::full::aboutLink << lightBlue;
    QTest::newRow("full: update") << int(ServedWindows::Full) << objectnames::full::updateLink << lightBlue;
    QTest::newRow("full: check box") << int(ServedWindows::Full) << objectnames::full::keepOnTop << lightBlue;
    QTest::newRow("full: minimise") << int(ServedWindows::Full) << objectnames::full::minimise << lightBlue;
    QTest::newRow("full: close") << int(ServedWindows::Full) << objectnames::full::close << lightBlue;
    QTest::newRow("full: page") << int(ServedWindows::Full) << objectnames::full::page << lightBlue;
    // Read from the running application's palette, as the highlight colour depends on the style
    // and desktop.
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    QTest::newRow("lite: status line")
        << int(ServedWindows::Lite) << objectnames::lite::statusLine << highlight;
    QTest::newRow("lite: page") << int(ServedWindows::Lite) << objectnames::lite::page << highlight;
    QTest::newRow("lite: check box") << int(ServedWindows::Lite) << objectnames::lite::keepOnTop << byStyle;
    QTest::newRow("lite: CommandGet2") << int(ServedWindows::Lite) << objectnames::lite::fetch2 << byStyle;
    QTest::newRow("updater: notice") << int(ServedWindows::Updater) << objectnames::updater::notice
                                     << highlight;
    QTest::newRow("updater: Command1")
        << int(ServedWindows::Updater) << objectnames::updater::quickUpdate << byStyle;
    QTest::newRow("updater: exit") << int(ServedWindows::Updater) << objectnames::updater::exit << byStyle;
}

void TestKeyboard::focusMarkShowsWhereTheFocusIs()
{
    QFETCH(int, window);
    QFETCH(QLatin1String, name);
    QFETCH(QColor, mark);
    windows_->show(window);
    if (QTest::currentTestFailed())
        return;
    QWidget *form = windows_->window(window);
    const QRect area = around(form, form->findChild<QWidget *>(name));

    tabTo(window, name);
    const QImage focused = form->grab().toImage().copy(area);
    tab(window);
    // If the focus had not moved, both images would show the same state and the comparison would
    // say nothing about the mark.
    QCOMPARE_NE(stop(window), name);
    const QImage left = form->grab().toImage().copy(area);

    QVERIFY2(focused != left, "the focus shows no mark");
    if (mark.isValid()) {
        // A frame of the mark's colour all round.
        const qsizetype framed = pixelsOf(focused, mark) - pixelsOf(left, mark);
        // Pixels of that colour in the control itself, such as black text, cancel out in the
        // subtraction. For a control of 100 by 20 the threshold is 112 + 32 = 144: a one-pixel
        // frame round it has 236 pixels and passes, while a line along one side has about 100 and
        // fails.
        QVERIFY2(framed >= area.width() + area.height(), qPrintable(QString::number(framed)));
    }
}

void TestKeyboard::pointerShowsNoFocusMark()
{
    windows_->show(ServedWindows::Full);
    if (QTest::currentTestFailed())
        return;
    mirrorboard::FullWindow &full = *windows_->full;
    QWidget *mark = full.findChild<QWidget *>(objectnames::focusMark);
    QVERIFY(mark);
    // The first focus is marked; a press on the surface takes the mark away.
    QTest::mouseClick(&full, Qt::LeftButton, {}, QPoint(10, 200));
    QTRY_VERIFY(!mark->isVisible());
    // Taken only once the mark is gone, as the picture to compare with after the clicks.
    const QImage atRest = full.grab().toImage();

    // The check box and the page take the focus from the pointer.
    QWidget *check = full.findChild<QWidget *>(objectnames::full::keepOnTop);
    // Clicked twice so that the box ends in the state it began in; after a single click the
    // changed tick alone would make the images differ.
    QTest::mouseClick(check, Qt::LeftButton);
    QTest::mouseClick(check, Qt::LeftButton);
    // Shows that the clicks did move the focus, without which the missing mark would prove
    // nothing.
    QCOMPARE(stop(ServedWindows::Full), objectnames::full::keepOnTop);
    QVERIFY(!mark->isVisible());
    QCOMPARE(full.grab().toImage(), atRest);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
