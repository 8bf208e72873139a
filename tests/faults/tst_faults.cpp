#include "mirrorboard-lite/form1.h"
#include "mirrorboard/form1.h"

#include "common/webbrowser.h"
#include "widgets/shellopen.h"

#include "tests/support/loopbackserver.h"
#include "tests/support/testhelpers.h"
#include "tests/support/testsettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// One edition's window as the scenarios see it.
struct Edition
{
    std::unique_ptr<QWidget> form;
    QList<QWidget *> fetchControls; // channels 1 to 3
    std::function<QString()> status;
    QString complete;
    QString failed;
    std::function<bool()> resting; // nothing left in the loading state
};

Edition fullEdition(const Settings &settings, shell::Desktop &desktop)
{
    Edition e;
    e.form = std::make_unique<mirrorboard::Form1>(settings, desktop);
    QWidget *form = e.form.get();
    for (const char *name : {"command1", "command2", "command3"})
        e.fetchControls << form->findChild<QWidget *>(name);
    e.status = [form] { return form->findChild<QLabel *>("Label13")->text(); };
    e.complete = QStringLiteral("最新地址获取完成。");
    e.failed = QStringLiteral("获取失败，请换个通道。");
    e.resting = [form] {
        for (const char *name : {"command1", "command2", "command3", "command4", "command5"}) {
            if (!form->findChild<QWidget *>(name)->isEnabled())
                return false;
        }
        return true;
    };
    return e;
}

Edition liteEdition(const Settings &settings, shell::Desktop &desktop)
{
    Edition e;
    e.form = std::make_unique<lite::Form1>(settings, desktop);
    QWidget *form = e.form.get();
    for (const char *name : {"CommandGet", "CommandGet2", "CommandGet3"})
        e.fetchControls << form->findChild<QWidget *>(name);
    e.status = [form] { return form->findChild<QLabel *>("Label1")->text(); };
    e.complete = QStringLiteral("Lumora最新地址发布器 2.10    最新地址获取完成！");
    e.failed = QStringLiteral("Lumora最新地址发布器 2.10    最新地址获取失败！");
    e.resting = [] { return true; };
    return e;
}

using EditionFactory = Edition (*)(const Settings &, shell::Desktop &);

// Counts the key presses the window's widgets were given.
class InputCounter final : public QObject
{
public:
    int keys = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++keys;
        return false;
    }
};

QByteArray framesPage()
{
    return "<html><body><iframe srcdoc=\"<iframe srcdoc='<p>inner</p>'></iframe>\"></iframe>"
           "<iframe src='/frame'></iframe><iframe src='/frame'></iframe></body></html>";
}

} // namespace

Q_DECLARE_METATYPE(EditionFactory)

class TestFaults : public QObject
{
    Q_OBJECT
private slots:
    void scenario_data();
    void scenario();
};

void TestFaults::scenario_data()
{
    QTest::addColumn<EditionFactory>("edition");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("special");
    QTest::addColumn<bool>("succeeds");

    Reply trickle = Reply::of(Reply::Kind::Trickle, "<html><body>slow page</body></html>");
    trickle.interval = 1000ms;
    QByteArray garbage(256 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 2654435761u) >> 24);
    Reply download = Reply::page(QByteArray(8192, 'z'));
    download.headers = {
        qMakePair(QByteArray("Content-Type"), QByteArray("application/zip")),
        qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=a.zip"))};

    const struct
    {
        const char *name;
        Reply reply;
        const char *special;
        bool succeeds;
    } scenarios[] = {
        {"connection refused", Reply(), "refused", false},
        {"no answer at all", Reply::of(Reply::Kind::NoAnswer), "", false},
        // Shown as it arrives: what is still missing at the limit is given up.
        {"a body that trickles", trickle, "", true},
        {"reset mid-body", Reply::of(Reply::Kind::ResetMidBody, QByteArray(300000, 'r')), "", false},
        {"garbage bytes", Reply::page(garbage), "", true},
        {"a 20 MB page", Reply::page("<html><body>" + QByteArray(20 << 20, 'm') + "</body></html>"), "",
         true},
        {"a redirect loop", Reply::redirect("/redir.php"), "", false},
        {"a redirect to file:", Reply::redirect("file:///etc/passwd"), "", false},
        {"a redirect to a custom scheme", Reply::redirect("lumora-run://x"), "", false},
        {"HTTP 404 with a body", Reply::page("<h1>not here</h1>", 404), "", false},
        {"HTTP 503 with a body", Reply::page("<h1>later</h1>", 503), "", false},
        {"dialogs in a loop",
         Reply::page("<script>for (let i = 0; i < 30; ++i) { alert(i); confirm(i); print(); }</script>"), "",
         true},
        {"windows opened by script",
         Reply::page("<script>for (let i = 0; i < 30; ++i) window.open('http://127.0.0.1:9/' + i);</script>"),
         "", true},
        {"nested frames", Reply::page(framesPage()), "", true},
        {"a download", download, "", false},
        {"every fetch control 50 times in one second", Reply::page("<p>latest</p>"), "clicks", true},
        {"closing the window during a load", Reply::of(Reply::Kind::NoAnswer), "close", false},
    };
    const struct
    {
        const char *name;
        EditionFactory factory;
    } editions[] = {{"full", &fullEdition}, {"lite", &liteEdition}};

    for (const auto &edition : editions) {
        // Each edition's scenarios run as a test of their own, side by side.
        if (qstrcmp(edition.name, FAULTS_EDITION) != 0)
            continue;
        for (const auto &s : scenarios)
            QTest::addRow("%s: %s", edition.name, s.name)
                << edition.factory << s.reply << QString::fromLatin1(s.special) << s.succeeds;
    }
}

