#include "mirrorboard/fullwindow.h"
#include "mirrorboard/labelbutton.h"

#include "browser/webbrowser.h"
#include "config/objectnames.h"
#include "shell/desktop.h"

#include "tests/support/editionstatus.h"
#include "tests/support/enginestart.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/pagescript.h"
#include "tests/support/paintlog.h"
#include "tests/support/testhelpers.h"
#include "tests/support/testsettings.h"
#include "tests/support/timeouts.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

using namespace std::chrono_literals;
using mirrorboard::LabelButton;
namespace names = objectnames::full;

namespace {

// The full start page as the user is meant to get it, line for line.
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
    color: #FFFFFF;
    margin: 5px;
    padding: 0;
    background:#111112;
}
table{
    font-size: 13px;
}
 ul li{line-height: 150%;}
</style>
</HEAD>
<BODY scroll=no style='overflow:hidden;' oncontextmenu='return false' ondragstart='return false' onselectstart ='return false' onselect='document.selection.empty()' oncopy='document.selection.empty()' onbeforecopy='return false' onmouseup='document.selection.empty()'>
<br/>
<br/><br/><br/><br/><br/><br/><br/>
<table   align= 'center' valign= 'middle '><tr><td   align= 'center '   valign= 'middle '>
<ul>
<li>点击按钮，<strong>稍等片刻</strong>，即可出现最新地址</li>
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

const QString &complete = fullStatus.complete;
const QString &failed = fullStatus.failed;
const QString loadingCaption = QStringLiteral("加载中...请稍等");
const QString loadingTitle = QStringLiteral("加载中[稍等片刻]");
const QString slowTitle = QStringLiteral("加载可能比较缓慢 请稍等片刻");
// Indexed in step with fetchLabels(): entry 0 belongs to command1, entry 1 to command2, and so on.
const QStringList restingCaptions{"一键获取最新地址", "获取最新地址2", "获取最新地址3", "获取最新地址4",
                                  "获取最新地址5"};
const QByteArray addressPage = "<html><head><title>latest</title></head><body style='height:100%'>"
                               "<p style='height:300px'>latest addresses</p></body></html>";

} // namespace

class TestFullForm : public QObject
{
    Q_OBJECT
public:
    // Started as the programs start.
    static void initMain() { prepareEngineAsProgramsDo(); }

private slots:
    void init();
    void cleanup();

    void startPageIsWrittenAndShown();
    void fetchSendsOneRequest_data();
    void fetchSendsOneRequest();
    void failedFetchIsReported_data();
    void failedFetchIsReported();
    void pageWithMissingPartIsComplete();
    void loadingCaptionsArePaintedOnceTheRequestHasLeft_data();
    void loadingCaptionsArePaintedOnceTheRequestHasLeft();
    void secondPressBeforeTheRequestHasLeftSendsNothing();
    void pressDuringCompletionWaitsForItsPage();
    void hiddenButtonsSendNothing_data();
    void hiddenButtonsSendNothing();
    void fetchedPageRefusesContextMenu();

private:
    LabelButton *label(QLatin1String name) const { return form_->findChild<LabelButton *>(name); }
    QList<LabelButton *> fetchLabels() const;
    browser::WebBrowser *browser() const { return form_->findChild<browser::WebBrowser *>(names::page); }
    QString title() const { return label(names::statusTitle)->text(); }
    void verifyResting() const;
    void remakeWithChannel2Refused();
    void watchPainting(PaintLog &painted, LabelButton *clicked) const;

    std::unique_ptr<LoopbackServer> servers_[3];
    std::unique_ptr<RecordingDesktop> desktop_;
    std::unique_ptr<mirrorboard::FullWindow> form_;
};

void TestFullForm::init()
{
    for (auto &server : servers_) {
        server = std::make_unique<LoopbackServer>();
        server->route("/redir.php", Reply::page(addressPage));
    }
    desktop_ = std::make_unique<RecordingDesktop>();
    form_ = std::make_unique<mirrorboard::FullWindow>(
        loopbackSettings(*servers_[0], *servers_[1], *servers_[2]), *desktop_);
    showUntilStartPageComplete(*form_, fullStatus);
}

void TestFullForm::cleanup()
{
    form_.reset();
    desktop_.reset();
    for (auto &server : servers_)
        server.reset();
}

