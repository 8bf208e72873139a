/*
 * Checks the updater window inside the test process: its layout, texts, keyboard order, colours
 * and what its buttons open. Each test starts with a fresh window built on a desktop that only
 * records, so a press ends up in a list which the test compares with the expected addresses.
 * Failing presses need a second window, built on the real desktop layer with an opener that fails.
 * Controls are looked up by object name, and a textual snapshot of the whole window shows whether
 * a press changed anything.
 */
#include "config/objectnames.h"
#include "shell/desktop.h"
#include "tests/support/openerstandin.h"
#include "tests/support/testhelpers.h"
#include "tests/widgets/darkdesktop.h"
#include "update/updaterwindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <memory>

namespace names = objectnames::updater;

namespace {

// The values are given by position, so they must keep to the order Settings expects. Ports 18082
// and 18083 occur in none of the expected addresses below: a button that used one of those hosts
// would fail its comparison.
Settings testSettings()
{
    // Every role on its own port, so that an address built from the wrong role shows.
    return {QStringLiteral("127.0.0.1:18081"), QStringLiteral("127.0.0.1:18082"),
            QStringLiteral("127.0.0.1:18083"), QStringLiteral("127.0.0.1:18084"),
            QStringLiteral("127.0.0.1:18085"), QStringLiteral("tester@example.org"),
            QStringLiteral("TestTool")};
}

// These repeat ports 18081, 18084 and 18085 from testSettings() and have to change with them. They
// serve twice, as the text expected in the address boxes and as what the buttons must open.
const QString address1 = QStringLiteral("http://127.0.0.1:18081/update.php?v=2.10");
const QString address2 = QStringLiteral("http://127.0.0.1:18084/releases");
const QString address3 = QStringLiteral("http://127.0.0.1:18085/p/tesselvantor/downloads/list");

// snapshot() reads each of these without a null check, so a name may stand here only if the window
// has a control for it. The length counts as well: keysNeverReachTheAddresses() derives its number
// of key presses from it.
const QStringList controlNames = {
    QString(names::noticeFrame),
    QString(names::notice),
    QString(names::buttonFrame),
    QString(names::quickUpdate),
    QString(names::updatePage1),
    QString(names::updatePage2),
    QString(names::exit),
    QString(names::author),
    QString(names::quickUpdateAddress),
    QString(names::updatePage1Address),
    QString(names::updatePage2Address),
    QString(names::credits),
};

// Tries the widget classes in turn, as Qt has no common accessor for a widget's text. A null
// pointer or a widget of another class gives an empty string.
QString textOf(const QWidget *w)
{
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *g = qobject_cast<const QGroupBox *>(w))
        return g->title();
    // toPlainText() joins the lines with \n, so a text set with \r\n does not come back character
    // for character.
    if (auto *t = qobject_cast<const QPlainTextEdit *>(w))
        return t->toPlainText();
    return QString();
}

// The name is empty while no widget of this application has the focus, for instance before the
// window is active.
QString focusName()
{
    QWidget *w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
}

} // namespace

// Qt Test calls initTestCase() once, and init() and cleanup() around every test function and every
// data row. A row therefore never sees the window, palette or recorded addresses of the row before
// it.
class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void placement_data();
    void placement();
    void authorFitsItsTextOnOneLine();
    void captions_data();
    void captions();
    void noticeText();
    void noticeShowsEveryLineInItsBox();
    void window();
    void focusAtStartAndTabLeavesTheNotice();
    void keysNeverReachTheAddresses_data();
    void keysNeverReachTheAddresses();

    void buttonOpensItsAddress_data();
    void buttonOpensItsAddress();
    void buttonOpensWhatItsBoxHolds_data();
    void buttonOpensWhatItsBoxHolds();
    void pressLeavesWindowAsItWas_data();
    void pressLeavesWindowAsItWas();

    void exitClosesWindow_data();
    void exitClosesWindow();

    void textsReadableOnADarkDesktop_data();
    void textsReadableOnADarkDesktop();