void TestFaults::scenario()
{
    QFETCH(EditionFactory, edition);
    QFETCH(Reply, reply);
    QFETCH(QString, special);
    QFETCH(bool, succeeds);

    LoopbackServer host1, host2, host3;
    const Reply latest = Reply::page("<html><body><p>latest addresses</p></body></html>");
    host1.route("/redir.php", latest);
    host2.route("/redir.php", reply);
    host2.route("/frame", latest);
    host3.route("/redir.php", latest);
    Settings settings = loopbackSettings(host1, host2, host3);
    if (special == "refused")
        settings.redirectHost2 = refusingHost();

    RecordingDesktop desktop;
    Edition e = edition(settings, desktop);
    auto browser = [&] { return e.form->findChild<common::WebBrowser *>("WebBrowser1"); };
    // Only a reply that never comes, or never ends, waits the time-out out.
    if (reply.kind == Reply::Kind::NoAnswer)
        browser()->setNavigationTimeout(4s);
    if (reply.kind == Reply::Kind::Trickle)
        browser()->setPartsTimeout(4s);
    e.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(e.form.get()));
    QVERIFY(QTest::qWaitFor([&] { return e.status() == e.complete; }, 20000));

    // The longest time the event loop was away, for the record.
    QElapsedTimer sinceBeat;
    qint64 longestStall = 0;
    QTimer heartbeat;
    heartbeat.setInterval(20);
    connect(&heartbeat, &QTimer::timeout, this,
            [&] { longestStall = qMax(longestStall, sinceBeat.restart()); });
    sinceBeat.start();
    heartbeat.start();

    if (special == "clicks") {
        QElapsedTimer second;
        second.start();
        for (int i = 0; i < 150; ++i) {
            QTest::mouseClick(e.fetchControls[i % 3], Qt::LeftButton);
            QTest::qWait(qMax<int>(0, int((i + 1) * 1000 / 150 - second.elapsed())));
        }
    } else {
        QTest::mouseClick(e.fetchControls[1], Qt::LeftButton);
    }

    if (special == "close") {
        QVERIFY(host2.waitForRequests(1));
        e.form.reset();
        QTest::qWait(300);
        e = edition(settings, desktop);
        e.form->show();
        QVERIFY(QTest::qWaitFor([&] { return e.status() == e.complete; }, 20000));
    } else {
        InputCounter input;
        e.form->installEventFilter(&input);
        for (QObject *child : e.form->findChildren<QWidget *>())
            child->installEventFilter(&input);
        QTest::keyClick(e.form->windowHandle(), Qt::Key_Shift);
        QVERIFY(QTest::qWaitFor([&] { return input.keys > 0; }, 2000));

        const QString expected = succeeds ? e.complete : e.failed;
        QVERIFY2(QTest::qWaitFor([&] { return e.status() == expected && !browser()->Busy(); }, 30000),
                 qPrintable(e.status()));
        QVERIFY(e.resting());
    }
    qInfo("longest stall of the event loop: %lld ms", longestStall);

    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    int visibleWindows = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        visibleWindows += widget->isVisible() ? 1 : 0;
    QCOMPARE(visibleWindows, 1);
    QVERIFY(desktop.opened.isEmpty());

    // A later fetch on another channel works.
    const qsizetype before = host3.requests().size();
    QTest::mouseClick(e.fetchControls[2], Qt::LeftButton);
    QVERIFY(host3.waitForRequests(int(before) + 1));
    QVERIFY2(
        QTest::qWaitFor([&] { return e.status() == e.complete && !browser()->Busy() && e.resting(); }, 20000),
        qPrintable(e.status()));
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
