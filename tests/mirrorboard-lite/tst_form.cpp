#include "mirrorboard-lite/litewindow.h"

#include "browser/enginestart.h"
#include "browser/webbrowser.h"
#include "config/objectnames.h"
#include "shell/desktop.h"
#include "widgets/msgbox.h"

#include "tests/support/editionstatus.h"
#include "tests/support/enginestart.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/pagescript.h"
#include "tests/support/paintlog.h"
#include "tests/support/testhelpers.h"
#include "tests/support/testsettings.h"
#include "tests/support/timeouts.h"
#include "tests/support/xtools.h"
#include "tests/widgets/darkdesktop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <memory>

using namespace std::chrono_literals;

namespace names = objectnames::lite;

namespace {

// The lite start page as the user is meant to get it, line for line; HOST1 is
// the first redirect host.
const char16_t expectedStartPage[] = uR"(<HTML>
<HEAD>
<TITLE>首页</TITLE>
  <STYLE TYPE='text/css'>
html {
　scrollbar-face-color:#000;
　scrollbar-highlight-color:#000;
　scrollbar-3dlight-color:#FFF;
　scrollbar-darkshadow-color:#999;
　scrollbar-Shadow-color:#FFF;
　scrollbar-arrow-color:#AAA;
　scrollbar-track-color:#888;
}
body{
    text-align: left;
    font-size: 13px;
    color: #000000;
    margin: 5px;
    padding: 0;
    background:#FFFFFF;
}
table{
    font-size: 13px;
}
 ul li{line-height: 150%;}
</style>
</HEAD>
<BODY scroll=no style='overflow:hidden;' >
<br/><br/>
<br/>
<table   align= 'center' valign= 'middle '><tr><td   align= 'center '   valign= 'middle '>
<h5>使用小提示</h5>
<ul>
<li><strong>点击下面任一按钮，等待片刻，即可出现最新地址。</strong></li>
<li></li>
<li></li>
<li>如果软件出错不能使用，请更新：</li>
<li><a href='http://HOST1/update.php?v=2.10' target=_blank><font color=black>点击这里：</font>快速更新！</a>　<a href='http://127.0.0.1:9/releases' target=_blank><font color=black>下载页面一</font></a>　<a href='http://127.0.0.1:7/p/tesselvantor/downloads/list' target=_blank><font color=black>下载页面二</font></a></li>
</ul>
<span style='display:none'>
程序版本：Lumora社区最新地址发布器
程序作者：pelkor
联系邮箱：tester@example.org
本程序采用TestTool 编写而成。
</span>
</td></tr>  </table>
</BODY>
</HTML>
)";

// The status texts are compared character by character, and these three differ in spacing and dots
// as well as in words, so the uneven blanks are part of the expected value.
const QString startText = QStringLiteral("Lumora最新地址发布器 2.10 ...By Pelkor ");
const QString loading = QStringLiteral("Lumora最新地址发布器 2.10  ..正在加载……");
const QString loadingContent = QStringLiteral("Lumora最新地址发布器 2.10   .正在加载内容……。");
// These are references, so binding them reads no string. The order in which globals of different
// source files are initialised therefore does not matter here.
const QString &complete = liteStatus.complete;
const QString &failed = liteStatus.failed;
// Expected as the one and only User-Agent value of a request; a second header of that name would
// fail the comparison too.
const QByteArray liteAgent =
    "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; Trident/4.0; Pelkor/2.10 Beta Lite;)";
// The title is how the tests tell that this page, and not the start page, is the one now loaded.
const QByteArray addressPage = "<html><head><title>latest</title></head><body>latest addresses</body></html>";
// An address page whose picture never comes; its title tells that the page was
// asked for its context menu.
const QByteArray pageWithHeldImage =
    "<html><head><title>latest</title><script>addEventListener('contextmenu', () => document.title = "
    "'asked');</script></head><body style='height:100%'>"
    "<p style='height:300px'>latest addresses</p><img src='/held'></body></html>";

