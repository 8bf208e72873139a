/*
 * Drives a FullWindow on a live X display and checks what the window manager and the X server make
 * of it: shape, opacity, first painted pixels, dragging, minimising and the above state. Each data
 * row gets a fresh server and form from init(), and a test that needs a managed window calls
 * showForm() and gives up if that failed. The drags and taps are made by the xdotool program, so
 * they reach the form through the X server, while the minimise label and the check box are clicked
 * by QTest itself. Results are read both from Qt and from X, often by retrying, since the window
 * manager works in its own time.
 */
#include "mirrorboard/fullwindow.h"
#include "mirrorboard/labelbutton.h"

#include "config/objectnames.h"
#include "shell/desktop.h"

#include "tests/mirrorboard/places.h"
#include "tests/support/editionstatus.h"
#include "tests/support/enginestart.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testhelpers.h"
#include "tests/support/testsettings.h"
#include "tests/support/timeouts.h"
#include "tests/support/xtools.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <memory>

using mirrorboard::LabelButton;
namespace names = objectnames::full;

namespace {

// Takes the id as winId() gives it and hands it on in decimal. The call inside goes to the
// overload that takes strings, as a QString does not convert to a WId.
QString windowProperty(WId window, const char *name)
{
    return windowProperty(QString::number(window), QLatin1String(name));
}

// A hand's pace: the window manager follows a drag motion by motion.
constexpr int pointerPace = 150;

// The window takes the pointer's events as they come, while the hand moves.
void xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(QStringLiteral("xdotool"), arguments);
    QVERIFY2(waitFor([&] { return tool.state() == QProcess::NotRunning; }, timeouts::reaction),
             qPrintable(arguments.join(QLatin1Char(' '))));
    // qWait() runs the event loop, so events that arrive just after the program has ended are
    // handled before the caller's next step.
    QTest::qWait(pointerPace);
}

// Counts the times the window is hidden or shown again.
class VisibilityCounter final : public QObject
{
public:
    int changes = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Show)
            ++changes;
        // The event goes on to the window, so counting it changes nothing about what the window
        // does.
        return false;
    }
};

// Kept as text because it is searched for in the text that windowProperty() returns.
const QString opacityValue = QStringLiteral("3789677025");

// A drag goes 3 x 2 pixels a step, 60 x 40 in all.
constexpr int dragSteps = 20;
// How far behind the pointer a moved window may end.
constexpr int pickUpSlack = 15;

// What xdotool is given for a hand's drag from `from`, once the button is
// down: the pointer goes 60 x 40 pixels in small steps.
QStringList dragFrom(const QPoint &from)
{
    // One xdotool call takes the whole chain, so no new process has to start between two motions.
    // From (100, 100) the first motion goes to (103, 102) and the last to (160, 140), and the
    // twenty sleeps add up to 0.4 seconds.
    QStringList steps;
    for (int step = 1; step <= dragSteps; ++step)
        steps << "mousemove" << QString::number(from.x() + 3 * step) << QString::number(from.y() + 2 * step)
              << "sleep"
              << "0.02";
    return steps;
}

// The steps of a hand's motions, each from where the last one ended.
using Hand = QList<QPoint>;

// Adds up the relative steps, as mousemove wants places on the screen. From (100, 100) the steps
// (60, 0) and (0, 40) give a move to (160, 100), a sleep and a move to (160, 140).
QStringList motions(const QPoint &from, const Hand &hand)
{
    QStringList steps;
    QPoint at = from;
    for (const QPoint &step : hand) {
        // The sleep goes between motions and never after the last one, so that a "mouseup" added
        // by the caller follows that motion at once.
        if (!steps.isEmpty())
            steps << "sleep"
                  << "0.02";
        at += step;
        steps << "mousemove" << QString::number(at.x()) << QString::number(at.y());
    }
    return steps;
}

