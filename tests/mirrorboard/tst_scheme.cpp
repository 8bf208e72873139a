/*
 * Drives the full window with scripted mouse steps and checks the colours of its labels and
 * shapes, the message boxes of its two links, and that a dark application palette leaves its look
 * alone. init() saves the palette and builds a loopback server, a recording desktop and a shown
 * window afresh for each row; cleanup() undoes this in reverse. The colour rows are lists of step
 * strings which run() parses and turns into events, and the colours are compared once the whole
 * list has run. The palette rows compare two grabs of the window pixel by pixel.
 */
#include "mirrorboard/fullwindow.h"
#include "mirrorboard/labelbutton.h"

#include "config/objectnames.h"
#include "shell/desktop.h"
#include "widgets/layout.h"
#include "widgets/msgbox.h"

#include "tests/mirrorboard/places.h"
#include "tests/support/editionstatus.h"
#include "tests/support/enginestart.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testhelpers.h"
#include "tests/support/testsettings.h"
#include "tests/widgets/darkdesktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPainter>
#include <QTest>

#include <memory>

using mirrorboard::ButtonFace;
using mirrorboard::LabelButton;
namespace names = objectnames::full;

namespace {

// The text colour of a label that is lit; the shapes keep their fill on hover.
const QColor hover(128, 128, 255);
// The fill of a shape after a press on its label; the label's text keeps the hover colour
// meanwhile.
const QColor pressed(64, 64, 64);

// The five fetch controls first.
const QStringList schemeLabels{names::fetch1,       names::fetch2,       names::fetch3,
                               names::hiddenFetch4, names::hiddenFetch5, names::aboutLink,
                               names::updateLink,   names::minimise,     names::close};
// Kept apart from the labels because a shape is looked up as a ButtonFace and judged by its fill,
// a label as a LabelButton and judged by its text.
const QStringList schemeShapes{names::fetchFace1, names::fetchFace2, names::fetchFace3,
                               names::hiddenFetchFace4, names::hiddenFetchFace5};

// The steps of a row, on a place of placeIn(): "move W", "press W" and
// "release W", the last two with a "right" or "middle" to name another
// button than the left, and "disable C" with C a control.
QString move(const QString &where)
{
    return QStringLiteral("move ") + where;
}
QString press(const QString &where, const QString &button = QString())
{
    // Without a button the joined string ends in a space; trimming it leaves two words, not three
    // with an empty last one, and run() takes two words to mean the left button.
    return (QStringLiteral("press ") + where + QLatin1Char(' ') + button).trimmed();
}
QString release(const QString &where, const QString &button = QString())
{
    return (QStringLiteral("release ") + where + QLatin1Char(' ') + button).trimmed();
}
QString disable(const QString &control)
{
    return QStringLiteral("disable ") + control;
}

// What the window shows, its page aside: the page shows what its document
// says, whatever the desktop.
QImage lookOf(mirrorboard::FullWindow &form)
{
    QImage shown = form.grab().toImage();
    const QWidget *page = form.findChild<QWidget *>(names::page);
    // The page's rectangle gets one flat colour in both grabs, so it can never count as a
    // difference. The painter is a temporary and has finished with the image by the end of the
    // statement.
    QPainter(&shown).fillRect(QRect(page->mapTo(&form, QPoint(0, 0)), page->size()), Qt::magenta);
    return shown;
}

} // namespace

class TestFullScheme : public QObject
{
    Q_OBJECT
public:
    // Started as the programs start.
    static void initMain() { prepareEngineAsProgramsDo(); }

private slots:
    void init();
    void cleanup();

    void colourScheme_data();
    void colourScheme();
    void messageBoxes_data();
    void messageBoxes();
    void darkDesktopLeavesTheLookAsItWas_data();
    void darkDesktopLeavesTheLookAsItWas();

private:
    void run(const QString &step);
    QColor restingText(const QString &name) const;

    void makeForm();

