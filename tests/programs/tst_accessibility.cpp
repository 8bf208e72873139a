/*
 * Reads and operates the three windows through their QAccessible interfaces, and checks the
 * outcome against what a mouse click does. Fresh windows are made for each test row by init() and
 * dropped by cleanup(). A test finds a widget by object name with control() and its interface with
 * accessible(), then either reads role, name, state and actions or performs the press action. What
 * a press caused is read from the requests the loopback servers recorded, the addresses the
 * recording desktop was given and the texts of message boxes. Where loads follow one another,
 * waitUntilComplete() keeps them apart. The last test also walks the trees that the web engine
 * builds for its pages.
 */
#include "tests/programs/servedwindows.h"

#include "browser/webbrowser.h"
#include "widgets/msgbox.h"

#include "config/objectnames.h"

#include "tests/support/enginestart.h"
#include "tests/support/timeouts.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>
#include <QWebEngineView>

namespace {

// Taken from Qt rather than spelt out, so that the same strings serve to search actionNames() and
// to call doAction().
const QString press = QAccessibleActionInterface::pressAction();
const QString toggle = QAccessibleActionInterface::toggleAction();

// Null for a null widget, so a control that was not found shows up as a missing interface. Qt
// keeps and owns the interfaces; callers must not delete them.
QAccessibleInterface *accessible(QWidget *widget)
{
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

// Roles are compared and printed as text, which makes a failed comparison readable where a bare
// number would not be.
QString roleName(QAccessible::Role role)
{
    return qAccessibleRoleString(role);
}

// Every object below `top` as assistive technology walks to it, one line
// each: "role | name".
QStringList treeBelow(QAccessibleInterface *top)
{
    // Depth first: a child's line comes before those of its own descendants. If `top` holds A and
    // C, and A holds B, the lines are A, B, C. `top` itself is not listed, and a null `top` gives
    // an empty list.
    QStringList lines;
    for (int i = 0; top && i < top->childCount(); ++i) {
        QAccessibleInterface *child = top->child(i);
        // An interface may return null for a child it cannot provide; such a child is passed over
        // and the walk goes on.
        if (!child)
            continue;
        lines.append(roleName(child->role()) + QStringLiteral(" | ") + child->text(QAccessible::Name));
        lines.append(treeBelow(child));
    }
    return lines;
}

} // namespace

// What assistive technology is told of the three windows, through Qt's own
// accessibility interfaces, the ones the desktop's bridge reads.
class TestAccessibility : public QObject
{
    Q_OBJECT
public:
    // QTest calls initMain() before QTEST_MAIN constructs the application, so the engine is
    // prepared ahead of anything the application sets up as it starts.
    static void initMain() { prepareEngineAsProgramsDo(); }

private slots:
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void everyShownTextAndControlHasAName_data();
    void everyShownTextAndControlHasAName();
    void pressSendsWhatAClickSends_data();
    void pressSendsWhatAClickSends();
    void pressOnDisabledLabelButtonSendsNothing();
    void pressOpensWhatAClickOpens_data();
    void pressOpensWhatAClickOpens();
    void pressMinimisesAsAClickDoes();
    void onlyThePageShownIsInTheTree_data();
    void onlyThePageShownIsInTheTree();

private:
    QWidget *control(int window, QLatin1String name) const;
    void waitUntilComplete(int window);

    // Holds a value from init() to cleanup() only. Being new for each row, it carries no requests,
    // opened addresses or window states over to the next.
    std::unique_ptr<ServedWindows> windows_;
};

// Runs before each data row, but after the _data() functions, which therefore cannot use windows_.
void TestAccessibility::init()
{
    windows_ = std::make_unique<ServedWindows>();
    for (int which : {ServedWindows::Full, ServedWindows::Lite, ServedWindows::Updater}) {
        windows_->show(which);
        // A failed check inside show() returns from show() alone. Without this test the remaining
        // windows would still be made and waited for.
        if (QTest::currentTestFailed())
            return;
    }
}

void TestAccessibility::cleanup()
{
    // The members are destroyed in reverse order of declaration: the windows first, then the
    // desktop and the servers they were made with.
    windows_.reset();
}

// Null when the window has no child widget of that name.
QWidget *TestAccessibility::control(int window, QLatin1String name) const
{
    QWidget *form = windows_->window(window);
    // findChild() searches descendants only and could not return the form itself, so the name for
    // the window is handled apart.
    return name == objectnames::window ? form : form->findChild<QWidget *>(name);
}

// For the two editions only: any window other than the full one is measured by the lite edition's
// status.
void TestAccessibility::waitUntilComplete(int window)
{
    const EditionStatus &status = window == ServedWindows::Full ? fullStatus : liteStatus;
    // On a timeout the test is marked as failed, but only this helper returns; the caller goes on
    // with its next line.
    QTRY_COMPARE_WITH_TIMEOUT(status.of(*windows_->window(window)), status.complete, timeouts::load);
}

void TestAccessibility::controls_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QLatin1String>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("accessibleName");
    // Actions it must offer; without "press" among them, it must not offer one.
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("focusable");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("enabled");