QList<LabelButton *> TestFullForm::fetchLabels() const
{
    return {label(names::fetch1), label(names::fetch2), label(names::fetch3), label(names::hiddenFetch4),
            label(names::hiddenFetch5)};
}

void TestFullForm::remakeWithChannel2Refused()
{
    Settings settings = loopbackSettings(*servers_[0], *servers_[1], *servers_[2]);
    settings.redirectHost2 = refusingHost();
    form_ = std::make_unique<mirrorboard::FullWindow>(settings, *desktop_);
    showUntilStartPageComplete(*form_, fullStatus);
}

void TestFullForm::verifyResting() const
{
    const QList<LabelButton *> labels = fetchLabels();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        QCOMPARE(labels[i]->text(), restingCaptions[i]);
        QVERIFY(labels[i]->isEnabled());
    }
}

void TestFullForm::startPageIsWrittenAndShown()
{
    QCOMPARE(browser()->document()->writtenText(), QString::fromUtf16(expectedStartPage));
    QCOMPARE(browser()->page()->title(), QStringLiteral("首页"));
    const QString shown = evaluate(browser()->page(), "document.body.innerText").toString();
    QVERIFY2(shown.contains(QStringLiteral("点击按钮，稍等片刻，即可出现最新地址")), qPrintable(shown));
    QVERIFY2(!shown.contains(QStringLiteral("pelkor")), qPrintable(shown));
    QVERIFY2(!shown.contains(QStringLiteral("tester@example.org")), qPrintable(shown));
    verifyResting();
    for (const auto &server : servers_)
        QVERIFY(server->requests().isEmpty());
}

void TestFullForm::fetchSendsOneRequest_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("command1") << 1 << Qt::LeftButton;
    QTest::newRow("command2") << 2 << Qt::LeftButton;
    QTest::newRow("command3") << 3 << Qt::LeftButton;
    QTest::newRow("command1 by right click") << 1 << Qt::RightButton;
}

void TestFullForm::fetchSendsOneRequest()
{
    QFETCH(int, channel);
    QFETCH(Qt::MouseButton, button);
    Reply cacheable = Reply::page(addressPage);
    cacheable.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("max-age=3600")));
    LoopbackServer &server = *servers_[channel - 1];
    server.route("/redir.php", cacheable);
    LabelButton *clicked = fetchLabels()[channel - 1];

    for (int round = 1; round <= 2; ++round) {
        QTest::mouseClick(clicked, button);
        QVERIFY(!clicked->isEnabled());
        QCOMPARE(clicked->text(), loadingCaption);
        QCOMPARE(title(), loadingTitle);
        for (LabelButton *other : fetchLabels()) {
            if (other != clicked)
                QVERIFY(other->isEnabled());
        }
        QTRY_COMPARE_WITH_TIMEOUT(title(), complete, timeouts::load);
        verifyResting();
        QCOMPARE(server.requests().size(), round);
    }

    const QRegularExpression target(
        QStringLiteral(R"(^/redir\.php\?v=2\.10&lite=false&code=pelkor&cache=(\d{8})\.(\d+)$)"));
    for (const RecordedRequest &request : server.requests()) {
        QCOMPARE(request.method, "GET");
        const QRegularExpressionMatch match = target.match(QString::fromLatin1(request.target));
        QVERIFY2(match.hasMatch(), request.target.constData());
        QVERIFY(qAbs(QDate::fromString(match.captured(1), "yyyyMMdd").daysTo(QDate::currentDate())) <= 1);
        QVERIFY(match.captured(2).toInt() < 86400);
        QCOMPARE(
            request.values("User-Agent"),
            QList<QByteArray>{
                "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; Trident/4.0; Pelkor/2.10 Beta Full;)"});
    }
    for (const auto &other : servers_) {
        if (other.get() != &server)
            QVERIFY(other->requests().isEmpty());
    }
}

void TestFullForm::failedFetchIsReported_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("refused");
    // The reply in this row is never served: refused makes the test point the channel at another
    // host, so the default Reply only fills the column.
    QTest::newRow("connection refused") << Reply() << true;
    QTest::newRow("no answer") << Reply::of(Reply::Kind::NoAnswer) << false;
    QTest::newRow("HTTP 500") << Reply::page("<h1>broken</h1>", 500) << false;
}