    std::unique_ptr<LoopbackServer> server_;
    std::unique_ptr<RecordingDesktop> desktop_;
    // Declared after the server and the desktop it is built with, so that implicit destruction,
    // too, takes the window first.
    std::unique_ptr<mirrorboard::FullWindow> form_;
    QPalette desktopPalette_;
};

void TestFullScheme::init()
{
    // Saved before a row can change it, since the palette belongs to the application and would
    // outlast the row's window.
    desktopPalette_ = QApplication::palette();
    server_ = std::make_unique<LoopbackServer>();
    // A fetch that a row's click sets off gets no page back, so no completed load interferes with
    // the colours under test.
    server_->route("/redir.php", Reply::of(Reply::Kind::NoAnswer));
    desktop_ = std::make_unique<RecordingDesktop>();
    makeForm();
}

void TestFullScheme::makeForm()
{
    // All three channels share the one server. On a second call within a test the new window is
    // built before the assignment destroys the old one.
    form_ =
        std::make_unique<mirrorboard::FullWindow>(loopbackSettings(*server_, *server_, *server_), *desktop_);
    // The start page's completion enables every label-button again.
    showUntilStartPageComplete(*form_, fullStatus);
}

void TestFullScheme::cleanup()
{
    // Put back even when the test failed half way, as cleanup() runs then too; otherwise the next
    // row would start from the dark palette.
    QApplication::setPalette(desktopPalette_);
    form_.reset();
    desktop_.reset();
    server_.reset();
}

// Any step but those of move(), press(), release() and disable() fails the test.
void TestFullScheme::run(const QString &step)
{
    // words[0] exists even for an empty step, as split() then gives one empty word. Later words
    // are read with value(), which gives an empty string when the word is missing.
    const QStringList words = step.split(' ');
    const QString &action = words[0];
    const std::optional<QPoint> at = placeIn(*form_, words.value(1));
    const bool pressOrRelease = action == "press" || action == "release";
    const bool otherButton = words.value(2) == "right" || words.value(2) == "middle";
    // Events go to the native window rather than to a chosen widget, so Qt itself decides who
    // receives them. The rows on disabled labels and on a held button depend on that delivery.
    QWindow *window = form_->windowHandle();

    if (action == "move" && words.size() == 2 && at) {
        QTest::mouseMove(window, *at);
    } else if (pressOrRelease && (words.size() == 2 || (words.size() == 3 && otherButton)) && at) {
        const Qt::MouseButton button = words.value(2) == "right"    ? Qt::RightButton
                                       : words.value(2) == "middle" ? Qt::MiddleButton
                                                                    : Qt::LeftButton;
        if (action == "press")
            QTest::mousePress(window, button, {}, *at);
        else
            QTest::mouseRelease(window, button, {}, *at);
    } else if (QWidget *control = words.value(1).isEmpty() ? nullptr : form_->findChild<QWidget *>(words[1]);
               action == "disable" && words.size() == 2 && control) {
        // Not undone here: the next row gets a new window from init().
        control->setEnabled(false);
    } else {
        // QFAIL returns from run() alone, so the caller has to ask currentTestFailed() before it
        // goes on to the next step.
        QFAIL(qPrintable("unknown step: " + step));
    }
}

QColor TestFullScheme::restingText(const QString &name) const
{
    // Relies on the fetch controls leading schemeLabels: hiddenFetch5 has index 4 and rests black,
    // aboutLink has index 5 and goes on to the next test.
    if (schemeLabels.indexOf(name) < 5)
        return Qt::black;
    if (name == names::aboutLink || name == names::updateLink)
        return QColor(64, 64, 64);
    // What remains of schemeLabels here is minimise and close.
    return widgets::lightPalette().color(QPalette::Light);
}

