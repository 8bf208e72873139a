#include "mirrorboard/fullwindow.h"

#include "config/objectnames.h"
#include "shell/desktop.h"
#include "widgets/msgbox.h"

#include "tests/support/editionstatus.h"
#include "tests/support/enginestart.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testhelpers.h"
#include "tests/support/testsettings.h"
#include "tests/support/timeouts.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

#include <memory>
#include <numeric>

namespace names = objectnames::full;

namespace {

const QColor markColour(128, 128, 255);

// The controls Tab stops at, by name; the page holds the focus in its surface.
QString focusedControl(const QWidget &form)
{
    for (QWidget *w = QApplication::focusWidget(); w && w != &form; w = w->parentWidget()) {
        if (!w->objectName().isEmpty() && form.findChild<QWidget *>(w->objectName()) == w &&
            w->parentWidget() == &form)
            return w->objectName();
    }
    return QStringLiteral("(none)");
}

// What the window shows on the line round a widget, `offset` pixels out:
// the colours at its corners and in the middle of its sides.
QStringList coloursRound(QWidget &form, const QWidget &widget, int offset)
{
    const QImage shown = form.grab().toImage();
    const QRect line =
        QRect(widget.mapTo(&form, QPoint(0, 0)), widget.size()).adjusted(-offset, -offset, offset, offset);
    const QPoint centre = line.center();
    QStringList colours;
    for (const QPoint &at :
         {line.topLeft(), QPoint(centre.x(), line.top()), line.topRight(), QPoint(line.right(), centre.y()),
          line.bottomRight(), QPoint(centre.x(), line.bottom()), line.bottomLeft(),
          QPoint(line.left(), centre.y())})
        colours.append(shown.pixelColor(at).name());
    return colours;
}

} // namespace

// What the keyboard meets in the full edition beyond the stops themselves
// (programs/keyboard): where the focus goes on from a fetch it pressed, and
// where it is shown before the first key.
class TestFullKeys : public QObject
{
    Q_OBJECT
public:
    // Started as the programs start.
    static void initMain() { prepareEngineAsProgramsDo(); }

private slots:
    void init();
    void cleanup();

    void focusGoesOnFromAPressedFetch_data();
    void focusGoesOnFromAPressedFetch();
    void firstFocusShowsItsMark();

private:
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void tabTo(const QString &name);
    QList<int> requestsByChannel() const;

    std::unique_ptr<LoopbackServer> servers_[3];
    RecordingDesktop desktop_;
    std::unique_ptr<mirrorboard::FullWindow> form_;
};

void TestFullKeys::init()
{
    for (auto &server : servers_) {
        server = std::make_unique<LoopbackServer>();
        server->route("/redir.php",
                      Reply::page("<html><head><title>latest</title></head><body>"
                                  "<p><a href='http://127.0.0.1:9/'>forum</a></p></body></html>"));
    }
    form_ = std::make_unique<mirrorboard::FullWindow>(
        loopbackSettings(*servers_[0], *servers_[1], *servers_[2]), desktop_);
}

void TestFullKeys::cleanup()
{
    widgets::clearNextMessageBoxAnswer();
    form_.reset();
    for (auto &server : servers_)
        server.reset();
}

// A key where the window system sends it: to the focused control, or to the
// window when none has the focus.
void TestFullKeys::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : form_.get(), key, modifiers);
}

// From the page, which takes a Tab or more for its own links before the
// focus leaves it.
void TestFullKeys::tabTo(const QString &name)
{
    for (int presses = 0; presses < 20 && focusedControl(*form_) != name; ++presses) {
        const QString from = focusedControl(*form_);
        key(Qt::Key_Tab);
        waitFor([&] { return focusedControl(*form_) != from; }, timeouts::reaction);
    }
    QCOMPARE(focusedControl(*form_), name);
}

QList<int> TestFullKeys::requestsByChannel() const
{
    QList<int> counts;
    for (const auto &server : servers_)
        counts.append(int(server->requestsFor("/redir.php").size()));
    return counts;
}