    // The columns hold int, and QTest checks the type of each value streamed into a row, so the
    // enumerators are converted here once.
    const int full = ServedWindows::Full;
    const int lite = ServedWindows::Lite;
    const int updater = ServedWindows::Updater;
    const QStringList button{press};
    const QStringList none;

    QTest::newRow("full: window") << full << objectnames::window << QAccessible::Window << "Vantor" << none
                                  << false << true << true;
    QTest::newRow("full: command1") << full << objectnames::full::fetch1 << QAccessible::PushButton
                                    << "一键获取最新地址" << button << true << true << true;
    QTest::newRow("full: command2") << full << objectnames::full::fetch2 << QAccessible::PushButton
                                    << "获取最新地址2" << button << true << true << true;
    QTest::newRow("full: command3") << full << objectnames::full::fetch3 << QAccessible::PushButton
                                    << "获取最新地址3" << button << true << true << true;
    QTest::newRow("full: about") << full << objectnames::full::aboutLink << QAccessible::PushButton
                                 << "关于程序: Beta 2.10 By Pelkor" << button << true << true << true;
    QTest::newRow("full: update") << full << objectnames::full::updateLink << QAccessible::PushButton
                                  << "程序更新" << button << true << true << true;
    QTest::newRow("full: minimise") << full << objectnames::full::minimise << QAccessible::PushButton
                                    << "最小化" << button << true << true << true;
    QTest::newRow("full: close") << full << objectnames::full::close << QAccessible::PushButton << "关闭 X "
                                 << button << true << true << true;
    // This name is the live status text. It reads as complete because init() has waited for the
    // start page.
    QTest::newRow("full: title") << full << objectnames::full::statusTitle << QAccessible::StaticText
                                 << fullStatus.complete << none << false << true << true;
    // Toggle without press: by the rule for the actions column, a check box that also offered
    // press would fail.
    QTest::newRow("full: check box") << full << objectnames::full::keepOnTop << QAccessible::CheckBox
                                     << "窗口保持在最前前面" << QStringList{toggle} << true << true << true;
    // The hidden labels stay in the form and can be looked up by name. They must report themselves
    // invisible, and offer neither focus nor a press.
    QTest::newRow("full: command4") << full << objectnames::full::hiddenFetch4 << QAccessible::StaticText
                                    << "获取最新地址4" << none << false << false << true;
    QTest::newRow("full: command5") << full << objectnames::full::hiddenFetch5 << QAccessible::StaticText
                                    << "获取最新地址5" << none << false << false << true;

    QTest::newRow("lite: window") << lite << objectnames::window << QAccessible::Dialog << "Vantor" << none
                                  << false << true << true;
    // Reported as a status bar, yet it can be focused and pressed like a button: pressing it opens
    // the about box, as pressOpensWhatAClickOpens() checks.
    QTest::newRow("lite: status line") << lite << objectnames::lite::statusLine << QAccessible::StatusBar
                                       << liteStatus.complete << button << true << true << true;
    QTest::newRow("lite: check box") << lite << objectnames::lite::keepOnTop << QAccessible::CheckBox
                                     << "窗口总在前面" << QStringList{toggle} << true << true << true;
    QTest::newRow("lite: CommandGet") << lite << objectnames::lite::fetch1 << QAccessible::PushButton
                                      << "一键获取地址" << button << true << true << true;
    QTest::newRow("lite: CommandGet2") << lite << objectnames::lite::fetch2 << QAccessible::PushButton
                                       << "获取地址2" << button << true << true << true;
    QTest::newRow("lite: CommandGet3") << lite << objectnames::lite::fetch3 << QAccessible::PushButton
                                       << "获取地址3" << button << true << true << true;
    // Unlike the full edition's hidden labels, these keep the button's role, focus and press
    // action while invisible.
    QTest::newRow("lite: CommandGet4") << lite << objectnames::lite::hiddenFetch4 << QAccessible::PushButton
                                       << "获取地址4" << button << true << false << true;
    QTest::newRow("lite: CommandGet5") << lite << objectnames::lite::hiddenFetch5 << QAccessible::PushButton
                                       << "获取地址5" << button << true << false << true;

