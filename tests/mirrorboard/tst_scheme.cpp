#include "mirrorboard/fullwindow.h"
#include "mirrorboard/labelbutton.h"

#include "shell/desktop.h"
#include "widgets/msgbox.h"

#include "tests/mirrorboard/places.h"
#include "tests/support/editionstatus.h"
#include "tests/support/enginestart.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testhelpers.h"
#include "tests/support/testsettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTest>

#include <memory>

using mirrorboard::ButtonFace;
using mirrorboard::LabelButton;

namespace {

const QColor hover(128, 128, 255);
const QColor pressed(64, 64, 64);

const QStringList schemeLabels{"command1", "command2", "command3", "command4", "command5",
                               "Label1",   "Label2",   "Label11",  "Label12"};
const QStringList schemeShapes{"Label5", "label6", "label7", "label8", "label9"};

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

private:
    void run(const QString &step);
    QColor restingText(const QString &name) const;

    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<RecordingDesktop> desktop;
    std::unique_ptr<mirrorboard::FullWindow> form;
};

void TestFullScheme::init()
{
    server = std::make_unique<LoopbackServer>();
    server->route("/redir.php", Reply::of(Reply::Kind::NoAnswer));
    desktop = std::make_unique<RecordingDesktop>();
    form = std::make_unique<mirrorboard::FullWindow>(loopbackSettings(*server, *server, *server), *desktop);
    // The start page's completion enables every label-button again.
    showUntilStartPageComplete(*form, fullStatus);
}

void TestFullScheme::cleanup()
{
    form.reset();
    desktop.reset();
    server.reset();
}

// Steps: "move W", "press W", "release W", the last two with a "right" or
// "middle" to name another button than the left, and "disable C", with W a
// place of placeIn() and C a control; any other step fails the test.
void TestFullScheme::run(const QString &step)
{
    const QStringList words = step.split(' ');
    const QString &action = words[0];
    const std::optional<QPoint> at = placeIn(*form, words.value(1));
    const bool pressOrRelease = action == "press" || action == "release";
    const bool otherButton = words.value(2) == "right" || words.value(2) == "middle";
    QWindow *window = form->windowHandle();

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
    } else if (QWidget *control = words.value(1).isEmpty() ? nullptr : form->findChild<QWidget *>(words[1]);
               action == "disable" && words.size() == 2 && control) {
        control->setEnabled(false);
    } else {
        QFAIL(qPrintable("unknown step: " + step));
    }
    QTest::qWait(20);
}

QColor TestFullScheme::restingText(const QString &name) const
{
    if (name.startsWith("command"))
        return Qt::black;
    if (name == "Label1" || name == "Label2")
        return QColor(64, 64, 64);
    return QApplication::palette().color(QPalette::Light);
}

void TestFullScheme::colourScheme_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("lit");
    QTest::addColumn<QStringList>("dark");

    QTest::newRow("hover lights a label")
        << QStringList{"move surface", "move command2"} << QStringList{"command2"} << QStringList{};
    QTest::newRow("hover on every link")
        << QStringList{"move Label1", "move Label2", "move Label11", "move Label12"}
        << QStringList{"Label1", "Label2", "Label11", "Label12"} << QStringList{};
    QTest::newRow("surface resets all")
        << QStringList{"move command1", "move Label1", "move command3", "move surface"} << QStringList{}
        << QStringList{};
    QTest::newRow("press without move keeps the dark fill")
        << QStringList{"move command1", "press command1", "release command1"} << QStringList{"command1"}
        << QStringList{"Label5"};
    QTest::newRow("the shape's margin resets")
        << QStringList{"move command1", "press command1", "release command1", "move margin"} << QStringList{}
        << QStringList{};
    QTest::newRow("right and middle presses darken")
        << QStringList{"move command2", "press command2 right",  "release surface right",
                       "move command3", "press command3 middle", "release command3 middle"}
        << QStringList{"command2", "command3"} << QStringList{"label6", "label7"};
    QTest::newRow("the pressed label keeps the pointer until release")
        << QStringList{"move command1", "press command1", "move surface", "move WebBrowser1"}
        << QStringList{"command1"} << QStringList{"Label5"};
    QTest::newRow("title and check box change nothing")
        << QStringList{"move command1", "move Label13", "move Check1"} << QStringList{"command1"}
        << QStringList{};
    QTest::newRow("the browser changes nothing")
        << QStringList{"move Label2", "move WebBrowser1"} << QStringList{"Label2"} << QStringList{};
    QTest::newRow("a disabled label counts as surface")
        << QStringList{"disable command1", "move command2", "move command1"} << QStringList{}
        << QStringList{};
    QTest::newRow("a press on a disabled label darkens nothing")
        << QStringList{"disable command3", "press command3", "release command3"} << QStringList{}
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
        QVERIFY2(form->findChild<LabelButton *>(name)->textColor() == expected, qPrintable(name));
    }
    const QColor btnFace = QApplication::palette().color(QPalette::Button);
    for (const QString &name : schemeShapes)
        QCOMPARE(form->findChild<ButtonFace *>(name)->fillColor(), dark.contains(name) ? pressed : btnFace);
    QCOMPARE(form->findChild<LabelButton *>("Label13")->textColor(), QColor(0, 255, 0));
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
    QTest::newRow("about") << "Label1" << Qt::LeftButton << about << QList<QUrl>{};
    QTest::newRow("about by right click") << "Label1" << Qt::RightButton << about << QList<QUrl>{};
    QTest::newRow("update") << "Label2" << Qt::LeftButton << prompt << download;
    QTest::newRow("update by right click") << "Label2" << Qt::RightButton << prompt << download;
}

void TestFullScheme::messageBoxes()
{
    QFETCH(QString, link);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, text);
    QFETCH(QList<QUrl>, opened);

    QList<widgets::MessageBoxContent> seen;
    QList<QUrl> openedWhileShown{QUrl("not-yet:")};
    widgets::setNextMessageBoxAnswer(QMessageBox::Ok, [&](const widgets::MessageBoxContent &box) {
        seen.append(box);
        openedWhileShown = desktop->opened;
    });
    QTest::mouseClick(form->findChild<LabelButton *>(link), button);

    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].owner, form.get());
    QCOMPARE(seen[0].title, QStringLiteral("Lumora社区最新地址发布器"));
    QCOMPARE(seen[0].text, text);
    QCOMPARE(seen[0].buttons, QMessageBox::Ok);
    QCOMPARE(seen[0].icon, QMessageBox::NoIcon);
    QCOMPARE(seen[0].modality, Qt::ApplicationModal);
    QVERIFY(openedWhileShown.isEmpty());
    QCOMPARE(desktop->opened, opened);
}

QTEST_MAIN(TestFullScheme)
#include "tst_scheme.moc"