void TestFullKeys::focusGoesOnFromAPressedFetch_data()
{
    // From the first fetch control, reached by Tab: keys by name, "sent" for
    // the wait until a press's request has reached its server, as a hand is
    // slower than that, and "page" until the first fetch's page has come.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("firstAnswers");
    QTest::addColumn<QList<int>>("requests");
    QTest::addColumn<bool>("checked");
    // Where the focus is once every fetch that can end has ended.
    QTest::addColumn<QString>("endsOn");

    const QString fetch2(names::fetch2);
    QTest::newRow("Return, Tab, Space while the first loads")
        << QStringList{"Return", "sent", "Tab", "Space"} << false << QList<int>{1, 1, 0} << false << fetch2;
    QTest::newRow("Return, Tab, Space once the first has come")
        << QStringList{"Return", "page", "Tab", "Space"} << true << QList<int>{1, 1, 0} << false << fetch2;
    QTest::newRow("Return, Tab, Space, Tab, Return: each channel once")
        << QStringList{"Return", "sent", "Tab", "Space", "sent", "Tab", "Return"} << false
        << QList<int>{1, 1, 1} << false << QString(names::fetch3);
    QTest::newRow("Return, Shift+Tab, Space: the check box before it")
        << QStringList{"Return", "sent", "Backtab", "Space"} << false << QList<int>{1, 0, 0} << true
        << QString(names::keepOnTop);
    QTest::newRow("Return, Return, Space: no other control moved to")
        << QStringList{"Return", "sent", "Return", "Space"} << false << QList<int>{1, 0, 0} << false
        << QStringLiteral("(none)");
}

void TestFullKeys::focusGoesOnFromAPressedFetch()
{
    QFETCH(QStringList, keys);
    QFETCH(bool, firstAnswers);
    QFETCH(QList<int>, requests);
    QFETCH(bool, checked);
    QFETCH(QString, endsOn);
    if (!firstAnswers)
        servers_[0]->route("/redir.php", Reply::of(Reply::Kind::NoAnswer));
    int boxes = 0;
    widgets::setNextMessageBoxAnswer(QMessageBox::Ok, [&](const widgets::MessageBoxContent &) { ++boxes; });
    showUntilStartPageComplete(*form_, fullStatus);
    if (QTest::currentTestFailed())
        return;
    tabTo(QString(names::fetch1));
    if (QTest::currentTestFailed())
        return;

    int sent = 0;
    const auto allSent = [this] {
        const QList<int> counts = requestsByChannel();
        return std::accumulate(counts.cbegin(), counts.cend(), 0);
    };
    for (const QString &each : std::as_const(keys)) {
        if (each == "sent") {
            ++sent;
            QTRY_COMPARE_WITH_TIMEOUT(allSent(), sent, timeouts::request);
        } else if (each == "page") {
            QTRY_COMPARE_WITH_TIMEOUT(fullStatus.of(*form_), fullStatus.complete, timeouts::load);
            // The pressed control has the focus back.
            QCOMPARE(focusedControl(*form_), QString(names::fetch1));
        } else if (each == "Tab" || each == "Backtab") {
            key(Qt::Key_Tab, each == "Tab" ? Qt::NoModifier : Qt::ShiftModifier);
        } else {
            key(each == "Return" ? Qt::Key_Return : Qt::Key_Space);
        }
    }

    QTRY_COMPARE_WITH_TIMEOUT(requestsByChannel(), requests, timeouts::request);
    nothingMoreHappens();
    QCOMPARE(requestsByChannel(), requests);
    QCOMPARE(boxes, 0);
    QCOMPARE(form_->isMinimized(), false);
    QCOMPARE(form_->findChild<QCheckBox *>(names::keepOnTop)->isChecked(), checked);
    QTRY_COMPARE_WITH_TIMEOUT(focusedControl(*form_), endsOn, timeouts::load);
}

void TestFullKeys::firstFocusShowsItsMark()
{
    showUntilStartPageComplete(*form_, fullStatus);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    const QWidget *page = form_->findChild<QWidget *>(names::page);
    const QWidget *mark = form_->findChild<QWidget *>(QStringLiteral("focusMark"));
    QVERIFY(mark);
    const QStringList marked(8, markColour.name());

    // Before any key: the page has the focus, and shows it two pixels out.
    QTRY_COMPARE(focusedControl(*form_), QString(names::page));
    QTRY_VERIFY(mark->isVisible());
    QCOMPARE(coloursRound(*form_, *page, 2), marked);

    // The pointer in use hides it; the keyboard shows it again where it goes.
    QTest::mouseClick(form_.get(), Qt::LeftButton, {}, QPoint(10, 200));
    QVERIFY(!mark->isVisible());
    QVERIFY2(!coloursRound(*form_, *page, 2).contains(markColour.name()),
             qPrintable(coloursRound(*form_, *page, 2).join(' ')));
    tabTo(QString(names::aboutLink));
    QVERIFY(mark->isVisible());
    QCOMPARE(coloursRound(*form_, *form_->findChild<QWidget *>(names::aboutLink), 1), marked);
}

QTEST_MAIN(TestFullKeys)
#include "tst_keys.moc"