private:
    void showForm(shell::Desktop &desktop);
    QWidget *control(const QString &name) const;
    QStringList snapshot() const;
    QStringList opened() const;

    // Made once for the whole run; init() empties its record before each test.
    std::unique_ptr<OpenerStandIn> failingOpener_;
    RecordingDesktop recording_;
    shell::SystemDesktop system_;
    // Declared after both desktops, so it is destroyed before them: the window was given one of
    // them by reference.
    std::unique_ptr<update::UpdaterWindow> form_;
    QPalette desktopPalette_;
};

void TestForm1::initTestCase()
{
    // The real desktop layer is only ever pointed at an opener that records
    // its call and fails; nothing else on the machine can be started.
    failingOpener_ = std::make_unique<OpenerStandIn>(OpenerStandIn::Outcome::Fails);
    leaveDesktopSession(failingOpener_->folder());
}

void TestForm1::init()
{
    // The palette is saved before a test can darken it. If showForm() fails here, Qt Test skips
    // the test function, so tests can rely on an active window.
    desktopPalette_ = QApplication::palette();
    recording_.opened.clear();
    failingOpener_->clear();
    showForm(recording_);
}

void TestForm1::cleanup()
{
    // This runs after a failed check as well, so a dark palette can't carry over into the next
    // test.
    QApplication::setPalette(desktopPalette_);
    form_.reset();
}

// Called again within a test, this replaces the window from init(). A failed QVERIFY returns only
// from this helper, which is why tests that call it go on to ask currentTestFailed().
void TestForm1::showForm(shell::Desktop &desktop)
{
    // The new window is built first, then the assignment destroys the old one, so the two are
    // never shown together and snapshot() lists one window.
    form_ = std::make_unique<update::UpdaterWindow>(testSettings(), desktop);
    form_->show();
    // QApplication::focusWidget() is null until a window is active, and several tests send their
    // keys to whatever it returns.
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

QWidget *TestForm1::control(const QString &name) const
{
    // The search goes through all levels, so controls inside the two frames are found too. An
    // unknown name gives null.
    return form_->findChild<QWidget *>(name);
}

// Turns everything a press could disturb into lines of text, so that two states compare with one
// QCOMPARE and a failure names the line that differs. Command1 at rest, for example, gives its
// name and then `8,19 82x33 enabled 1 visible 1 down 0 [快速更新]`.
QStringList TestForm1::snapshot() const
{
    auto where = [](const QWidget *w) {
        return QStringLiteral("%1,%2 %3x%4").arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height());
    };
    QStringList lines = {
        form_->windowTitle(), where(form_.get()),
        QStringLiteral("visible %1 active %2").arg(form_->isVisible()).arg(form_->isActiveWindow()),
        QStringLiteral("focus ") + focusName()};
    for (const QString &name : controlNames) {
        const QWidget *w = control(name);
        const auto *button = qobject_cast<const QAbstractButton *>(w);
        // The control's text goes in last: a later arg() would take a %1 inside it for a place
        // marker. Controls that are not buttons count as not down.
        lines << QStringLiteral("%1 %2 enabled %3 visible %4 down %5 [%6]")
                     .arg(name, where(w))
                     .arg(w->isEnabled())
                     .arg(w->isVisible())
                     .arg(button && button->isDown())
                     .arg(textOf(w));
    }
    // Visible top-level widgets are listed too, so a message box that a press brings up makes the
    // snapshot differ.
    for (const QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible())
            lines << QStringLiteral("shown: %1 %2")
                         .arg(QLatin1String(top->metaObject()->className()), top->objectName());
    }
    return lines;
}

// Reads the recording desktop only; the list stays empty for a window built on system_.
QStringList TestForm1::opened() const
{
    QStringList texts;
    for (const QUrl &url : recording_.opened)
        texts << url.toString();
    return texts;
}

