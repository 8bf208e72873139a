#include "fetch/session.h"

#include <QCoreApplication>
#include <QTest>

using fetch::Edition;
using fetch::Session;

Q_DECLARE_METATYPE(Edition)

namespace {

const QString fullStart = QStringLiteral("Lumora社区最新地址发布器");
const QString fullLoading = QStringLiteral("加载中[稍等片刻]");
const QString fullSlow = QStringLiteral("加载可能比较缓慢 请稍等片刻");
const QString fullComplete = QStringLiteral("最新地址获取完成。");
const QString fullFailed = QStringLiteral("获取失败，请换个通道。");
const QStringList fullCaptions{QStringLiteral("一键获取最新地址"), QStringLiteral("获取最新地址2"),
                               QStringLiteral("获取最新地址3")};
const QString loadingCaption = QStringLiteral("加载中...请稍等");

const QString liteStart = QStringLiteral("Lumora最新地址发布器 2.10 ...By Pelkor ");
const QString liteLoading = QStringLiteral("Lumora最新地址发布器 2.10  ..正在加载……");
const QString liteArrived = QStringLiteral("Lumora最新地址发布器 2.10   .正在加载内容……。");
const QString liteComplete = QStringLiteral("Lumora最新地址发布器 2.10    最新地址获取完成！");
const QString liteFailed = QStringLiteral("Lumora最新地址发布器 2.10    最新地址获取失败！");
const QStringList liteCaptions{QStringLiteral("一键获取地址"), QStringLiteral("获取地址2"),
                               QStringLiteral("获取地址3")};

Settings threeHosts()
{
    Settings settings;
    settings.redirectHost1 = QStringLiteral("one");
    settings.redirectHost2 = QStringLiteral("two");
    settings.redirectHost3 = QStringLiteral("three");
    return settings;
}

// One window's session driven by a script of steps: "press N" (a press on
// channel N's control), "queued press N" (one that waits in the event queue,
// as input does while a handler runs), "arrive", "complete" and "fail" (the
// browser's news, "busy" added while it loads something still) and "events"
// (the event loop takes its next turn). It writes down what the window is
// told to show at each change, and the host each request went to.
struct Driven
{
    explicit Driven(Edition edition) : session(edition, threeHosts())
    {
        QObject::connect(&session, &Session::changed, [this] {
            shown << session.status();
            waiting << waitingChannels();
        });
    }

    void run(const QString &step)
    {
        const QStringList words = step.split(QLatin1Char(' '));
        const bool busy = words.value(1) == QLatin1String("busy");
        if (words[0] == QLatin1String("press") && words.size() == 2) {
            press(words[1].toInt());
        } else if (step.startsWith(QLatin1String("queued press ")) && words.size() == 3) {
            QMetaObject::invokeMethod(
                &session, [this, channel = words[2].toInt()] { press(channel); }, Qt::QueuedConnection);
        } else if (step == QLatin1String("arrive")) {
            session.arrived();
        } else if (words[0] == QLatin1String("complete") || words[0] == QLatin1String("fail")) {
            session.completed(words[0] == QLatin1String("complete"), busy);
        } else if (step == QLatin1String("events")) {
            QCoreApplication::sendPostedEvents();
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
        }
    }

    void press(int channel)
    {
        const fetch::Request request = session.begin(channel);
        requested << QString(request.url).section(QLatin1Char('/'), 2, 2);
    }

    QString waitingChannels() const
    {
        QStringList channels;
        for (int channel = 1; channel <= fetch::channelCount; ++channel) {
            if (session.isWaiting(channel))
                channels << QString::number(channel);
        }
        return channels.join(QLatin1Char(' '));
    }

    QStringList captions() const
    {
        QStringList all;
        for (int channel = 1; channel <= fetch::channelCount; ++channel)
            all << session.caption(channel);
        return all;
    }

    Session session;
    QStringList shown;
    QStringList waiting;
    QStringList requested;
};

} // namespace