// The setting each row of linkLineFollowsHostSettings changes, by index.
QString Settings::*const hostFields[] = {&Settings::redirectHost1, &Settings::releaseHost,
                                         &Settings::downloadHost, &Settings::redirectHost2};

} // namespace

class TestLiteForm : public QObject
{
    Q_OBJECT
public:
    // Started as the program starts: the push buttons repaint on the spot
    // only in a window composed as the user's is.
    static void initMain() { prepareEngineAsProgramsDo(); }

private slots:
    void init();
    void cleanup();

    void startPageIsWrittenAndShown();
    void linkLineFollowsHostSettings_data();
    void linkLineFollowsHostSettings();
    void fetchSendsOneRequest_data();
    void fetchSendsOneRequest();
    void failedFetchIsReported_data();
    void failedFetchIsReported();
    void partsStillLoadingShowTheLoadingContentText();
    void statusPaintedOnceTheRequestHasLeft_data();
    void statusPaintedOnceTheRequestHasLeft();
    void releasedButtonPaintedOnceTheRequestHasLeft_data();
    void releasedButtonPaintedOnceTheRequestHasLeft();
    void guardMovesWhenTheDocumentArrives();
    void pressWhileLoadingSendsAnotherRequest_data();
    void pressWhileLoadingSendsAnotherRequest();
    void focusAtActivation();
    void focusStaysWhenWindowIsActiveAgain_data();
    void focusStaysWhenWindowIsActiveAgain();
    void hiddenButtonsDoNothing_data();
    void hiddenButtonsDoNothing();
    void aboutBoxShowsCreditsWhileLoadingGoesOn_data();
    void aboutBoxShowsCreditsWhileLoadingGoesOn();
    void keepOnTopSwitch();
    void startPageLinkOpensInDefaultBrowser_data();
    void startPageLinkOpensInDefaultBrowser();
    void textsReadableOnADarkDesktop_data();
    void textsReadableOnADarkDesktop();

private:
    void makeForm(const Settings &settings);
    QPushButton *button(const QString &name) const { return form_->findChild<QPushButton *>(name); }
    QList<QPushButton *> buttons() const;
    browser::WebBrowser *browser() const { return form_->findChild<browser::WebBrowser *>(names::page); }
    QString status() const { return form_->findChild<QLabel *>(names::statusLine)->text(); }
    void press(const QString &name);
    void pressWithHeldImage();
    bool keptAbove() const;

    std::unique_ptr<LoopbackServer> servers_[3];
    std::unique_ptr<RecordingDesktop> desktop_;
    std::unique_ptr<lite::LiteWindow> form_;
    QString statusAtLoad_;
    // The status line after each press and at each completion event, taken
    // after the form's own handlers have run.
    QStringList trail_;
    QStringList startupTrail_;
    QPalette desktopPalette_;
};

void TestLiteForm::init()
{
    desktopPalette_ = QApplication::palette();
    for (auto &server : servers_) {
        server = std::make_unique<LoopbackServer>();
        server->route("/redir.php", Reply::page(addressPage));
    }
    desktop_ = std::make_unique<RecordingDesktop>();
    makeForm(loopbackSettings(*servers_[0], *servers_[1], *servers_[2]));
}

void TestLiteForm::makeForm(const Settings &settings)
{
    form_.reset();
    trail_.clear();
    form_ = std::make_unique<lite::LiteWindow>(settings, *desktop_);
    statusAtLoad_ = status();
    connect(browser(), &browser::WebBrowser::downloadComplete, form_.get(),
            [this] { trail_.append(status()); });
    connect(browser(), &browser::WebBrowser::documentComplete, form_.get(),
            [this] { trail_.append(status()); });
    showUntilStartPageComplete(*form_, liteStatus);
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    startupTrail_ = trail_;
    trail_.clear();
}

void TestLiteForm::cleanup()
{
    QApplication::setPalette(desktopPalette_);
    form_.reset();
    desktop_.reset();
    for (auto &server : servers_)
        server.reset();
}