    QTest::newRow("updater: window") << updater << objectnames::window << QAccessible::Dialog << "程序更新"
                                     << none << false << true << true;
    QTest::newRow("updater: notice") << updater << objectnames::updater::notice << QAccessible::EditableText
                                     << "说明" << none << true << true << true;
    QTest::newRow("updater: Command1")
        << updater << objectnames::updater::quickUpdate << QAccessible::PushButton << "快速更新" << button
        << true << true << true;
    QTest::newRow("updater: Command2")
        << updater << objectnames::updater::updatePage1 << QAccessible::PushButton << "更新页面一" << button
        << true << true << true;
    QTest::newRow("updater: Command3")
        << updater << objectnames::updater::updatePage2 << QAccessible::PushButton << "更新页面二" << button
        << true << true << true;
    QTest::newRow("updater: exit") << updater << objectnames::updater::exit << QAccessible::PushButton
                                   << "退出" << button << true << true << true;
    // Focusable and shown are independent: the hidden address fields still count as focusable, and
    // each has a name that tells it from the others.
    QTest::newRow("updater: Text1") << updater << objectnames::updater::quickUpdateAddress
                                    << QAccessible::EditableText << "快速更新的地址" << none << true << false
                                    << true;
    QTest::newRow("updater: Text2") << updater << objectnames::updater::updatePage1Address
                                    << QAccessible::EditableText << "更新页面一的地址" << none << true
                                    << false << true;
    QTest::newRow("updater: Text3") << updater << objectnames::updater::updatePage2Address
                                    << QAccessible::EditableText << "更新页面二的地址" << none << true
                                    << false << true;
    // The only row that expects a disabled control; it is shown all the same and must keep its
    // name.
    QTest::newRow("updater: author") << updater << objectnames::updater::author << QAccessible::StaticText
                                     << "程序更新 for Lumora最新地址发布器" << none << false << true << false;
}

void TestAccessibility::controls()
{
    QFETCH(int, window);
    QFETCH(QLatin1String, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, accessibleName);
    QFETCH(QStringList, actions);
    QFETCH(bool, focusable);
    QFETCH(bool, shown);
    QFETCH(bool, enabled);

    QAccessibleInterface *iface = accessible(control(window, name));
    QVERIFY(iface);
    QCOMPARE(roleName(iface->role()), roleName(role));
    QCOMPARE(iface->text(QAccessible::Name), accessibleName);
    const QAccessible::State state = iface->state();
    // The state's members are one-bit fields, which QCOMPARE cannot take by reference; bool() and
    // the negations below turn them into plain values.
    QCOMPARE(bool(state.focusable), focusable);
    QCOMPARE(!state.invisible, shown);
    QCOMPARE(!state.disabled, enabled);

    QAccessibleActionInterface *action = iface->actionInterface();
    // Objects without actions may have no action interface, which counts as an empty list.
    const QStringList offered = action ? action->actionNames() : QStringList();
    // The expected actions are a subset. Others may be offered too, press being the exception
    // checked below.
    for (const QString &expected : actions)
        QVERIFY2(offered.contains(expected), qPrintable(offered.join(", ")));
    if (!actions.contains(press))
        QVERIFY2(!offered.contains(press), qPrintable(offered.join(", ")));
}

void TestAccessibility::everyShownTextAndControlHasAName_data()
{
    QTest::addColumn<int>("window");
    QTest::newRow("full") << int(ServedWindows::Full);
    QTest::newRow("lite") << int(ServedWindows::Lite);
    QTest::newRow("updater") << int(ServedWindows::Updater);
}