class TestSession : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void stages_data();
    void stages();
    void requestsByChannel_data();
    void requestsByChannel();
};

void TestSession::cleanup()
{
    // No row leaves a posted event behind for the next.
    QCoreApplication::sendPostedEvents();
}

void TestSession::stages_data()
{
    QTest::addColumn<Edition>("edition");
    QTest::addColumn<QStringList>("steps");
    // Each status the window is told to show, and the channels whose
    // controls wait for their page as it is.
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("waiting");
    QTest::addColumn<QStringList>("requested");

    // Every stage's text.
    QTest::newRow("full: start") << Edition::Full << QStringList{} << QStringList{} << QStringList{}
                                 << QStringList{};
    QTest::newRow("full: loading") << Edition::Full << QStringList{"press 2"} << QStringList{fullLoading}
                                   << QStringList{"2"} << QStringList{"two"};
    QTest::newRow("full: arrival changes nothing")
        << Edition::Full << QStringList{"press 1", "arrive"} << QStringList{fullLoading} << QStringList{"1"}
        << QStringList{"one"};
    QTest::newRow("full: slow, then complete") << Edition::Full << QStringList{"press 3", "complete"}
                                               << QStringList{fullLoading, fullSlow, fullComplete}
                                               << QStringList{"3", "3", ""} << QStringList{"three"};
    QTest::newRow("full: failed") << Edition::Full << QStringList{"press 1", "fail"}
                                  << QStringList{fullLoading, fullSlow, fullFailed}
                                  << QStringList{"1", "1", ""} << QStringList{"one"};
    QTest::newRow("full: busy browser ends at once")
        << Edition::Full << QStringList{"press 1", "complete busy"} << QStringList{fullLoading, fullComplete}
        << QStringList{"1", ""} << QStringList{"one"};
    QTest::newRow("full: busy browser fails at once")
        << Edition::Full << QStringList{"press 1", "fail busy"} << QStringList{fullLoading, fullFailed}
        << QStringList{"1", ""} << QStringList{"one"};
    QTest::newRow("full: a failed page of no fetch of ours is complete")
        << Edition::Full << QStringList{"fail"} << QStringList{fullSlow, fullComplete} << QStringList{"", ""}
        << QStringList{};
    QTest::newRow("full: a second completion reports no failure twice")
        << Edition::Full << QStringList{"press 1", "fail", "complete"}
        << QStringList{fullLoading, fullSlow, fullFailed, fullSlow, fullComplete}
        << QStringList{"1", "1", "", "", ""} << QStringList{"one"};
    QTest::newRow("lite: start") << Edition::Lite << QStringList{} << QStringList{} << QStringList{}
                                 << QStringList{};
    QTest::newRow("lite: loading") << Edition::Lite << QStringList{"press 2"} << QStringList{liteLoading}
                                   << QStringList{""} << QStringList{"two"};
    QTest::newRow("lite: arrived, then complete")
        << Edition::Lite << QStringList{"press 3", "arrive", "complete"}
        << QStringList{liteLoading, liteArrived, liteComplete} << QStringList{"", "", ""}
        << QStringList{"three"};
    QTest::newRow("lite: failed") << Edition::Lite << QStringList{"press 1", "arrive", "fail"}
                                  << QStringList{liteLoading, liteArrived, liteFailed}
                                  << QStringList{"", "", ""} << QStringList{"one"};
    QTest::newRow("lite: a page of its own")
        << Edition::Lite << QStringList{"arrive", "fail"} << QStringList{liteArrived, liteComplete}
        << QStringList{"", ""} << QStringList{};

    // A press while a page loads: both controls wait for the one page that
    // the browser ends with, the later request's.
    QTest::newRow("full: press while loading")
        << Edition::Full << QStringList{"press 1", "press 2"} << QStringList{fullLoading, fullLoading}
        << QStringList{"1", "1 2"} << QStringList{"one", "two"};
    QTest::newRow("full: press while loading, then its end")
        << Edition::Full << QStringList{"press 1", "press 2", "complete"}
        << QStringList{fullLoading, fullLoading, fullSlow, fullComplete} << QStringList{"1", "1 2", "1 2", ""}
        << QStringList{"one", "two"};
    QTest::newRow("lite: press while loading")
        << Edition::Lite << QStringList{"press 1", "arrive", "press 3", "complete"}
        << QStringList{liteLoading, liteArrived, liteLoading, liteComplete} << QStringList{"", "", "", ""}
        << QStringList{"one", "three"};

    // A press that waited in the queue while a completion was handled comes
    // after all of it: its fetch is under way until its own end.
    QTest::newRow("full: press during completion")
        << Edition::Full << QStringList{"press 1", "queued press 2", "fail", "events"}
        << QStringList{fullLoading, fullSlow, fullFailed, fullLoading} << QStringList{"1", "1", "", "2"}
        << QStringList{"one", "two"};
    QTest::newRow("full: press during completion, then its end")
        << Edition::Full << QStringList{"press 1", "queued press 2", "complete", "events", "complete"}
        << QStringList{fullLoading, fullSlow, fullComplete, fullLoading, fullSlow, fullComplete}
        << QStringList{"1", "1", "", "2", "2", ""} << QStringList{"one", "two"};
    QTest::newRow("full: press during a busy completion")
        << Edition::Full << QStringList{"press 1", "queued press 3", "complete busy", "events"}
        << QStringList{fullLoading, fullComplete, fullLoading} << QStringList{"1", "", "3"}
        << QStringList{"one", "three"};
    QTest::newRow("lite: press during completion")
        << Edition::Lite << QStringList{"press 1", "queued press 2", "complete", "events"}
        << QStringList{liteLoading, liteComplete, liteLoading} << QStringList{"", "", ""}
        << QStringList{"one", "two"};
}