// Where the X server has the pointer.
QPoint pointerOnScreen()
{
    // With --shell each value stands on a line of its own, as in "X=160". MultilineOption lets ^
    // and $ match at each line, so the name and the number must fill the line between them.
    const QString shell = runTool("xdotool", {"getmouselocation", "--shell"});
    const auto value = [&](const char *name) {
        return QRegularExpression(QLatin1String("^") + QLatin1String(name) + QStringLiteral("=(-?\\d+)$"),
                                  QRegularExpression::MultilineOption)
            .match(shell)
            .captured(1)
            .toInt();
    };
    return QPoint(value("X"), value("Y"));
}

} // namespace

class TestFullWindow : public QObject
{
    Q_OBJECT
public:
    // Started as the programs start.
    static void initMain() { prepareEngineAsProgramsDo(); }

private slots:
    void init();
    void cleanup();

    void shapedBeforeFirstMapped();
    void firstFrameHoldsStartPage();
    void cornersShowWhatLiesBehind_data();
    void cornersShowWhatLiesBehind();
    void drag_data();
    void drag();
    void tapLeavesWindowInPlace_data();
    void tapLeavesWindowInPlace();
    void minimiseAndRestoreKeepShape();
    void keepOnTopTogglesAboveState();
    void windowRegionKeepsCornerInDevicePixels_data();
    void windowRegionKeepsCornerInDevicePixels();

private:
    void showForm();

    std::unique_ptr<LoopbackServer> server_;
    RecordingDesktop desktop_;
    // Declared last, so it is destroyed before the desktop and the server it was built with.
    // cleanup() takes the form down before the server too.
    std::unique_ptr<mirrorboard::FullWindow> form_;
};

// Qt Test runs this before each data row, so no row meets a window that an earlier one moved,
// disabled or minimised. The route is set before the form exists, so it holds for whatever the
// form may ask, and the one server is passed for all three in the settings.
void TestFullWindow::init()
{
    server_ = std::make_unique<LoopbackServer>();
    server_->route("/redir.php", Reply::of(Reply::Kind::NoAnswer));
    form_ =
        std::make_unique<mirrorboard::FullWindow>(loopbackSettings(*server_, *server_, *server_), desktop_);
}

void TestFullWindow::cleanup()
{
    form_.reset();
    server_.reset();
}

// Returns once the start page is complete and the window manager has the window in its normal
// state. A failed check in here leaves only this helper, so callers must look at
// currentTestFailed() before they go on.
void TestFullWindow::showForm()
{
    showUntilStartPageComplete(*form_, fullStatus);
    if (QTest::currentTestFailed())
        return;
    // Managed: a window the window manager still places may be placed again.
    QTRY_VERIFY(windowProperty(form_->winId(), "WM_STATE").contains("Normal"));
}

void TestFullWindow::shapedBeforeFirstMapped()
{
    // winId() makes the native window without showing it, so its properties can be read while it
    // is still unmapped. What is already set at this point holds from the very first frame on the
    // screen.
    const WId window = form_->winId();
    QVERIFY(runTool("xwininfo", {"-id", QString::number(window)}).contains("IsUnMapped"));
    QVERIFY2(windowProperty(window, "_NET_WM_WINDOW_OPACITY").contains(opacityValue),
             qPrintable(windowProperty(window, "_NET_WM_WINDOW_OPACITY")));
    // The expected mask is worked out with the form's own pixel ratio, so the comparison holds on
    // a scaled screen as well.
    QCOMPARE(form_->mask(), mirrorboard::windowRegion(QSize(469, 438), form_->devicePixelRatioF()));
    QCOMPARE(form_->size(), QSize(469, 438));
    QCOMPARE(form_->windowTitle(), QStringLiteral("Vantor"));
    QVERIFY(form_->windowFlags() & Qt::FramelessWindowHint);
}