// Geometries are relative to the parent named in the row, so the buttons in Frame2 count from that
// frame's corner. The author label has no row, as its size follows the font;
// authorFitsItsTextOnOneLine() checks it.
void TestForm1::placement_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("inView");
    QTest::addColumn<bool>("shown");

    // clang-format off
    QTest::newRow("Frame1") << QString(names::noticeFrame) << QString(objectnames::window) << QRect(13, 7, 292, 104) << true << true;
    QTest::newRow("Notice") << QString(names::notice) << QString(names::noticeFrame) << QRect(24, 24, 240, 73) << true << true;
    QTest::newRow("Frame2") << QString(names::buttonFrame) << QString(objectnames::window) << QRect(13, 124, 292, 65) << true << true;
    QTest::newRow("Command1") << QString(names::quickUpdate) << QString(names::buttonFrame) << QRect(8, 19, 82, 33) << true << true;
    QTest::newRow("Command2") << QString(names::updatePage1) << QString(names::buttonFrame) << QRect(104, 19, 82, 33) << true << true;
    QTest::newRow("Command3") << QString(names::updatePage2) << QString(names::buttonFrame) << QRect(200, 19, 82, 33) << true << true;
    QTest::newRow("CommandExit") << QString(names::exit) << QString(objectnames::window) << QRect(232, 200, 73, 26) << true << true;
    QTest::newRow("Text1") << QString(names::quickUpdateAddress) << QString(objectnames::window) << QRect(8, 248, 297, 25) << false << false;
    QTest::newRow("Text2") << QString(names::updatePage1Address) << QString(objectnames::window) << QRect(8, 280, 297, 25) << false << false;
    QTest::newRow("Text3") << QString(names::updatePage2Address) << QString(objectnames::window) << QRect(8, 312, 297, 25) << false << false;
    // The one row where the last two columns differ: the label is visible to Qt, but it starts at
    // y 344, below the bottom of a window 241 pixels high.
    QTest::newRow("info") << QString(names::credits) << QString(objectnames::window) << QRect(8, 344, 297, 17) << false << true;
    // clang-format on
}

void TestForm1::placement()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(bool, inView);
    QFETCH(bool, shown);

    QWidget *w = control(name);
    QVERIFY(w);
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(w->geometry(), geometry);
    // The address boxes are hidden as well, out of reach of the keyboard and
    // of assistive technology.
    QCOMPARE(w->isVisible(), shown);
    QCOMPARE(QAccessible::queryAccessibleInterface(w)->state().invisible, !shown);

    // Maps the control to window coordinates before the check. Command1 at 8,19 in a frame at
    // 13,124 lies at 21,143 in the window. Text1, with its top at 248, passes the other branch
    // because 248 is not less than 241.
    const QRect inWindow(w->mapTo(form_.get(), QPoint(0, 0)), w->size());
    if (inView)
        QVERIFY2(form_->rect().contains(inWindow), qPrintable(name));
    else
        QCOMPARE_GE(inWindow.top(), form_->height());
}

// The label's size depends on the font, so only its corner is fixed and the rest is checked as
// relations. It starts at 16,208, level with the exit button that begins at x 232, which leaves it
// at most 216 pixels of width before the two overlap.
void TestForm1::authorFitsItsTextOnOneLine()
{
    auto *author = qobject_cast<QLabel *>(control(QString(names::author)));
    QVERIFY(author);
    QCOMPARE(author->pos(), QPoint(16, 208));
    QVERIFY(!author->wordWrap());
    QCOMPARE_GE(author->width(), author->fontMetrics().horizontalAdvance(author->text()));
    QCOMPARE_GE(author->height(), author->fontMetrics().height());
    QVERIFY(form_->rect().contains(author->geometry()));
    QVERIFY(!author->geometry().intersects(control(QString(names::exit))->geometry()));
}