QList<QPushButton *> TestLiteForm::buttons() const
{
    return {button(names::fetch1), button(names::fetch2), button(names::fetch3), button(names::hiddenFetch4),
            button(names::hiddenFetch5)};
}

void TestLiteForm::press(const QString &name)
{
    QTest::mouseClick(button(name), Qt::LeftButton);
    trail_.append(status());
}

bool TestLiteForm::keptAbove() const
{
    return windowProperty(QString::number(form_->winId()), "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE");
}

void TestLiteForm::startPageIsWrittenAndShown()
{
    QCOMPARE(statusAtLoad_, startText);
    // The start page completes like any other page.
    QCOMPARE(startupTrail_, (QStringList{loadingContent, complete}));

    QCOMPARE(browser()->document()->writtenText(),
             QString::fromUtf16(expectedStartPage).replace("HOST1", servers_[0]->host()));
    QCOMPARE(browser()->page()->title(), QStringLiteral("首页"));
    const QString shown = evaluate(browser()->page(), "document.body.innerText").toString();
    QVERIFY2(shown.contains(QStringLiteral("点击下面任一按钮，等待片刻，即可出现最新地址。")),
             qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("下载页面二")), qPrintable(shown));
    QVERIFY2(!shown.contains(QStringLiteral("pelkor")), qPrintable(shown));
    QVERIFY2(!shown.contains(QStringLiteral("tester@example.org")), qPrintable(shown));
    for (const auto &server : servers_)
        QVERIFY(server->requests().isEmpty());
}

void TestLiteForm::linkLineFollowsHostSettings_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("redirect host 1") << 0 << "'http://one.example:81/update.php?v=2.10'"
                                     << "'http://new.example:8000/update.php?v=2.10'";
    QTest::newRow("release page host") << 1 << "'http://release.example/releases'"
                                       << "'http://new.example:8000/releases'";
    QTest::newRow("download list host") << 2 << "'http://download.example/p/tesselvantor/downloads/list'"
                                        << "'http://new.example:8000/p/tesselvantor/downloads/list'";
    // An empty before text marks a setting that must leave the link line as it was.
    QTest::newRow("redirect host 2 is not linked") << 3 << QString() << QString();
}

void TestLiteForm::linkLineFollowsHostSettings()
{
    QFETCH(int, field);
    QFETCH(QString, before);
    QFETCH(QString, after);
    const Settings base{"one.example:81",
                        "two.example:82",
                        "three.example:83",
                        "release.example",
                        "download.example",
                        "a@example.org",
                        "Tool"};
    Settings changed = base;
    changed.*hostFields[field] = QStringLiteral("new.example:8000");

    const QStringList original = lite::startPageLines(base);
    const QStringList lines = lite::startPageLines(changed);
    // The size is checked before any indexing. Counted from 0, the line with the three links is
    // number 37, the one after the line about updating.
    QCOMPARE(lines.size(), 48);
    QString expectedLinks = original[37];
    if (!before.isEmpty()) {
        // The quotes belong to the searched text, so a whole href must match, and it must occur
        // once; otherwise the replacement below could change more than the link meant or nothing
        // at all.
        QCOMPARE(expectedLinks.count(before), 1);
        expectedLinks.replace(before, after);
    }
    QCOMPARE(lines[37], expectedLinks);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i != 37)
            QCOMPARE(lines[i], original[i]);
    }
}