void TestFullWindow::firstFrameHoldsStartPage()
{
    form_->showWithStartPage();
    // What the screen shows inside the browser's margin, from the moment the
    // window is mapped: never the empty browser's light, and soon the start
    // page's dark.
    auto *browser = form_->findChild<QWidget *>(names::page);
    // Every sample is kept, not just the last: a light frame on the way must fail the test even if
    // the right colour follows it.
    QList<QColor> seen;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeouts::load && (seen.isEmpty() || seen.last() != QColor(0x11, 0x11, 0x12))) {
        // The page loads and paints only while events are handled, so the loop runs them by hand.
        // Each turn is given at most 5 ms, as a longer one could step over a short flash.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const QWindow *window = form_->windowHandle();
        // Until the window is exposed, the pixel at that place belongs to whatever else is on the
        // screen and says nothing about the browser.
        if (!window || !window->isExposed())
            continue;
        const QPoint at = browser->mapToGlobal(QPoint(2, 2));
        // Window 0 stands for the whole screen, so this is the pixel really shown there and not
        // what the widget would paint if asked.
        seen << form_->screen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
    }
    QVERIFY2(!seen.isEmpty(), "never shown");
    QCOMPARE(seen.last(), QColor(0x11, 0x11, 0x12));
    // Dark means a grey value in the lower half: the start page's colour (17, 17, 18) comes to 17,
    // and white would be 255.
    for (const QColor &colour : std::as_const(seen))
        QVERIFY2(qGray(colour.rgb()) < 128, qPrintable(colour.name()));
}

void TestFullWindow::cornersShowWhatLiesBehind_data()
{
    QTest::addColumn<bool>("withStartPage");
    QTest::newRow("shown at once") << false;
    // As the program shows it: on screen once the start page is painted.
    QTest::newRow("shown with its start page") << true;
}

void TestFullWindow::cornersShowWhatLiesBehind()
{
    QFETCH(bool, withStartPage);
    QWidget backdrop(nullptr, Qt::FramelessWindowHint);
    backdrop.setPalette(QPalette(Qt::white));
    backdrop.setAutoFillBackground(true);
    // The backdrop reaches 20 px past the form on each side, so there is white behind each cut
    // corner.
    backdrop.setGeometry(form_->geometry().adjusted(-20, -20, 20, 20));
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    if (withStartPage) {
        form_->showWithStartPage();
        // The window comes up only when the start page is painted, which may take longer than the
        // five seconds QTRY_VERIFY allows by default.
        QTRY_VERIFY_WITH_TIMEOUT(form_->windowHandle() && form_->windowHandle()->isExposed(), 20000);
    } else {
        showForm();
    }
    if (QTest::currentTestFailed())
        return;
    form_->raise();
    const QRect frame = form_->frameGeometry();
    QImage shot;
    // Stores the picture in shot, which anyLit() reads. In the retried condition it has to stand
    // first, so that each try looks at a new picture and the null check comes before any pixel is
    // read.
    auto grab = [&] {
        shot = form_->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
        return shot;
    };
    // The white window behind shows through the cut corners; the window is black.
    auto anyLit = [&](int x0, int y0) {
        // Looks at a square of 3 x 3 pixels, where one that is not pure black is enough. For a
        // frame of 469 x 438 the square at (466, 435) ends on the last pixel, (468, 437).
        for (int y = y0; y < y0 + 3; ++y)
            for (int x = x0; x < x0 + 3; ++x)
                if (qGray(shot.pixel(x, y)) > 0)
                    return true;
        return false;
    };
    // Shown once it is on top.
    QTRY_VERIFY(!grab().isNull() && anyLit(0, 0) && anyLit(frame.width() - 3, frame.height() - 3) &&
                !anyLit(12, 200));
    // No new picture is taken from here on: these checks read the one the last try left in shot.
    QVERIFY(anyLit(0, 0));
    QVERIFY(anyLit(frame.width() - 3, frame.height() - 3));
    QVERIFY(!anyLit(12, 200));
    QVERIFY(!anyLit(frame.width() / 2, frame.height() - 10));
}