void TestFullScheme::colourScheme_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("lit");
    QTest::addColumn<QStringList>("dark");

    QTest::newRow("hover lights a label")
        << QStringList{move(surface), move(names::fetch2)} << QStringList{names::fetch2} << QStringList{};
    // Lit labels add up: moving straight from one to the next resets none, so all four are still
    // lit at the end.
    QTest::newRow("hover on every link")
        << QStringList{move(names::aboutLink), move(names::updateLink), move(names::minimise),
                       move(names::close)}
        << QStringList{names::aboutLink, names::updateLink, names::minimise, names::close} << QStringList{};
    QTest::newRow("surface resets all")
        << QStringList{move(names::fetch1), move(names::aboutLink), move(names::fetch3), move(surface)}
        << QStringList{} << QStringList{};
    QTest::newRow("press without move keeps the dark fill")
        << QStringList{move(names::fetch1), press(names::fetch1), release(names::fetch1)}
        << QStringList{names::fetch1} << QStringList{names::fetchFace1};
    QTest::newRow("the shape's margin resets")
        << QStringList{move(names::fetch1), press(names::fetch1), release(names::fetch1), move(margin)}
        << QStringList{} << QStringList{};
    // The first release happens over the surface, yet fetch2 stays lit and dark: the label that
    // took the press also gets the release, and the surface sees no move.
    QTest::newRow("right and middle presses darken")
        << QStringList{move(names::fetch2), press(names::fetch2, "right"),  release(surface, "right"),
                       move(names::fetch3), press(names::fetch3, "middle"), release(names::fetch3, "middle")}
        << QStringList{names::fetch2, names::fetch3} << QStringList{names::fetchFace2, names::fetchFace3};
    // No release follows, so the moves over the surface and the page still belong to fetch1 and
    // reset nothing.
    QTest::newRow("the pressed label keeps the pointer until release")
        << QStringList{move(names::fetch1), press(names::fetch1), move(surface), move(names::page)}
        << QStringList{names::fetch1} << QStringList{names::fetchFace1};
    QTest::newRow("title and check box change nothing")
        << QStringList{move(names::fetch1), move(names::statusTitle), move(names::keepOnTop)}
        << QStringList{names::fetch1} << QStringList{};
    QTest::newRow("the browser changes nothing") << QStringList{move(names::updateLink), move(names::page)}
                                                 << QStringList{names::updateLink} << QStringList{};
    // fetch2 is lit first; the move onto the disabled fetch1 then resets it just as a move onto
    // the surface would, which leaves nothing lit.
    QTest::newRow("a disabled label counts as surface")
        << QStringList{disable(names::fetch1), move(names::fetch2), move(names::fetch1)} << QStringList{}
        << QStringList{};
    QTest::newRow("a press on a disabled label darkens nothing")
        << QStringList{disable(names::fetch3), press(names::fetch3), release(names::fetch3)} << QStringList{}
        << QStringList{};
}

void TestFullScheme::colourScheme()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, lit);
    QFETCH(QStringList, dark);
    for (const QString &step : steps) {
        run(step);
        if (QTest::currentTestFailed())
            return;
    }

    for (const QString &name : schemeLabels) {
        const QColor expected = lit.contains(name) ? hover : restingText(name);
        QVERIFY2(form_->findChild<LabelButton *>(name)->textColor() == expected, qPrintable(name));
    }
    const QColor btnFace = widgets::lightPalette().color(QPalette::Button);
    for (const QString &name : schemeShapes)
        QCOMPARE(form_->findChild<ButtonFace *>(name)->fillColor(), dark.contains(name) ? pressed : btnFace);
    // The title is not among schemeLabels: it stays green whatever the steps were.
    QCOMPARE(form_->findChild<LabelButton *>(names::statusTitle)->textColor(), QColor(0, 255, 0));
}