void TestAccessibility::everyShownTextAndControlHasAName()
{
    QFETCH(int, window);
    // Only these roles need a name. Containers and other objects are walked through for their
    // children but not judged.
    const QList<QAccessible::Role> named{QAccessible::PushButton, QAccessible::CheckBox,
                                         QAccessible::StaticText, QAccessible::EditableText,
                                         QAccessible::StatusBar};
    QStringList unnamed;
    int seen = 0;
    // The page holds its own tree; the window's controls are what is walked.
    const QWidget *page = windows_->window(window)->findChild<QWidget *>(
        window == ServedWindows::Lite ? objectnames::lite::page : objectnames::full::page);
    // A queue walked breadth first: interfaces are taken from the front and their children
    // appended at the back.
    QList<QAccessibleInterface *> pending{accessible(windows_->window(window))};
    while (!pending.isEmpty()) {
        QAccessibleInterface *each = pending.takeFirst();
        // Skipping an object skips everything below it too, since its children are appended only
        // further down.
        if (each->object() == page || each->state().invisible)
            continue;
        if (named.contains(each->role())) {
            ++seen;
            // A name made of blanks counts as none. The object's own name goes into the failure
            // message, or its role where no object stands behind the interface.
            if (each->text(QAccessible::Name).trimmed().isEmpty())
                unnamed.append(each->object() ? each->object()->objectName() : roleName(each->role()));
        }
        for (int i = 0; i < each->childCount(); ++i)
            pending.append(each->child(i));
    }
    // Guards against a walk that finds nothing and so has nothing to complain of. Five is what the
    // lite edition shows by the rows of controls_data(): the status line, the check box and three
    // buttons.
    QVERIFY2(seen >= 5, qPrintable(QString::number(seen)));
    QCOMPARE(unnamed, QStringList());
}

// Channels count from 1, as in the lines of requests(): channel 2 is servers[1] and its lines
// begin with "2: ".
void TestAccessibility::pressSendsWhatAClickSends_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QLatin1String>("name");
    QTest::addColumn<int>("channel");
    QTest::newRow("full: command1") << int(ServedWindows::Full) << objectnames::full::fetch1 << 1;
    QTest::newRow("full: command2") << int(ServedWindows::Full) << objectnames::full::fetch2 << 2;
    QTest::newRow("full: command3") << int(ServedWindows::Full) << objectnames::full::fetch3 << 3;
    QTest::newRow("lite: CommandGet") << int(ServedWindows::Lite) << objectnames::lite::fetch1 << 1;
    QTest::newRow("lite: CommandGet2") << int(ServedWindows::Lite) << objectnames::lite::fetch2 << 2;
    QTest::newRow("lite: CommandGet3") << int(ServedWindows::Lite) << objectnames::lite::fetch3 << 3;
}