void TestFullWindow::drag_data()
{
    QTest::addColumn<QString>("where");
    // The number xdotool gives to mousedown: 1 is the left button, 2 the middle one and 3 the
    // right one.
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("disable");
    QTest::addColumn<bool>("moves");
    // The hand's motions once the button is down; none for the usual drag of
    // small steps, whose window may end a little behind.
    QTest::addColumn<Hand>("hand");
    // The button goes up with the last motion, before the window manager
    // can take the pointer.
    QTest::addColumn<bool>("letGoAtOnce");
    QTest::newRow("left on the surface") << surface << 1 << false << true << Hand() << false;
    QTest::newRow("left on the title")
        << QString(names::statusTitle) << 1 << false << true << Hand() << false;
    QTest::newRow("left on a shape's margin") << margin << 1 << false << true << Hand() << false;
    // Disabled, the label-button lets the window be dragged by it. The row for names::fetch1,
    // which stays enabled, expects the window to stay where it is.
    QTest::newRow("left on a disabled label-button")
        << QString(names::fetch2) << 1 << true << true << Hand() << false;
    QTest::newRow("right on the surface") << surface << 3 << false << false << Hand() << false;
    QTest::newRow("middle on the title")
        << QString(names::statusTitle) << 2 << false << false << Hand() << false;
    QTest::newRow("left on a label-button")
        << QString(names::fetch1) << 1 << false << false << Hand() << false;
    QTest::newRow("left on the about link")
        << QString(names::aboutLink) << 1 << false << false << Hand() << false;
    QTest::newRow("left on the close label")
        << QString(names::close) << 1 << false << false << Hand() << false;
    QTest::newRow("left on the check box")
        << QString(names::keepOnTop) << 1 << false << false << Hand() << false;
    QTest::newRow("left in the browser") << QString(names::page) << 1 << false << false << Hand() << false;

    // The point pressed stays under the pointer, whatever the pace.
    const Hand slow = Hand(30, QPoint(1, 0)) + Hand(20, QPoint(0, 1));
    // Ten motions that end 50 px to the right and 30 px down.
    const Hand steady(10, QPoint(5, 3));
    // The whole way in two jumps, so the pointer may have left the place pressed before the window
    // starts to follow.
    const Hand fast{QPoint(60, 0), QPoint(0, 40)};
    const QString title(names::statusTitle);
    const QString disabled(names::fetch2);
    QTest::newRow("slow hand, 1 px steps, on the surface") << surface << 1 << false << true << slow << false;
    QTest::newRow("slow hand, 1 px steps, on the title") << title << 1 << false << true << slow << false;
    QTest::newRow("5 px steps on the surface") << surface << 1 << false << true << steady << false;
    QTest::newRow("5 px steps on the title") << title << 1 << false << true << steady << false;
    QTest::newRow("5 px steps on a disabled label-button")
        << disabled << 1 << true << true << steady << false;
    QTest::newRow("fast hand, 60 px, on the surface") << surface << 1 << false << true << fast << false;
    QTest::newRow("fast hand, 60 px, on the title") << title << 1 << false << true << fast << false;
    QTest::newRow("fast hand, 60 px, on a shape's margin") << margin << 1 << false << true << fast << false;
    QTest::newRow("flick of 60 px on the surface") << surface << 1 << false << true << Hand{{60, 0}} << true;
    QTest::newRow("flick of 60 px on the title") << title << 1 << false << true << Hand{{60, 0}} << true;
}