void TestFullForm::failedFetchIsReported()
{
    QFETCH(Reply, reply);
    QFETCH(bool, refused);
    browser()->setNavigationTimeout(1500ms);
    servers_[1]->route("/redir.php", reply);
    if (refused) {
        remakeWithChannel2Refused();
        if (QTest::currentTestFailed())
            return;
        browser()->setNavigationTimeout(1500ms);
    }

    QTest::mouseClick(label(names::fetch2), Qt::LeftButton);
    QCOMPARE(title(), loadingTitle);
    QTRY_COMPARE_WITH_TIMEOUT(title(), failed, timeouts::faultyLoad);
    verifyResting();

    // Another channel still works, and its success is reported as such.
    browser()->setNavigationTimeout(browser::WebBrowser::defaultNavigationTimeout);
    QTest::mouseClick(label(names::fetch3), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(title(), complete, timeouts::load);
    QCOMPARE(servers_[2]->requests().size(), 1);
}

void TestFullForm::pageWithMissingPartIsComplete()
{
    servers_[0]->route("/redir.php",
                       Reply::page("<html><head><title>latest</title></head><body>latest addresses"
                                   "<img src='/held'></body></html>"));
    servers_[0]->route("/held", Reply::of(Reply::Kind::NoAnswer));
    browser()->setPartsTimeout(2s);
    QStringList titlesAtCompletion;
    connect(browser(), &browser::WebBrowser::documentComplete, form_.get(),
            [&] { titlesAtCompletion.append(title()); });

    QTest::mouseClick(label(names::fetch1), Qt::LeftButton);
    QCOMPARE(title(), loadingTitle);
    QTRY_COMPARE_WITH_TIMEOUT(browser()->page()->title(), QStringLiteral("latest"), timeouts::load);
    QCOMPARE(browser()->isBusy(), true);
    QTRY_COMPARE_WITH_TIMEOUT(titlesAtCompletion, QStringList{complete}, timeouts::faultyLoad);
    verifyResting();
    QCOMPARE(servers_[0]->requestsFor("/held").size(), 1);
}

void TestFullForm::watchPainting(PaintLog &painted, LabelButton *clicked) const
{
    painted.watch(clicked, [clicked] { return clicked->text(); });
    painted.watch(label(names::statusTitle), [this] { return title(); });
    connect(browser(), &browser::WebBrowser::requestSent, &painted,
            [&painted] { painted.mark("request sent"); });
}

void TestFullForm::loadingCaptionsArePaintedOnceTheRequestHasLeft_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("finalTitle");
    QTest::newRow("page") << false << complete;
    QTest::newRow("connection refused") << true << failed;
}