void TestAccessibility::pressSendsWhatAClickSends()
{
    QFETCH(int, window);
    QFETCH(QLatin1String, name);
    QFETCH(int, channel);
    QWidget *fetch = control(window, name);

    // A push button's press is a click shown to take a moment.
    accessible(fetch)->actionInterface()->doAction(press);
    // The count can be 1 only because nothing was requested before; the clear() below restores
    // that for the click.
    QTRY_COMPARE_WITH_TIMEOUT(windows_->requests().size(), 1, timeouts::request);
    // The click needs an enabled button, and a button is disabled while its page loads.
    waitUntilComplete(window);
    const QStringList pressed = windows_->requests();
    windows_->clear();

    QTest::mouseClick(fetch, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(windows_->requests().size(), 1, timeouts::request);
    waitUntilComplete(window);
    const QStringList clicked = windows_->requests();

    // The list was read after the load had completed, so a second request sent in the meantime
    // would show here.
    QCOMPARE(pressed.size(), 1);
    QVERIFY2(pressed[0].startsWith(QStringLiteral("%1: /redir.php?").arg(channel)), qPrintable(pressed[0]));
    // The lines hold channel, target and User-Agent. requests() has cut off the cache stamp, which
    // would otherwise differ between two loads.
    QCOMPARE(pressed, clicked);
}

void TestAccessibility::pressOnDisabledLabelButtonSendsNothing()
{
    LoopbackServer &server = *windows_->servers[0];
    // Replaces the page routed for this server. With no answer the load stays pending, and the
    // button stays disabled for as long as the test needs.
    server.route("/redir.php", Reply::of(Reply::Kind::NoAnswer));
    QAccessibleInterface *command1 = accessible(control(ServedWindows::Full, objectnames::full::fetch1));

    command1->actionInterface()->doAction(press);
    // The request's arrival shows that the first press has taken effect, so the button's state can
    // be read next.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, timeouts::request);
    QVERIFY(command1->state().disabled);
    QCOMPARE(command1->text(QAccessible::Name), QStringLiteral("加载中...请稍等"));
    command1->actionInterface()->doAction(press);
    // A request that must not come cannot be waited for; the quiet time gives a wrong one the
    // chance to arrive before the count.
    nothingMoreHappens(timeouts::quietAfterPress);
    QCOMPARE(server.requests().size(), 1);
}

// An empty "shown" means that no message box is expected, an empty "opened" that no address is.
// "host1" stands in for the first server's address, which is not known until init() has made the
// server.
void TestAccessibility::pressOpensWhatAClickOpens_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QLatin1String>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("opened");

    const QString download = QStringLiteral("http://127.0.0.1:7/p/tesselvantor/downloads/list");
    QTest::newRow("full: about")
        << int(ServedWindows::Full) << objectnames::full::aboutLink
        << QStringLiteral(
               "Lumora社区最新地址发布器\n程序版本: 2.10    ( 美化版beta )\nUpdate at 2011.08.15 by "
               "pelkor\n联系邮箱:tester@example.org")
        << QStringList();
    QTest::newRow("full: update") << int(ServedWindows::Full) << objectnames::full::updateLink
                                  << QStringLiteral("下载地址：\n") + download +
                                         QStringLiteral("\n\n\n请尽量下载最新版本！")
                                  << QStringList{download};
    QTest::newRow("lite: about") << int(ServedWindows::Lite) << objectnames::lite::statusLine
                                 << QStringLiteral(
                                        "Lumora社区最新地址发布器\n程序版本： 2.10   ( Beta & Lite )\n"
                                        "Update at 2011.08.15\n程序作者：pelkor\n联系邮箱：tester@"
                                        "example.org")
                                 << QStringList();
    QTest::newRow("updater: Command1") << int(ServedWindows::Updater) << objectnames::updater::quickUpdate
                                       << QString() << QStringList{QStringLiteral("host1/update.php?v=2.10")};
    QTest::newRow("updater: Command2")
        << int(ServedWindows::Updater) << objectnames::updater::updatePage1 << QString()
        << QStringList{QStringLiteral("http://127.0.0.1:9/releases")};
    QTest::newRow("updater: Command3") << int(ServedWindows::Updater) << objectnames::updater::updatePage2
                                       << QString() << QStringList{download};
}

void TestAccessibility::pressOpensWhatAClickOpens()
{
    QFETCH(int, window);
    QFETCH(QLatin1String, name);
    QFETCH(QString, shown);
    QFETCH(QStringList, opened);
    opened.replaceInStrings(QStringLiteral("host1"),
                            QStringLiteral("http://") + windows_->servers[0]->host());

    // Both lists gather over the two rounds, the press first and then the click, and are compared
    // once at the end.
    QStringList boxes;
    QStringList seen;
    for (bool byPress : {true, false}) {
        windows_->clear();
        // Set before the press, because the box is answered as it comes up. The callback keeps the
        // text, the only trace the box leaves.
        widgets::setNextMessageBoxAnswer(
            QMessageBox::Ok, [&](const widgets::MessageBoxContent &box) { boxes.append(box.text); });
        if (byPress)
            accessible(control(window, name))->actionInterface()->doAction(press);
        else
            QTest::mouseClick(control(window, name), Qt::LeftButton);
        // `boxes` is not emptied between the rounds, so it must hold 1 text after the press and 2
        // after the click.
        if (!shown.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), byPress ? 1 : 2, timeouts::reaction);
        // The desktop's list, in contrast, was emptied by clear(), so each round is measured
        // against the row's own number. For a row that opens nothing this holds at once.
        QTRY_COMPARE_WITH_TIMEOUT(windows_->desktop.opened.size(), opened.size(), timeouts::reaction);
        for (const QUrl &url : windows_->desktop.opened)
            seen.append(url.toString());
        // In rows without a box the answer is left unused; cleared here, it cannot be given to a
        // later box.
        widgets::clearNextMessageBoxAnswer();
    }
    // A box in a row that expects none is recorded as well, and fails here.
    QCOMPARE(boxes, shown.isEmpty() ? QStringList() : (QStringList{shown, shown}));
    // Equal only if press and click each opened the same addresses in the same order.
    QCOMPARE(seen, opened + opened);
}

void TestAccessibility::pressMinimisesAsAClickDoes()
{
    QWidget *full = windows_->window(ServedWindows::Full);
    accessible(control(ServedWindows::Full, objectnames::full::minimise))->actionInterface()->doAction(press);
    // Minimising goes through the window system and may take effect after the action has returned,
    // so the state is polled.
    QTRY_VERIFY_WITH_TIMEOUT(full->isMinimized(), timeouts::reaction);
}