// Enabled and visible are separate states: the address boxes are expected enabled although
// placement() expects them hidden, while the author and info labels are expected shown but
// disabled.
void TestForm1::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");

    // clang-format off
    QTest::newRow("Frame1") << QString(names::noticeFrame) << "" << true;
    QTest::newRow("Frame2") << QString(names::buttonFrame) << "点击任意按钮：" << true;
    QTest::newRow("Command1") << QString(names::quickUpdate) << "快速更新" << true;
    QTest::newRow("Command2") << QString(names::updatePage1) << "更新页面一" << true;
    QTest::newRow("Command3") << QString(names::updatePage2) << "更新页面二" << true;
    QTest::newRow("CommandExit") << QString(names::exit) << "退出" << true;
    QTest::newRow("Author") << QString(names::author) << "程序更新 for Lumora最新地址发布器" << false;
    QTest::newRow("Text1") << QString(names::quickUpdateAddress) << address1 << true;
    QTest::newRow("Text2") << QString(names::updatePage1Address) << address2 << true;
    QTest::newRow("Text3") << QString(names::updatePage2Address) << address3 << true;
    QTest::newRow("info") << QString(names::credits) << "info: author:pelkor; time:2011.08.06; TestTool" << false;
    // clang-format on
}

void TestForm1::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, enabled);

    QWidget *w = control(name);
    QVERIFY(w);
    QCOMPARE(textOf(w), text);
    QCOMPARE(w->isEnabled(), enabled);
}

void TestForm1::noticeText()
{
    const QString expected = QStringLiteral("提供三个通道，获取\"最新版本\"地址发布器。\r\n"
                                            "\r\n"
                                            "点击按钮后，调用默认浏览器下载！\r\n"
                                            "\r\n"
                                            "反馈邮箱:tester@example.org\r\n");
    QCOMPARE(update::noticeText(testSettings()), expected);

    auto *notice = qobject_cast<QPlainTextEdit *>(control(QString(names::notice)));
    QVERIFY(notice);
    QStringList shown;
    // Compares the document block by block, which does not depend on the kind of line end. The
    // text has five line ends and so makes six blocks, the last one empty.
    for (QTextBlock b = notice->document()->begin(); b.isValid(); b = b.next())
        shown << b.text();
    QCOMPARE(shown, QStringList({QStringLiteral("提供三个通道，获取\"最新版本\"地址发布器。"), QString(),
                                 QStringLiteral("点击按钮后，调用默认浏览器下载！"), QString(),
                                 QStringLiteral("反馈邮箱:tester@example.org"), QString()}));
}

