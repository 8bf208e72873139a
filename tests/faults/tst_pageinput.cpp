#include "mirrorboard-lite/litewindow.h"
#include "mirrorboard/fullwindow.h"

#include "app/openfailure.h"
#include "browser/enginestart.h"
#include "browser/webbrowser.h"
#include "config/objectnames.h"
#include "shell/desktop.h"

#include "tests/support/editionstatus.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/openerstandin.h"
#include "tests/support/pagescript.h"
#include "tests/support/testhelpers.h"
#include "tests/support/testsettings.h"
#include "tests/support/timeouts.h"
#include "tests/support/xtools.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <memory>

namespace {

// How long the window may be kept from its input at most: a close, a press.
constexpr qint64 answersWithin = 1000;

// Where the pages below put their link, in the page's own pixels.
const QPoint onLink(100, 50);
const QPoint besideLink(300, 200);

// A page of the second channel's host with a link that opens in a new
// window, and a part that never comes. It tells by its title that a click
// reached it. The link takes no focus from a press, so that keys meant for a
// menu do not follow it.
QByteArray pageWithLink(const QByteArray &href)
{
    return "<html style='height:100%'><head><script>addEventListener('click', () => document.title = "
           "'clicked', true);</script></head><body style='margin:0;height:100%'><a href='" +
           href +
           "' target='_blank' onmousedown='event.preventDefault()'"
           " style='display:block;width:200px;height:100px'>link</a><img src='/part'></body></html>";
}

// Closes each message box as it comes up, from inside its modal loop, and
// keeps its text.
class BoxWatch final : public QObject
{
public:
    BoxWatch()
    {
        connect(&poll_, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box->isHidden())
                return;
            texts << box->text();
            box->done(QMessageBox::Ok);
        });
        poll_.start(10);
    }
    QStringList texts;

private:
    QTimer poll_;
};

// How long the event loop was away at most, from its start on.
class StallWatch final : public QObject
{
public:
    StallWatch()
    {
        beat_.setInterval(20);
        connect(&beat_, &QTimer::timeout, this, [this] { longest_ = qMax(longest_, sinceBeat_.restart()); });
        sinceBeat_.start();
        beat_.start();
    }
    // Up to now, whatever holds the loop at this moment included.
    qint64 longest() const { return qMax(longest_, sinceBeat_.elapsed()); }

private:
    qint64 longest_ = 0;
    QElapsedTimer sinceBeat_;
    QTimer beat_;
};

// The windows that lie over the root window and are shown, with their size
// and type, as the X server has them; the page's tooltips left out.
QStringList shownWindows()
{
    QStringList shown;
    const QString children =
        runTool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    const QRegularExpression child(QStringLiteral("^\\s+(0x[0-9a-f]+) .*\\s(\\d+x\\d+)[+-]"),
                                   QRegularExpression::MultilineOption);
    for (auto it = child.globalMatch(children); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString id = match.captured(1);
        if (!runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id})
                 .contains(QLatin1String("IsViewable")))
            continue;
        const QString type =
            windowProperty(id, QStringLiteral("_NET_WM_WINDOW_TYPE")).section(QLatin1Char('='), 1);
        if (!type.contains(QLatin1String("TOOLTIP")))
            shown << id + QLatin1Char(' ') + match.captured(2) + type;
    }
    return shown;
}

QStringList newlyShown(const QStringList &before)
{
    QStringList added;
    for (const QString &window : shownWindows()) {
        if (!before.contains(window))
            added << window;
    }
    return added;
}

// The user's own input, through the X server.
void xdotool(const QStringList &arguments)
{
    runTool(QStringLiteral("xdotool"), arguments);
}

void pointAt(const QPoint &onScreen)
{
    xdotool({QStringLiteral("mousemove"), QString::number(onScreen.x()), QString::number(onScreen.y())});
}

struct EditionWindow
{
    std::unique_ptr<QWidget> form;
    browser::WebBrowser *browser = nullptr;
    QList<QWidget *> fetchControls; // channels 1 to 3
    EditionStatus status;
};

using WindowMaker = EditionWindow (*)(const Settings &, shell::Desktop &);

template <typename Form>
EditionWindow makeWindow(const Settings &settings, shell::Desktop &desktop, const EditionStatus &status,
                         const QString &page, std::initializer_list<QLatin1String> fetchControls)
{
    EditionWindow window{std::make_unique<Form>(settings, desktop), nullptr, {}, status};
    window.browser = window.form->template findChild<browser::WebBrowser *>(page);
    for (const QLatin1String name : fetchControls)
        window.fetchControls << window.form->template findChild<QWidget *>(name);
    return window;
}