void TestFullScheme::messageBoxes_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QUrl>>("opened");

    const QString about = QStringLiteral("Lumora社区最新地址发布器\n程序版本: 2.10    ( 美化版beta )\n"
                                         "Update at 2011.08.15 by pelkor\n联系邮箱:tester@example.org");
    const QString prompt = QStringLiteral("下载地址：\nhttp://127.0.0.1:7/p/tesselvantor/downloads/list\n\n\n"
                                          "请尽量下载最新版本！");
    const QList<QUrl> download{QUrl("http://127.0.0.1:7/p/tesselvantor/downloads/list")};
    QTest::newRow("about") << QString(names::aboutLink) << Qt::LeftButton << about << QList<QUrl>{};
    QTest::newRow("about by right click")
        << QString(names::aboutLink) << Qt::RightButton << about << QList<QUrl>{};
    QTest::newRow("update") << QString(names::updateLink) << Qt::LeftButton << prompt << download;
    QTest::newRow("update by right click")
        << QString(names::updateLink) << Qt::RightButton << prompt << download;
}

void TestFullScheme::messageBoxes()
{
    QFETCH(QString, link);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, text);
    QFETCH(QList<QUrl>, opened);

    QList<widgets::MessageBoxContent> seen;
    // Starts out non-empty so that the isEmpty() check below can pass only if the callback ran and
    // found nothing opened yet.
    QList<QUrl> openedWhileShown{QUrl("not-yet:")};
    // Has to be set before the click, because the results are checked right after it without any
    // waiting.
    widgets::setNextMessageBoxAnswer(QMessageBox::Ok, [&](const widgets::MessageBoxContent &box) {
        seen.append(box);
        openedWhileShown = desktop_->opened;
    });
    QTest::mouseClick(form_->findChild<LabelButton *>(link), button);

    // Checked first, as the lines below read seen[0].
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].owner, form_.get());
    QCOMPARE(seen[0].title, QStringLiteral("Lumora社区最新地址发布器"));
    QCOMPARE(seen[0].text, text);
    QCOMPARE(seen[0].buttons, QMessageBox::Ok);
    QCOMPARE(seen[0].icon, QMessageBox::NoIcon);
    QCOMPARE(seen[0].modality, Qt::ApplicationModal);
    QVERIFY(openedWhileShown.isEmpty());
    // Read after the box was answered: together with the check above, this shows that the address
    // is opened after the box and not before it.
    QCOMPARE(desktop_->opened, opened);
}

void TestFullScheme::darkDesktopLeavesTheLookAsItWas_data()
{
    QTest::addColumn<bool>("beforeMade");
    QTest::newRow("a dark desktop as the window is made") << true;
    QTest::newRow("the desktop turns dark while it is shown") << false;
}

void TestFullScheme::darkDesktopLeavesTheLookAsItWas()
{
    QFETCH(bool, beforeMade);
    // Taken from the window init() made under the usual palette, before the dark one is set.
    const QImage usual = lookOf(*form_);

    QApplication::setPalette(darkDesktopPalette());
    if (beforeMade) {
        // Replaces the window by one built under the dark palette; in the other row the same
        // window is grabbed twice.
        makeForm();
        if (QTest::currentTestFailed())
            return;
    }

    const QImage now = lookOf(*form_);
    // Equal sizes keep the reads from the first image within its bounds.
    QCOMPARE(now.size(), usual.size());
    QStringList changed;
    // Both loops stop at five differences, enough to show where the look changed without listing a
    // whole window of pixels.
    for (int y = 0; y < now.height() && changed.size() < 5; ++y) {
        for (int x = 0; x < now.width() && changed.size() < 5; ++x) {
            if (now.pixel(x, y) != usual.pixel(x, y))
                changed.append(QStringLiteral("%1,%2 %3 instead of %4")
                                   .arg(x)
                                   .arg(y)
                                   .arg(now.pixelColor(x, y).name(), usual.pixelColor(x, y).name()));
        }
    }
    QCOMPARE(changed, QStringList());
}

// A main with a QApplication, which widgets need; initMain() runs before that object is made.
QTEST_MAIN(TestFullScheme)
#include "tst_scheme.moc"