void TestForm1::noticeShowsEveryLineInItsBox()
{
    auto *notice = qobject_cast<QPlainTextEdit *>(control(QString(names::notice)));
    QVERIFY(notice);
    QCOMPARE(notice->frameShape(), QFrame::NoFrame);
    QCOMPARE(notice->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(notice->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The notice takes typing, which is why keysNeverReachTheAddresses() also sends characters to
    // it.
    QVERIFY(!notice->isReadOnly());
    // Its ground, as shown on its empty second line, is the button face.
    const QTextCursor second(notice->document()->findBlockByNumber(1));
    // Two pixels in from the right edge, at the height of the caret on the empty line: no letter
    // is drawn there, so the pixel shows the background alone.
    const QPoint blank(notice->viewport()->width() - 2, notice->cursorRect(second).center().y());
    QCOMPARE(notice->viewport()->grab().toImage().pixelColor(blank),
             form_->palette().color(QPalette::Button));

    // With no scroll bars, a line that wraps or falls below the box is lost to
    // the reader; the last one holds the contact address.
    const QRect viewport = notice->viewport()->rect();
    QTextBlock block = notice->document()->begin();
    // Covers the five lines of the text and leaves out the empty block after the last line end.
    // One layout line means no wrapping, and a caret at the line's end that is inside the viewport
    // shows that both its right end and its full height are in view.
    for (int line = 1; line <= 5; ++line, block = block.next()) {
        QVERIFY(block.isValid());
        QCOMPARE(block.layout()->lineCount(), 1);
        QTextCursor end(block);
        end.movePosition(QTextCursor::EndOfBlock);
        const QRect caret = notice->cursorRect(end);
        QVERIFY2(viewport.contains(caret), qPrintable(QStringLiteral("line %1").arg(line)));
    }
    // cursorRect() is relative to the scrolled view, so the positions above count from the top of
    // the text only if nothing has scrolled.
    QCOMPARE(notice->verticalScrollBar()->value(), 0);
}

void TestForm1::window()
{
    QCOMPARE(form_->windowTitle(), QStringLiteral("程序更新"));
    QCOMPARE(form_->size(), QSize(319, 241));
    QCOMPARE(form_->minimumSize(), QSize(319, 241));
    QCOMPARE(form_->maximumSize(), QSize(319, 241));

    const Qt::WindowFlags flags = form_->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    // The frame, title bar included, is centred to the pixel once the window
    // manager has drawn it: the margins on either side differ by the odd
    // pixel at most.
    const QRect screen = form_->screen()->availableGeometry();
    // Until the window manager's frame is known, both rectangles are the same. Measuring before
    // that would centre the client area instead of the frame.
    QTRY_VERIFY(form_->frameGeometry() != form_->geometry());
    // Gives the left margin minus the right one, and the top minus the bottom. On a screen 1280
    // wide, a frame 327 wide leaves 953 pixels, which can only split into 476 and 477, so x is -1
    // at best. The frame is read anew on each call, because the window may still move while
    // QTRY_VERIFY2 waits.
    const auto offCentre = [&] {
        const QRect frame = form_->frameGeometry();
        return QPoint((frame.left() - screen.left()) - (screen.right() - frame.right()),
                      (frame.top() - screen.top()) - (screen.bottom() - frame.bottom()));
    };
    QTRY_VERIFY2(
        qAbs(offCentre().x()) <= 1 && qAbs(offCentre().y()) <= 1,
        qPrintable(QStringLiteral("%1, %2 off the centre").arg(offCentre().x()).arg(offCentre().y())));
}

void TestForm1::focusAtStartAndTabLeavesTheNotice()
{
    // The stops themselves: programs/keyboard. Once round, never through an
    // address box.
    QCOMPARE(focusName(), QString(names::exit));
    for (const QString &next :
         {QString(names::notice), QString(names::quickUpdate), QString(names::updatePage1),
          QString(names::updatePage2), QString(names::exit)}) {
        // The key goes to the widget that has the focus at that moment, so each press starts where
        // the last one ended. The fifth one is back at the exit button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusName(), next);
    }

    // Tab leaves the notice instead of going into its text.
    QCOMPARE(textOf(control(QString(names::notice))),
             update::noticeText(testSettings()).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

void TestForm1::keysNeverReachTheAddresses_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Tab") << int(Qt::Key_Tab);
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab);
}

void TestForm1::keysNeverReachTheAddresses()
{
    QFETCH(int, key);
    const QStringList boxes{QString(names::quickUpdateAddress), QString(names::updatePage1Address),
                            QString(names::updatePage2Address)};
    // Twice round the chain, typing at every stop but the buttons, which a
    // character would not press.
    QStringList stops;
    // Twelve controls make 24 presses, enough for two rounds even if every one of them took the
    // focus.
    for (int presses = 0; presses < 2 * controlNames.size(); ++presses) {
        // Shift+Tab arrives as its own key, Key_Backtab, with Shift still held, so the modifier is
        // sent along with it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        stops.append(focusName());
        if (!qobject_cast<QAbstractButton *>(QApplication::focusWidget()))
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    }
    for (const QString &box : boxes)
        QVERIFY2(!stops.contains(box), qPrintable(stops.join(QLatin1Char(' '))));

    // The stops show only where the focus went. Pressing the buttons shows that the boxes still
    // hold their addresses, since a stray x in one of them would change what is opened. init()
    // emptied the record, so exactly these three are expected, in click order.
    QTest::mouseClick(control(QString(names::quickUpdate)), Qt::LeftButton);
    QTest::mouseClick(control(QString(names::updatePage1)), Qt::LeftButton);
    QTest::mouseClick(control(QString(names::updatePage2)), Qt::LeftButton);
    QCOMPARE(opened(), (QStringList{address1, address2, address3}));
}

void TestForm1::buttonOpensItsAddress_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("address");

    QTest::newRow("快速更新") << QString(names::quickUpdate) << address1;
    QTest::newRow("更新页面一") << QString(names::updatePage1) << address2;
    QTest::newRow("更新页面二") << QString(names::updatePage2) << address3;
}

void TestForm1::buttonOpensItsAddress()
{
    QFETCH(QString, button);
    QFETCH(QString, address);

    QWidget *b = control(button);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(opened(), QStringList{address});

    // The same button again opens the same page again.
    QTest::mouseClick(b, Qt::LeftButton);
    // The record grows with each press, so a second press that was dropped or merged with the
    // first would leave one entry instead of two.
    QCOMPARE(opened(), QStringList({address, address}));
    QVERIFY(form_->isVisible());
}

// Each row pairs a button with its own box. Only http and https addresses are expected to be
// handed on; other schemes, plain program names, a path whose drive letter looks like a scheme,
// and an empty box must open nothing.
void TestForm1::buttonOpensWhatItsBoxHolds_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("handedOn");

    // clang-format off
    QTest::newRow("another http page") << QString(names::quickUpdate) << QString(names::quickUpdateAddress) << "http://127.0.0.1:9000/other?v=3" << true;
    QTest::newRow("an https page") << QString(names::updatePage1) << QString(names::updatePage1Address) << "https://127.0.0.1:8443/releases" << true;
    QTest::newRow("a local file") << QString(names::updatePage2) << QString(names::updatePage2Address) << "file:///etc/passwd" << false;
    QTest::newRow("a script") << QString(names::quickUpdate) << QString(names::quickUpdateAddress) << "javascript:alert(1)" << false;
    QTest::newRow("a program") << QString(names::updatePage1) << QString(names::updatePage1Address) << "calc.exe" << false;
    QTest::newRow("a program with a path") << QString(names::updatePage2) << QString(names::updatePage2Address) << "C:\\Windows\\System32\\calc.exe" << false;
    QTest::newRow("another scheme") << QString(names::quickUpdate) << QString(names::quickUpdateAddress) << "ms-settings:windowsupdate" << false;
    QTest::newRow("nothing") << QString(names::updatePage1) << QString(names::updatePage1Address) << "" << false;
    // clang-format on
}