EditionWindow fullWindow(const Settings &settings, shell::Desktop &desktop)
{
    namespace names = objectnames::full;
    return makeWindow<mirrorboard::FullWindow>(settings, desktop, fullStatus, names::page,
                                               {names::fetch1, names::fetch2, names::fetch3});
}

EditionWindow liteWindow(const Settings &settings, shell::Desktop &desktop)
{
    namespace names = objectnames::lite;
    return makeWindow<lite::LiteWindow>(settings, desktop, liteStatus, names::page,
                                        {names::fetch1, names::fetch2, names::fetch3});
}

// The desktop's opener as the program has it, a stand-in on its path, and a
// failure told in the program's box over the window.
class Scene
{
public:
    Scene();
    Q_DISABLE_COPY_MOVE(Scene)

    // The window shown until its start page completed.
    void show();
    // The second channel pressed until its page is drawn with a part still
    // loading.
    void showPageStillLoading();
    // A point of the page shown, on the screen.
    QPoint onScreen(const QPoint &inPage) const;
    // A press on the third channel shows its page within its time-out, with
    // one request; then the window is closed.
    void verifyNextPressAndClose();

    LoopbackServer host1, host2, host3;
    OpenerStandIn opener{OpenerStandIn::Outcome::Succeeds};
    shell::SystemDesktop desktop;
    EditionWindow window;
};

// The stand-in first on the path, for this process, which looks the opener
// up, and for the opener; the X server's tools stay on it.
QProcessEnvironment openerEnvironment(const QString &folder)
{
    static const QString usualPath = qEnvironmentVariable("PATH");
    return leaveDesktopSessionWithPath(folder + QLatin1Char(':') + usualPath);
}

Scene::Scene() : desktop(openerEnvironment(opener.folder()))
{
    const Reply latest = Reply::page("<html><body><p>latest addresses</p></body></html>");
    host1.route("/redir.php", latest);
    host2.route("/part", Reply::of(Reply::Kind::NoAnswer));
    host2.route("/linked", latest);
    host3.route("/redir.php", latest);
}

void Scene::show()
{
    // Each edition's rows run as a test of their own, side by side.
    const WindowMaker edition = qstrcmp(PAGEINPUT_EDITION, "full") == 0 ? &fullWindow : &liteWindow;
    window = edition(loopbackSettings(host1, host2, host3), desktop);
    desktop.whenNoOpener([this](const QUrl &url) { app::tellOpenFailed(window.form.get(), url); });
    showUntilStartPageComplete(*window.form, window.status);
    if (QTest::currentTestFailed())
        return;
    window.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
}

void Scene::showPageStillLoading()
{
    show();
    if (QTest::currentTestFailed())
        return;
    QTest::mouseClick(window.fetchControls[1], Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(host2.requestsFor("/part").size(), 1, timeouts::load);
    // The part is asked for as the page is read, maybe before it is shown.
    QTRY_COMPARE_WITH_TIMEOUT(window.browser->page()->url().port(), int(host2.port()), timeouts::reaction);
    QVERIFY(waitUntilDrawn(window.browser->page()));
    QVERIFY(window.browser->isBusy());
}

QPoint Scene::onScreen(const QPoint &inPage) const
{
    return window.browser->mapToGlobal(inPage);
}

void Scene::verifyNextPressAndClose()
{
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    const qsizetype before = host3.requests().size();
    // Through the X server, where a box in front of the window would take it.
    QWidget *control = window.fetchControls[2];
    clickOnScreen(control->mapToGlobal(control->rect().center()));
    QTRY_COMPARE_WITH_TIMEOUT(host3.requests().size(), before + 1, timeouts::request);
    QTRY_COMPARE_WITH_TIMEOUT(window.status.of(*window.form), window.status.complete, timeouts::load);
    QTRY_COMPARE_WITH_TIMEOUT(window.browser->isBusy(), false, timeouts::load);
    QCOMPARE(window.browser->page()->url().port(), int(host3.port()));
    nothingMoreHappens(timeouts::quietAfterRequest);
    QCOMPARE(host3.requestsFor("/redir.php").size(), before + 1);
    window.form.reset();
}

enum class Input { RightClickOnLink, RightClickBesideLink, MenuKey, ShiftF10 };

// A user who has a menu in front of him picks its first item; with none, the
// same keys go to the page.
void pickFirstItem()
{
    xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
}

} // namespace

Q_DECLARE_METATYPE(Input)

// What a page's input may set off while the page is shown: no menu of the
// engine's, whatever is still loading, and no address the opener cannot take.
class TestPageInput : public QObject
{
    Q_OBJECT
private slots:
    void noMenuWhileLoading_data();
    void noMenuWhileLoading();
    void addressTooLongToOpen_data();
    void addressTooLongToOpen();
};