void TestFullForm::loadingCaptionsArePaintedOnceTheRequestHasLeft()
{
    QFETCH(bool, refused);
    QFETCH(QString, finalTitle);
    if (refused) {
        remakeWithChannel2Refused();
        if (QTest::currentTestFailed())
            return;
    }
    LabelButton *clicked = label(names::fetch2);
    PaintLog painted;
    watchPainting(painted, clicked);

    painted.mark("click");
    QTest::mouseClick(clicked, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(title(), finalTitle, timeouts::load);
    QTRY_COMPARE_WITH_TIMEOUT(painted.lastLookOf(label(names::statusTitle)), finalTitle, timeouts::reaction);

    const QString log = painted.entries.join(" | ");
    const qsizetype sent = painted.entries.indexOf("request sent");
    QVERIFY2(sent > painted.entries.indexOf("click"), qPrintable(log));
    QVERIFY2(painted.firstPainted(clicked, loadingCaption) > sent, qPrintable(log));
    QCOMPARE(painted.looksOf(clicked, "click"), (QStringList{loadingCaption, restingCaptions[1]}));
    // A refused connection may end before the title's loading look is drawn;
    // it is never drawn before the request has left.
    QStringList titles = painted.looksOf(label(names::statusTitle), "click");
    if (refused && titles.value(0) != loadingTitle)
        titles.prepend(loadingTitle);
    else
        QVERIFY2(painted.firstPainted(label(names::statusTitle), loadingTitle) > sent, qPrintable(log));
    QCOMPARE(titles, (QStringList{loadingTitle, slowTitle, finalTitle}));
    verifyResting();
}

void TestFullForm::secondPressBeforeTheRequestHasLeftSendsNothing()
{
    LabelButton *clicked = label(names::fetch1);
    PaintLog painted;
    watchPainting(painted, clicked);
    // Where the window sends a press: the disabled label lets it through to
    // what lies beneath. A right press, which fetches like a left one; a left
    // press on the surface would move the window.
    const QPoint centre = clicked->geometry().center();

    QTest::mouseClick(clicked, Qt::LeftButton);
    painted.mark("second press");
    const QWidget *child = form_->childAt(centre);
    QCOMPARE(child ? child->objectName() : QStringLiteral("surface"), QStringLiteral("surface"));
    QTest::mouseClick(form_.get(), Qt::RightButton, {}, centre);
    QTRY_COMPARE_WITH_TIMEOUT(title(), complete, timeouts::load);
    nothingMoreHappens();

    const QString log = painted.entries.join(" | ");
    QVERIFY2(painted.entries.indexOf("request sent") > painted.entries.indexOf("second press"),
             qPrintable(log));
    QCOMPARE(servers_[0]->requests().size(), 1);
    verifyResting();
}

void TestFullForm::pressDuringCompletionWaitsForItsPage()
{
    // Neither channel answers: each fetch ends at the navigation's limit, its
    // arrival and completion raised in one go. A press posted as the first
    // one's arrival is raised waits in the queue while its completion is
    // handled.
    servers_[0]->route("/redir.php", Reply::of(Reply::Kind::NoAnswer));
    servers_[1]->route("/redir.php", Reply::of(Reply::Kind::NoAnswer));
    browser()->setNavigationTimeout(1500ms);
    LabelButton *first = label(names::fetch1);
    LabelButton *second = label(names::fetch2);
    const QPoint at = second->rect().center();
    connect(
        browser(), &browser::WebBrowser::downloadComplete, second,
        [second, at] {
            const QPointF global = second->mapToGlobal(QPointF(at));
            QCoreApplication::postEvent(second, new QMouseEvent(QEvent::MouseButtonPress, QPointF(at), global,
                                                                Qt::LeftButton, Qt::LeftButton, {}));
            QCoreApplication::postEvent(second, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(at),
                                                                global, Qt::LeftButton, Qt::NoButton, {}));
        },
        Qt::SingleShotConnection);

    QTest::mouseClick(first, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(servers_[1]->requests().size(), 1, timeouts::faultyLoad);
    // The second fetch is under way, and the window says so until it ends.
    QCOMPARE(title(), loadingTitle);
    QCOMPARE(second->text(), loadingCaption);
    QVERIFY(!second->isEnabled());
    QCOMPARE(first->text(), restingCaptions[0]);
    QVERIFY(first->isEnabled());

    QTRY_COMPARE_WITH_TIMEOUT(title(), failed, timeouts::faultyLoad);
    verifyResting();
    QCOMPARE(servers_[0]->requests().size(), 1);
    QCOMPARE(servers_[1]->requests().size(), 1);
}

void TestFullForm::hiddenButtonsSendNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("command4") << QString(names::hiddenFetch4);
    QTest::newRow("command5") << QString(names::hiddenFetch5);
}

void TestFullForm::hiddenButtonsSendNothing()
{
    QFETCH(QString, name);
    LabelButton *hidden = form_->findChild<LabelButton *>(name);
    QVERIFY(!form_->rect().intersects(hidden->geometry()));
    QTest::mouseClick(hidden, Qt::LeftButton);
    nothingMoreHappens();
    QCOMPARE(title(), complete);
    verifyResting();
    for (const auto &server : servers_)
        QVERIFY(server->requests().isEmpty());
}

void TestFullForm::fetchedPageRefusesContextMenu()
{
    QTest::mouseClick(label(names::fetch1), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(title(), complete, timeouts::load);
    QCOMPARE(browser()->page()->title(), "latest");
    QWidget *surface = pageSurface(browser()->page());
    QTest::mouseClick(surface, Qt::RightButton, {}, QPoint(60, 60));
    nothingMoreHappens(timeouts::quietAfterPageInput);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

// Creates a QApplication, which the widgets need. Qt Test calls initMain() before constructing it,
// so the engine preparation there comes first.
QTEST_MAIN(TestFullForm)
#include "tst_form.moc"