void TestLiteForm::fetchSendsOneRequest_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("key"); // 0: a mouse click
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    const struct
    {
        const char *how;
        int key;
        Qt::KeyboardModifiers modifiers;
    } presses[] = {{"click", 0, Qt::NoModifier},
                   {"Enter", Qt::Key_Return, Qt::NoModifier},
                   {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
    for (int channel = 1; channel <= 3; ++channel) {
        const QString name = QStringList{names::fetch1, names::fetch2, names::fetch3}[channel - 1];
        for (const auto &p : presses)
            QTest::addRow("%s %s", qPrintable(name), p.how) << name << channel << p.key << p.modifiers;
    }
}

void TestLiteForm::fetchSendsOneRequest()
{
    QFETCH(QString, name);
    QFETCH(int, channel);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    if (key == 0) {
        press(name);
    } else {
        // The key goes where the focus is, as it would from the keyboard.
        button(name)->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), button(name));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        trail_.append(status());
    }
    for (QPushButton *each : buttons())
        QVERIFY(each->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(status(), complete, timeouts::load);
    QCOMPARE(trail_, (QStringList{loading, loadingContent, complete}));
    QCOMPARE(browser()->page()->title(), "latest");

    const LoopbackServer &server = *servers_[channel - 1];
    QCOMPARE(server.requests().size(), 1);
    const RecordedRequest request = server.requests().first();
    QCOMPARE(request.method, "GET");
    const QRegularExpression target(
        QStringLiteral(R"(^/redir\.php\?v=2\.10&lite=true&code=pelkor&cache=\d{8}\.\d+$)"));
    QVERIFY2(target.match(QString::fromLatin1(request.target)).hasMatch(), request.target.constData());
    QCOMPARE(request.values("User-Agent"), QList<QByteArray>{liteAgent});
    for (const auto &other : servers_) {
        if (other.get() != &server)
            QVERIFY(other->requests().isEmpty());
    }
}

void TestLiteForm::failedFetchIsReported_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<Reply>("reply");
    QTest::newRow("connection refused") << true << Reply();
    QTest::newRow("HTTP 500") << false << Reply::page("<h1>broken</h1>", 500);
}

void TestLiteForm::failedFetchIsReported()
{
    QFETCH(bool, refused);
    QFETCH(Reply, reply);
    if (refused) {
        Settings settings = loopbackSettings(*servers_[0], *servers_[1], *servers_[2]);
        settings.redirectHost2 = refusingHost();
        makeForm(settings);
        if (QTest::currentTestFailed())
            return;
    } else {
        servers_[1]->route("/redir.php", reply);
    }

    press(names::fetch2);
    QTRY_COMPARE_WITH_TIMEOUT(status(), failed, timeouts::faultyLoad);
    QCOMPARE(trail_, (QStringList{loading, loadingContent, failed}));

    // A later fetch that works is reported as complete again.
    trail_.clear();
    press(names::fetch3);
    QTRY_COMPARE_WITH_TIMEOUT(status(), complete, timeouts::load);
    QCOMPARE(trail_, (QStringList{loading, loadingContent, complete}));
}

void TestLiteForm::pressWithHeldImage()
{
    servers_[0]->route("/redir.php", Reply::page(pageWithHeldImage));
    servers_[0]->route("/held", Reply::of(Reply::Kind::NoAnswer));
    browser()->setPartsTimeout(6s);
    press(names::fetch1);
    QTRY_COMPARE_WITH_TIMEOUT(status(), loadingContent, timeouts::load);
    QCOMPARE(browser()->isBusy(), true);
}

void TestLiteForm::partsStillLoadingShowTheLoadingContentText()
{
    QLabel *statusLine = form_->findChild<QLabel *>(names::statusLine);
    PaintLog painted;
    painted.watch(statusLine, [statusLine] { return statusLine->text(); });
    pressWithHeldImage();
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(painted.lastLookOf(statusLine), loadingContent, timeouts::reaction);
    QCOMPARE(browser()->isBusy(), true);

    QTRY_COMPARE_WITH_TIMEOUT(status(), complete, timeouts::faultyLoad);
    QTRY_COMPARE_WITH_TIMEOUT(painted.lastLookOf(statusLine), complete, timeouts::reaction);
    const QStringList looks = painted.looksOf(statusLine);
    QCOMPARE(looks.mid(looks.indexOf(loadingContent)), (QStringList{loadingContent, complete}));
    QCOMPARE(trail_, (QStringList{loading, loadingContent, complete}));
}