void TestSession::stages()
{
    QFETCH(Edition, edition);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, waiting);
    QFETCH(QStringList, requested);

    Driven driven(edition);
    const QString start = edition == Edition::Full ? fullStart : liteStart;
    QCOMPARE(driven.session.status(), start);
    for (const QString &step : steps) {
        driven.run(step);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(driven.shown, shown);
    QCOMPARE(driven.waiting, waiting);
    QCOMPARE(driven.session.status(), shown.value(shown.size() - 1, start));
    QCOMPARE(driven.requested, requested);

    QStringList captions = edition == Edition::Full ? fullCaptions : liteCaptions;
    const QStringList waitingNow = waiting.value(waiting.size() - 1).split(' ', Qt::SkipEmptyParts);
    for (const QString &channel : waitingNow)
        captions[channel.toInt() - 1] = loadingCaption;
    QCOMPARE(driven.captions(), captions);
}

void TestSession::requestsByChannel_data()
{
    QTest::addColumn<Edition>("edition");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("agent");
    for (int channel = 1; channel <= fetch::channelCount; ++channel) {
        const QString host = QStringList{"one", "two", "three"}[channel - 1];
        QTest::addRow("full %d", channel)
            << Edition::Full << channel
            << "http://" + host + "/redir.php?v=2.10&lite=false&code=pelkor&cache="
            << "Pelkor/2.10 Beta Full;)";
        QTest::addRow("lite %d", channel)
            << Edition::Lite << channel << "http://" + host + "/redir.php?v=2.10&lite=true&code=pelkor&cache="
            << "Pelkor/2.10 Beta Lite;)";
    }
}

void TestSession::requestsByChannel()
{
    QFETCH(Edition, edition);
    QFETCH(int, channel);
    QFETCH(QString, url);
    QFETCH(QString, agent);
    Session session(edition, threeHosts(),
                    {[] { return QDate(2011, 8, 15); }, [] { return QTime(12, 34, 56); }});
    const fetch::Request request = session.begin(channel);
    QCOMPARE(request.url, url + "20110815.45296");
    QVERIFY2(request.headers.startsWith("User-Agent: ") && request.headers.endsWith(agent),
             qPrintable(request.headers));
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