void TestForm1::buttonOpensWhatItsBoxHolds()
{
    QFETCH(QString, button);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(bool, handedOn);

    // No key reaches a box; what the program has put there is what the
    // button opens, and only a web page is handed on.
    auto *edit = qobject_cast<QLineEdit *>(control(box));
    edit->setText(typed);

    QTest::mouseClick(control(button), Qt::LeftButton);
    // A refused text must leave the record empty, not just lack the typed address. The checks
    // after it make sure that the box isn't corrected or cleared and that the window stays open.
    QCOMPARE(opened(), handedOn ? QStringList{typed} : QStringList());
    QCOMPARE(edit->text(), typed);
    QVERIFY(form_->isVisible());
}

// Every button is pressed with both outcomes, as the window must look the same whether the address
// was opened or not.
void TestForm1::pressLeavesWindowAsItWas_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("handlerFails");

    QTest::newRow("快速更新 opened") << QString(names::quickUpdate) << address1 << false;
    QTest::newRow("更新页面一 opened") << QString(names::updatePage1) << address2 << false;
    QTest::newRow("更新页面二 opened") << QString(names::updatePage2) << address3 << false;
    QTest::newRow("快速更新 failing") << QString(names::quickUpdate) << address1 << true;
    QTest::newRow("更新页面一 failing") << QString(names::updatePage1) << address2 << true;
    QTest::newRow("更新页面二 failing") << QString(names::updatePage2) << address3 << true;
}