void TestLiteForm::statusPaintedOnceTheRequestHasLeft_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("finalText");
    QTest::newRow("clicked") << false << false << complete;
    QTest::newRow("Enter key") << true << false << complete;
    QTest::newRow("clicked, connection refused") << false << true << failed;
}

void TestLiteForm::statusPaintedOnceTheRequestHasLeft()
{
    QFETCH(bool, byKey);
    QFETCH(bool, refused);
    QFETCH(QString, finalText);
    if (refused) {
        Settings settings = loopbackSettings(*servers_[0], *servers_[1], *servers_[2]);
        settings.redirectHost1 = refusingHost();
        makeForm(settings);
        if (QTest::currentTestFailed())
            return;
    }
    QLabel *statusLine = form_->findChild<QLabel *>(names::statusLine);
    PaintLog painted;
    painted.watch(statusLine, [statusLine] { return statusLine->text(); });
    connect(browser(), &browser::WebBrowser::requestSent, &painted,
            [&painted] { painted.mark("request sent"); });
    // What is due is painted before the press: only the paints it brings count.
    statusLine->update();
    QTRY_COMPARE(painted.lastLookOf(statusLine), status());

    painted.mark("press");
    if (byKey)
        QTest::keyClick(button(names::fetch1), Qt::Key_Return);
    else
        QTest::mouseClick(button(names::fetch1), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(status(), finalText, timeouts::load);
    QTRY_COMPARE_WITH_TIMEOUT(painted.lastLookOf(statusLine), finalText, timeouts::reaction);

    const QString log = painted.entries.join(" | ");
    const qsizetype sent = painted.entries.indexOf("request sent");
    QVERIFY2(sent > painted.entries.indexOf("press"), qPrintable(log));
    // A refused connection may end before the loading look is drawn; it is
    // never drawn before the request has left.
    if (!refused || painted.looksOf(statusLine, "press").value(0) == loading) {
        QVERIFY2(painted.firstPainted(statusLine, loading) > sent, qPrintable(log));
        QCOMPARE(painted.looksOf(statusLine, "press").value(0), loading);
    }
    QCOMPARE(trail_.last(), finalText);
}

void TestLiteForm::releasedButtonPaintedOnceTheRequestHasLeft_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("sends");
    QTest::newRow("clicked") << "click" << true;
    QTest::newRow("Space key") << "space" << true;
    QTest::newRow("released off the button") << "off" << false;
}

void TestLiteForm::releasedButtonPaintedOnceTheRequestHasLeft()
{
    QFETCH(QString, how);
    QFETCH(bool, sends);
    QPushButton *pressed = button(names::fetch1);
    PaintLog painted;
    painted.watch(pressed, [pressed] { return QString::fromLatin1(pressed->isDown() ? "down" : "up"); });
    connect(browser(), &browser::WebBrowser::requestSent, &painted,
            [&painted] { painted.mark("request sent"); });
    const QPoint centre = pressed->rect().center();

    painted.mark("press");
    if (how == "space")
        QTest::keyPress(pressed, Qt::Key_Space);
    else
        QTest::mousePress(pressed, Qt::LeftButton, {}, centre);
    // Held a moment, as a hand does: the pressed look is painted as usual.
    QTRY_COMPARE_WITH_TIMEOUT(painted.lastLookOf(pressed), QStringLiteral("down"), timeouts::reaction);
    painted.mark("release");
    if (how == "space")
        QTest::keyRelease(pressed, Qt::Key_Space);
    else
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, how == "off" ? QPoint(-20, -20) : centre);
    QTRY_COMPARE_WITH_TIMEOUT(painted.lastLookOf(pressed), QStringLiteral("up"), timeouts::reaction);
    if (sends)
        QTRY_COMPARE_WITH_TIMEOUT(status(), complete, timeouts::load);
    else
        nothingMoreHappens();

    const QString log = painted.entries.join(" | ");
    const qsizetype release = painted.entries.indexOf("release");
    QCOMPARE(painted.looksOf(pressed, "press"), (QStringList{"down", "up"}));
    const qsizetype sent = painted.entries.indexOf("request sent");
    if (sends) {
        QVERIFY2(sent > release, qPrintable(log));
        QVERIFY2(painted.firstPainted(pressed, "up", "release") > sent, qPrintable(log));
    } else {
        QVERIFY2(sent < 0, qPrintable(log));
    }
    QCOMPARE(servers_[0]->requests().size(), sends ? 1 : 0);
}