void TestFullWindow::drag()
{
    QFETCH(QString, where);
    QFETCH(int, button);
    QFETCH(bool, disable);
    QFETCH(bool, moves);
    QFETCH(Hand, hand);
    QFETCH(bool, letGoAtOnce);
    showForm();
    if (QTest::currentTestFailed())
        return;
    if (disable)
        form_->findChild<QWidget *>(where)->setEnabled(false);
    const QPoint before = form_->pos();
    const std::optional<QPoint> local = placeIn(*form_, where);
    QVERIFY2(local, qPrintable(QStringLiteral("no place called ") + where));
    // The place is found in the form's own coordinates and turned into a place on the screen for
    // xdotool. It is worked out before the press, while the window still stands where it was
    // shown.
    const QPoint from = form_->mapToGlobal(*local);
    const QString b = QString::number(button);

    xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())});
    xdotool({"mousedown", b});
    // Each xdotool() call ends with a pause, which would give the window manager time to take the
    // pointer. For a flick the release therefore goes into the same call as the motion.
    if (letGoAtOnce) {
        xdotool(motions(from, hand) << "mouseup" << b);
    } else {
        xdotool(hand.isEmpty() ? dragFrom(from) : motions(from, hand));
        xdotool({"mouseup", b});
    }

    // Each kind of row has its own measure. A row that must not move compares the position
    // exactly. The usual drag may end up to pickUpSlack behind, which is three steps of 3 + 2
    // pixels. A row with its own hand must have the pressed point within one pixel of the pointer.
    if (!moves) {
        // Waits before comparing, as a move that began late would otherwise go unseen.
        nothingMoreHappens();
        QCOMPARE(form_->pos(), before);
    } else if (hand.isEmpty()) {
        // The point pressed stays under the pointer, but for the steps the
        // window manager takes to pick the move up: one, a few when busy.
        QTRY_VERIFY2((form_->pos() - (before + QPoint(60, 40))).manhattanLength() <= pickUpSlack,
                     qPrintable(QStringLiteral("moved by %1, %2")
                                    .arg(form_->pos().x() - before.x())
                                    .arg(form_->pos().y() - before.y())));
    } else {
        // Where the X server has the window, once the window manager is done.
        const QString window = QString::number(form_->winId());
        // How far the pointer is from the point pressed, asked anew at each call. With the pointer
        // at (170, 160), the window at (160, 140) and a press at (10, 20) inside it, the slip is
        // (0, 0).
        const auto slip = [&] {
            return pointerOnScreen() - windowGeometry(window).client.topLeft() - *local;
        };
        QTRY_VERIFY2(qMax(qAbs(slip().x()), qAbs(slip().y())) <= 1,
                     qPrintable(QStringLiteral("the pointer is %1, %2 off the point pressed")
                                    .arg(slip().x())
                                    .arg(slip().y())));

        // The move is over: the pointer goes on alone.
        const QRect dropped = windowGeometry(window).client;
        const QPoint end = pointerOnScreen();
        // The button is up by now, so a window that still followed would be 30 px and 20 px away
        // from where it was dropped.
        xdotool({"mousemove", QString::number(end.x() + 30), QString::number(end.y() + 20)});
        nothingMoreHappens();
        QCOMPARE(windowGeometry(window).client, dropped);
    }
    QVERIFY(form_->isVisible());
}

void TestFullWindow::tapLeavesWindowInPlace_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("disable");
    QTest::newRow("tap on the surface") << surface << false;
    QTest::newRow("tap on the title") << QString(names::statusTitle) << false;
    QTest::newRow("tap on a shape's margin") << margin << false;
    QTest::newRow("tap on a disabled label-button") << QString(names::fetch2) << true;
}

void TestFullWindow::tapLeavesWindowInPlace()
{
    QFETCH(QString, where);
    QFETCH(bool, disable);
    showForm();
    if (QTest::currentTestFailed())
        return;
    if (disable)
        form_->findChild<QWidget *>(where)->setEnabled(false);
    const QPoint before = form_->pos();
    const QPoint from = form_->mapToGlobal(*placeIn(*form_, where));

    // Press and release with no time between, as a touchpad's tap gives them.
    xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "click", "1"});
    // The pointer goes 60 x 40 px in four motions with no button down. If the tap had started a
    // move that never ended, the window would be carried along.
    for (int step = 1; step <= 4; ++step)
        xdotool({"mousemove", QString::number(from.x() + 15 * step), QString::number(from.y() + 10 * step)});
    nothingMoreHappens();
    QCOMPARE(form_->pos(), before);

    // Nothing was left half started: a drag after it moves the window as usual.
    xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"});
    xdotool(dragFrom(from));
    xdotool({"mouseup", "1"});
    // The position from before the tap still serves as the start, since the check above found the
    // window there.
    QTRY_VERIFY((form_->pos() - (before + QPoint(60, 40))).manhattanLength() <= pickUpSlack);
}