void TestForm1::pressLeavesWindowAsItWas()
{
    QFETCH(QString, button);
    QFETCH(QString, address);
    QFETCH(bool, handlerFails);

    // Replaces the window from init() with one that uses the real desktop layer, where the failing
    // opener takes the call.
    if (handlerFails) {
        showForm(system_);
        if (QTest::currentTestFailed())
            return;
    }
    // What reached the desktop, as the opener would record it.
    const auto calls = [&] {
        if (handlerFails)
            return failingOpener_->calls();
        QStringList lines;
        for (const QString &url : opened())
            lines << OpenerStandIn::call(url);
        return lines;
    };
    const QString call = OpenerStandIn::call(address);

    QWidget *b = control(button);
    // The focus moves before the first snapshot because the snapshot records it. Otherwise the
    // exit button's initial focus would count as a difference.
    b->setFocus(Qt::TabFocusReason);
    const QStringList before = snapshot();

    // keyClick() sends press and release together, so a button that works normally is no longer
    // down when the second snapshot is taken.
    QTest::keyClick(b, Qt::Key_Space);
    // The check is repeated until it holds, as the opener is a separate process and may record its
    // call some time after the press.
    QTRY_COMPARE(calls(), QStringList{call});
    QCOMPARE(snapshot(), before);

    // Still usable: the same press goes out again.
    QTest::keyClick(b, Qt::Key_Space);
    QTRY_COMPARE(calls(), QStringList({call, call}));
    QCOMPARE(snapshot(), before);
}

// A key of 0 stands for the mouse click.
void TestForm1::exitClosesWindow_data()
{
    QTest::addColumn<int>("key");

    QTest::newRow("click") << 0;
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("return") << int(Qt::Key_Return);
}

void TestForm1::exitClosesWindow()
{
    QFETCH(int, key);

    QWidget *exit = control(QString(names::exit));
    // The keys go to the focused widget and not to the exit button by name, so these rows also
    // depend on that button having the focus at the start.
    if (key)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    else
        QTest::mouseClick(exit, Qt::LeftButton);
    QTRY_VERIFY(!form_->isVisible());
    QVERIFY(opened().isEmpty());
}

void TestForm1::textsReadableOnADarkDesktop_data()
{
    QTest::addColumn<bool>("beforeMade");
    QTest::newRow("a dark desktop as the window is made") << true;
    QTest::newRow("the desktop turns dark while it is shown") << false;
}

// Without beforeMade, the window that init() built under the ordinary palette has to take up the
// change while shown. With it, a new window is built under the dark palette. cleanup() restores
// the palette in either case.
void TestForm1::textsReadableOnADarkDesktop()
{
    QFETCH(bool, beforeMade);
    QApplication::setPalette(darkDesktopPalette());
    if (beforeMade) {
        showForm(recording_);
        if (QTest::currentTestFailed())
            return;
    }
    // The window follows the desktop, its texts light on dark.
    QTRY_COMPARE(form_->palette().color(QPalette::Window), darkDesktopPalette().color(QPalette::Window));
    // Waiting for the window's colour first keeps the contrasts from being measured halfway
    // through the change. The two disabled labels are not among the names checked.
    for (const QLatin1String name :
         {names::notice, names::quickUpdate, names::updatePage1, names::updatePage2, names::exit}) {
        const int contrast = textContrast(*form_, *control(QString(name)));
        QVERIFY2(contrast >= 128, qPrintable(QStringLiteral("%1: %2").arg(name).arg(contrast)));
    }
}

// QTEST_MAIN creates the application before the test object. The class has Q_OBJECT in a source
// file, so its moc output is included after it, where the class is complete.
QTEST_MAIN(TestForm1)
#include "tst_form.moc"