void TestAccessibility::onlyThePageShownIsInTheTree_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QLatin1String>("fetch");
    QTest::addColumn<QLatin1String>("page");
    QTest::newRow("full") << int(ServedWindows::Full) << objectnames::full::fetch1 << objectnames::full::page;
    QTest::newRow("lite") << int(ServedWindows::Lite) << objectnames::lite::fetch1 << objectnames::lite::page;
}

void TestAccessibility::onlyThePageShownIsInTheTree()
{
    QFETCH(int, window);
    QFETCH(QLatin1String, fetch);
    QFETCH(QLatin1String, page);
    // The engine builds its pages' trees only while assistive technology is on.
    const bool wasActive = QAccessible::isActive();
    QAccessible::setActive(true);
    // Runs on every way out, including the early returns of failed checks, so that later tests
    // find accessibility as it was.
    const auto restore = qScopeGuard([wasActive] { QAccessible::setActive(wasActive); });
    const auto *browser = windows_->window(window)->findChild<browser::WebBrowser *>(page);
    QVERIFY(browser);
    // The text by which a spare view is recognised. It has to appear in the spare's own tree and
    // must not appear in the window's.
    const QString spareText = QStringLiteral("StaticText | Lumora 最新地址");
    const QString document = roleName(QAccessible::WebDocument) + QStringLiteral(" | ");

    // Two different pages, so that the second round can tell whether the first page's text has
    // left the tree.
    const QStringList pages{QStringLiteral("forum.example.org"), QStringLiteral("mirror.example.net")};
    for (qsizetype each = 0; each < pages.size(); ++each) {
        // The same string is title and paragraph: the title names the web document, the paragraph
        // becomes its static text. The "fetch" buttons of both rows ask this first server.
        windows_->servers[0]->route("/redir.php", Reply::page("<html><head><title>" + pages[each].toUtf8() +
                                                              "</title></head><body><p>" +
                                                              pages[each].toUtf8() + "</p></body></html>"));
        QTest::mouseClick(control(window, fetch), Qt::LeftButton);
        // Requests are not cleared between the rounds, so the count is 1 in the first and 2 in the
        // second.
        QTRY_COMPARE_WITH_TIMEOUT(windows_->requests().size(), each + 1, timeouts::request);
        waitUntilComplete(window);
        // The spare made ready beneath the page shown has laid its text out,
        // in a tree of its own that the engine built.
        const auto spareTree = [browser] {
            QStringList lines;
            for (QWebEngineView *view : browser->findChildren<QWebEngineView *>(Qt::FindDirectChildrenOnly)) {
                // A spare is a visible view whose page is not the browser's current one. A view
                // covered by another still counts as visible to Qt.
                if (view->page() != browser->page() && view->isVisible())
                    lines.append(treeBelow(accessible(view)));
            }
            return lines;
        };
        // Seen first in its own tree, so that its absence from the window's tree below means it is
        // kept out, not merely that it has yet to be built.
        QVERIFY2(waitFor([&] { return spareTree().contains(spareText); }, timeouts::load),
                 qPrintable(spareTree().join(QLatin1Char('\n'))));

        // The engine's tree of the page shown follows its renderer's news.
        const QString pageText = QStringLiteral("StaticText | ") + pages[each];
        // Declared outside the lambda: the checks and messages below use the last tree that was
        // read.
        QStringList tree;
        const bool read = waitFor(
            [&] {
                // The whole window is walked anew at each try, since the engine may change its
                // tree between tries.
                tree = treeBelow(accessible(windows_->window(window)));
                return tree.contains(pageText);
            },
            timeouts::script);
        QVERIFY2(read, qPrintable(tree.join(QLatin1Char('\n'))));
        // Exactly one document may be in the tree. A second would be joined on after ", " and make
        // the strings differ.
        QCOMPARE(tree.filter(document).join(QStringLiteral(", ")), document + pages[each]);
        QVERIFY2(!tree.contains(spareText), qPrintable(tree.join(QLatin1Char('\n'))));
        // The first round has no page before it; the second checks that "forum.example.org" is
        // gone.
        if (each > 0)
            QVERIFY2(!tree.contains(QStringLiteral("StaticText | ") + pages[each - 1]),
                     qPrintable(tree.join(QLatin1Char('\n'))));
    }
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