void TestFullWindow::minimiseAndRestoreKeepShape()
{
    showForm();
    if (QTest::currentTestFailed())
        return;
    const QPoint before = form_->pos();
    const QRegion mask = form_->mask();
    // The click uses the right button, and that has to be enough to minimise the window.
    QTest::mouseClick(form_->findChild<LabelButton *>(names::minimise), Qt::RightButton);
    QTRY_VERIFY(form_->isMinimized());
    // isMinimized() is Qt's view and WM_STATE the window manager's. Both are awaited, so that the
    // restore does not begin while the window is still being put away.
    QTRY_VERIFY(windowProperty(form_->winId(), "WM_STATE").contains("Iconic"));

    form_->showNormal();
    form_->activateWindow();
    QTRY_VERIFY(!form_->isMinimized());
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QTRY_VERIFY(windowProperty(form_->winId(), "WM_STATE").contains("Normal"));
    // The window has been taken off the screen and put back by now, so place, mask and opacity are
    // compared with what held before.
    QCOMPARE(form_->pos(), before);
    QCOMPARE(form_->mask(), mask);
    QVERIFY(windowProperty(form_->winId(), "_NET_WM_WINDOW_OPACITY").contains(opacityValue));
}

void TestFullWindow::keepOnTopTogglesAboveState()
{
    showForm();
    if (QTest::currentTestFailed())
        return;
    const QRect geometry = form_->geometry();
    const WId window = form_->winId();
    auto *check = form_->findChild<QCheckBox *>(names::keepOnTop);
    // Changing a widget's window flags in Qt hides it and may give it a new native window. The
    // counter and the comparison of winId() would show that, as the state has to change on the
    // window as it stands.
    VisibilityCounter counter;
    form_->installEventFilter(&counter);
    QVERIFY(!windowProperty(window, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"));

    // The box starts unchecked, so three clicks switch it on, off and on again. The last one shows
    // that switching on still works after switching off.
    for (const bool above : {true, false, true}) {
        QTest::mouseClick(check, Qt::LeftButton);
        QCOMPARE(check->isChecked(), above);
        // The property changes only when the window manager has acted on the request, hence the
        // retry.
        QTRY_COMPARE(windowProperty(window, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"), above);
        nothingMoreHappens();
        QCOMPARE(form_->geometry(), geometry);
        QCOMPARE(form_->winId(), window);
    }
    QCOMPARE(counter.changes, 0);
    // Counts from init() on: neither showing the form nor the clicks may have sent this server a
    // request.
    QCOMPARE(server_->requests().size(), 0);
}

void TestFullWindow::windowRegionKeepsCornerInDevicePixels_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("inside");
    // The points are in the window's own units, while the cut keeps its size in device pixels. At
    // ratio 1.0 the point (5, 5) lies 5 device pixels in and is cut. At 1.25 the same point lies
    // 6.25 device pixels in and is inside.
    QTest::newRow("96 dpi: the very corner is cut") << 1.0 << QPoint(0, 0) << false;
    QTest::newRow("96 dpi: 5 px in is still cut") << 1.0 << QPoint(5, 5) << false;
    QTest::newRow("96 dpi: 7 px in is inside") << 1.0 << QPoint(7, 7) << true;
    // The last pixel of 469 x 438 is (468, 437), so this point lies one pixel in from the corner
    // both ways.
    QTest::newRow("96 dpi: opposite corner cut") << 1.0 << QPoint(467, 436) << false;
    QTest::newRow("96 dpi: edge middle inside") << 1.0 << QPoint(0, 219) << true;
    QTest::newRow("120 dpi: the very corner is cut") << 1.25 << QPoint(0, 0) << false;
    QTest::newRow("120 dpi: 5 px in is inside") << 1.25 << QPoint(5, 5) << true;
    QTest::newRow("120 dpi: opposite corner cut") << 1.25 << QPoint(468, 437) << false;
}

void TestFullWindow::windowRegionKeepsCornerInDevicePixels()
{
    QFETCH(qreal, ratio);
    QFETCH(QPoint, point);
    QFETCH(bool, inside);
    const QRegion region = mirrorboard::windowRegion(QSize(469, 438), ratio);
    // Cutting the corners must not shrink the region: the straight parts of the edges still reach
    // the full size.
    QCOMPARE(region.boundingRect(), QRect(0, 0, 469, 438));
    QCOMPARE(region.contains(point), inside);
}

// The macro calls initMain() before it makes the QApplication, so the engine is prepared by the
// time the application starts.
QTEST_MAIN(TestFullWindow)
#include "tst_window.moc"