void TestLiteForm::guardMovesWhenTheDocumentArrives()
{
    pressWithHeldImage();
    if (QTest::currentTestFailed())
        return;
    // A page just shown takes clicks once the engine has drawn it.
    QVERIFY(waitUntilDrawn(browser()->page()));
    QWidget *surface = pageSurface(browser()->page());
    QTest::mouseClick(surface, Qt::RightButton, {}, QPoint(60, 60));
    QTRY_COMPARE_WITH_TIMEOUT(browser()->page()->title(), QStringLiteral("asked"), timeouts::reaction);
    nothingMoreHappens();
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(browser()->isBusy(), true);
}

void TestLiteForm::pressWhileLoadingSendsAnotherRequest_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("channel");
    QTest::newRow("same button") << QString(names::fetch1) << 1;
    QTest::newRow("another button") << QString(names::fetch3) << 3;
}

void TestLiteForm::pressWhileLoadingSendsAnotherRequest()
{
    QFETCH(QString, second);
    QFETCH(int, channel);
    servers_[0]->route("/redir.php", Reply::of(Reply::Kind::NoAnswer));

    press(names::fetch1);
    QTRY_COMPARE_WITH_TIMEOUT(servers_[0]->requests().size(), 1, timeouts::request);
    QVERIFY(browser()->isBusy());
    QCOMPARE(status(), loading);
    for (QPushButton *each : buttons())
        QVERIFY(each->isEnabled());

    servers_[0]->route("/redir.php", Reply::page(addressPage));
    press(second);
    QCOMPARE(status(), loading);
    QTRY_COMPARE_WITH_TIMEOUT(servers_[channel - 1]->requests().size(), channel == 1 ? 2 : 1,
                              timeouts::request);
    QTRY_COMPARE_WITH_TIMEOUT(status(), complete, timeouts::load);
    QCOMPARE(browser()->page()->title(), "latest");

    QList<RecordedRequest> sent;
    for (const auto &server : servers_)
        sent += server->requests();
    QCOMPARE(sent.size(), 2);
    for (const RecordedRequest &request : sent) {
        QVERIFY(request.target.contains("lite=true"));
        QCOMPARE(request.values("User-Agent"), QList<QByteArray>{liteAgent});
    }
}

void TestLiteForm::focusAtActivation()
{
    // Where Tab goes from there: programs/keyboard.
    QCOMPARE(QApplication::focusWidget(), button(names::fetch1));
}

void TestLiteForm::focusStaysWhenWindowIsActiveAgain_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<bool>("viaAboutBox");
    QTest::newRow("check box, another program") << QString(names::keepOnTop) << false;
    QTest::newRow("CommandGet3, another program") << QString(names::fetch3) << false;
    QTest::newRow("page, another program") << "page" << false;
    QTest::newRow("check box, about box") << QString(names::keepOnTop) << true;
    QTest::newRow("CommandGet2, about box") << QString(names::fetch2) << true;
}