void TestPageInput::noMenuWhileLoading_data()
{
    QTest::addColumn<Input>("input");

    QTest::newRow("right click on a link") << Input::RightClickOnLink;
    QTest::newRow("right click beside a link") << Input::RightClickBesideLink;
    QTest::newRow("the menu key") << Input::MenuKey;
    QTest::newRow("shift+F10") << Input::ShiftF10;
}

void TestPageInput::noMenuWhileLoading()
{
    QFETCH(Input, input);

    Scene scene;
    scene.host2.route("/redir.php", Reply::page(pageWithLink("/linked")));
    BoxWatch boxes;
    scene.showPageStillLoading();
    if (QTest::currentTestFailed())
        return;

    const QStringList before = shownWindows();
    switch (input) {
    case Input::RightClickOnLink:
    case Input::RightClickBesideLink:
        pointAt(scene.onScreen(input == Input::RightClickOnLink ? onLink : besideLink));
        xdotool({QStringLiteral("click"), QStringLiteral("3")});
        break;
    case Input::MenuKey:
    case Input::ShiftF10:
        // The page takes the keys once the user has clicked it.
        pointAt(scene.onScreen(besideLink));
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        xdotool({QStringLiteral("key"),
                 input == Input::MenuKey ? QStringLiteral("Menu") : QStringLiteral("shift+F10")});
        break;
    }
    nothingMoreHappens(timeouts::quietAfterPageInput);
    QCOMPARE(newlyShown(before).join(QStringLiteral(", ")), QString());
    // Still loading: what the input met was a page not yet complete.
    QVERIFY(scene.window.browser->isBusy());

    pickFirstItem();
    nothingMoreHappens(timeouts::quietAfterPageInput);
    QCOMPARE(scene.host2.requestsFor("/redir.php").size(), 1);
    QCOMPARE(scene.host2.requestsFor("/linked").size(), 0);
    QCOMPARE(scene.host2.requestsFor("/part").size(), 1);
    QCOMPARE(scene.opener.calls(), QStringList());
    QCOMPARE(boxes.texts, QStringList());

    scene.verifyNextPressAndClose();
}

void TestPageInput::addressTooLongToOpen_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("opened");

    // What the kernel takes as one argument at most is 128 KiB.
    QTest::newRow("200 KB") << 200 * 1000 << false;
    QTest::newRow("128 KiB") << 128 * 1024 << false;
    QTest::newRow("a byte longer than can be opened") << int(shell::longestOpenableAddress) + 1 << false;
    QTest::newRow("as long as can be opened") << int(shell::longestOpenableAddress) << true;
    QTest::newRow("an ordinary one") << 0 << true;
}

void TestPageInput::addressTooLongToOpen()
{
    QFETCH(int, length);
    QFETCH(bool, opened);

    Scene scene;
    const QByteArray start = "http://127.0.0.1:9/to?";
    const QByteArray address = start + QByteArray(qMax<qsizetype>(0, length - start.size()), 'a');
    scene.host2.route("/redir.php", Reply::page(pageWithLink(address)));
    BoxWatch boxes;
    scene.showPageStillLoading();
    if (QTest::currentTestFailed())
        return;

    StallWatch stalls;
    clickOnScreen(scene.onScreen(onLink));
    QTRY_COMPARE_WITH_TIMEOUT(scene.window.browser->page()->title(), QStringLiteral("clicked"),
                              timeouts::reaction);
    const QStringList calls{OpenerStandIn::call(QString::fromLatin1(address))};
    if (opened)
        QTRY_COMPARE_WITH_TIMEOUT(scene.opener.calls(), calls, timeouts::reaction);
    nothingMoreHappens(timeouts::quietOfProgram);
    // How many, and the start of what was told: the address would fill the log.
    QCOMPARE(scene.opener.calls().size(), opened ? 1 : 0);
    // Nothing to tell: no address a user means to reach is that long.
    QCOMPARE(boxes.texts.join(QLatin1Char('|')).left(200), QString());

    scene.verifyNextPressAndClose();
    // The close included.
    qInfo("longest stall of the event loop: %lld ms", stalls.longest());
    QCOMPARE_LT(stalls.longest(), answersWithin);
}

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    takeAsUserHome(home.path(), {QStringLiteral(".config"), QStringLiteral(".local/share")});
    // As the programs do before they start.
    const browser::EngineStart engine = browser::prepareEngine();
    if (!engine.isValid())
        return 1;
    QApplication app(argc, argv);
    TestPageInput test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pageinput.moc"