void TestLiteForm::focusStaysWhenWindowIsActiveAgain()
{
    QFETCH(QString, focused);
    QFETCH(bool, viaAboutBox);
    QWidget *target =
        focused == "page" ? pageSurface(browser()->page()) : form_->findChild<QWidget *>(focused);
    QVERIFY(target);
    target->setFocus(Qt::MouseFocusReason);
    QCOMPARE(QApplication::focusWidget(), target);

    if (viaAboutBox) {
        // The box itself, on the screen, takes the activation.
        bool shown = false;
        onNextMessageBox([&](QMessageBox *box) {
            if (!box)
                return;
            shown = QTest::qWaitForWindowActive(box);
            box->button(QMessageBox::Ok)->click();
        });
        QTest::mouseClick(form_->findChild<QLabel *>(names::statusLine), Qt::LeftButton);
        QVERIFY(shown);
    } else {
        // Another program's window, activated and left through the window manager.
        // It names no process of its own, so it is found by a title of its own.
        const QString title = QStringLiteral("another program %1").arg(QCoreApplication::applicationPid());
        QProcess other;
        other.start("xmessage", {"-title", title, "-center", "another program"});
        QVERIFY(other.waitForStarted());
        const auto stop = qScopeGuard([&] {
            other.kill();
            other.waitForFinished();
        });
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(window = runTool("xdotool", {"search", "--onlyvisible", "--name", title})).isEmpty(),
            timeouts::program);
        runTool("xdotool", {"windowactivate", "--sync", window});
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), nullptr, timeouts::reaction);
        runTool("xdotool", {"windowactivate", "--sync", QString::number(form_->winId())});
    }
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), form_.get(), timeouts::reaction);
    QCOMPARE(QApplication::focusWidget(), target);
}

void TestLiteForm::hiddenButtonsDoNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("CommandGet4") << QString(names::hiddenFetch4);
    QTest::newRow("CommandGet5") << QString(names::hiddenFetch5);
}

void TestLiteForm::hiddenButtonsDoNothing()
{
    QFETCH(QString, name);
    QPushButton *hidden = button(name);
    QVERIFY(!form_->rect().intersects(hidden->geometry()));
    QVERIFY(hidden->isEnabled());
    // Never seen, so neither Tab nor assistive technology finds them.
    QVERIFY(!hidden->isVisible());

    QSignalSpy clicks(hidden, &QPushButton::clicked);
    hidden->click();
    QCOMPARE(clicks.size(), 1);
    QVERIFY(!browser()->isBusy());
    QCOMPARE(status(), complete);
    for (const auto &server : servers_)
        QVERIFY(server->requests().isEmpty());
}

void TestLiteForm::aboutBoxShowsCreditsWhileLoadingGoesOn_data()
{
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    QTest::addColumn<bool>("opens");
    QTest::newRow("left button") << Qt::LeftButton << true;
    QTest::newRow("right button") << Qt::RightButton << true;
    QTest::newRow("middle button") << Qt::MiddleButton << false;
}

void TestLiteForm::aboutBoxShowsCreditsWhileLoadingGoesOn()
{
    QFETCH(Qt::MouseButton, mouseButton);
    QFETCH(bool, opens);
    QList<widgets::MessageBoxContent> seen;
    QString statusBehindBox;
    widgets::setNextMessageBoxAnswer(QMessageBox::Ok, [&](const widgets::MessageBoxContent &box) {
        seen.append(box);
        // As the box's own modal loop would: the load goes on behind it.
        if (!waitFor([&] { return status() == complete; }, timeouts::load))
            qWarning("the status line did not reach the complete text behind the box");
        statusBehindBox = status();
    });
    QLabel *statusLine = form_->findChild<QLabel *>(names::statusLine);

    press(names::fetch1);
    QTest::mouseClick(statusLine, mouseButton);
    if (!opens) {
        QCOMPARE(seen.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(status(), complete, timeouts::load);
        QCOMPARE(trail_, (QStringList{loading, loadingContent, complete}));
        widgets::clearNextMessageBoxAnswer();
        return;
    }
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].owner, form_.get());
    QCOMPARE(seen[0].text,
             QStringLiteral("Lumora社区最新地址发布器\n程序版本： 2.10   ( Beta & Lite )\n"
                            "Update at 2011.08.15\n程序作者：pelkor\n联系邮箱：tester@example.org"));
    QCOMPARE(seen[0].title, QStringLiteral("Lumora最新地址发布器 Lite"));
    QCOMPARE(seen[0].icon, QMessageBox::NoIcon);
    QCOMPARE(seen[0].buttons, QMessageBox::Ok);
    QCOMPARE(seen[0].modality, Qt::ApplicationModal);
    QCOMPARE(statusBehindBox, complete);
    QCOMPARE(trail_, (QStringList{loading, loadingContent, complete}));
    QCOMPARE(status(), complete);
}

void TestLiteForm::keepOnTopSwitch()
{
    auto *check = form_->findChild<QCheckBox *>(names::keepOnTop);
    const QRect geometry = form_->geometry();
    QVERIFY(!check->isChecked());
    QVERIFY(!form_->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!keptAbove());

    for (const bool pinned : {true, false, true}) {
        QTest::mouseClick(check, Qt::LeftButton);
        QCOMPARE(check->isChecked(), pinned);
        QCOMPARE(form_->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), pinned);
        QTRY_COMPARE_WITH_TIMEOUT(keptAbove(), pinned, timeouts::reaction);
        QVERIFY(form_->isVisible());
        QCOMPARE(form_->geometry(), geometry);
        QCOMPARE(status(), complete);
    }
}

void TestLiteForm::startPageLinkOpensInDefaultBrowser_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<QString>("address");
    QTest::newRow("quick update") << 0 << "http://HOST1/update.php?v=2.10";
    QTest::newRow("download page one") << 1 << "http://127.0.0.1:9/releases";
    QTest::newRow("download page two") << 2 << "http://127.0.0.1:7/p/tesselvantor/downloads/list";
}

void TestLiteForm::startPageLinkOpensInDefaultBrowser()
{
    QFETCH(int, link);
    QFETCH(QString, address);
    const QVariantList centre =
        evaluate(browser()->page(),
                 QStringLiteral("(() => { const r = document.links[%1].getClientRects()[0];"
                                " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                     .arg(link))
            .toList();
    QCOMPARE(centre.size(), 2);

    QWidget *surface = pageSurface(browser()->page());
    QTest::mouseClick(surface, Qt::LeftButton, {},
                      QPoint(qRound(centre[0].toDouble()), qRound(centre[1].toDouble())));
    QTRY_COMPARE_WITH_TIMEOUT(desktop_->opened,
                              QList<QUrl>{QUrl(QString(address).replace("HOST1", servers_[0]->host()))},
                              timeouts::script);
    QCOMPARE(browser()->page()->title(), QStringLiteral("首页"));
    QVERIFY(!browser()->isBusy());
    QCOMPARE(status(), complete);
    for (const auto &server : servers_)
        QVERIFY(server->requests().isEmpty());
}

void TestLiteForm::textsReadableOnADarkDesktop_data()
{
    QTest::addColumn<bool>("beforeMade");
    QTest::newRow("a dark desktop as the window is made") << true;
    QTest::newRow("the desktop turns dark while it is shown") << false;
}

void TestLiteForm::textsReadableOnADarkDesktop()
{
    QFETCH(bool, beforeMade);
    QApplication::setPalette(darkDesktopPalette());
    if (beforeMade) {
        makeForm(loopbackSettings(*servers_[0], *servers_[1], *servers_[2]));
        if (QTest::currentTestFailed())
            return;
    }
    // The window follows the desktop, its texts light on dark.
    QTRY_COMPARE(form_->palette().color(QPalette::Window), darkDesktopPalette().color(QPalette::Window));
    for (const QLatin1String name :
         {names::statusLine, names::keepOnTop, names::fetch1, names::fetch2, names::fetch3}) {
        const int contrast = textContrast(*form_, *form_->findChild<QWidget *>(name));
        QVERIFY2(contrast >= 128, qPrintable(QStringLiteral("%1: %2").arg(name).arg(contrast)));
    }
}

// Calls initMain() before it creates the QApplication, which is why the engine is prepared there
// and not in init(). The moc include below is needed because a class with Q_OBJECT is defined in a
// source file.
QTEST_MAIN(TestLiteForm)
#include "tst_form.moc"
