// Requests that the program end are handed to the thread that waits for
// them, one by one, in the order they came; those the starter made the
// program ignore stay ignored; and ending as one asks ends the process of
// that request, as if nothing had caught it.

#include "platform/endrequests.h"
#include "tests/support/timeouts.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <csignal>

#include <future>

namespace {

// The test program started again, to end as `request` asks.
constexpr char endAsRequestedOption[] = "--end-as-requested";

// What a wait returned, or -1 if it had not returned in time.
int waitedFor(std::future<int> &wait)
{
    if (wait.wait_for(std::chrono::milliseconds(timeouts::reaction)) == std::future_status::ready)
        return wait.get();
    // Ended, so that the test goes on to say so.
    platform::endrequests::stopWaiting();
    wait.get();
    return -1;
}

} // namespace

class TestEndRequests : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void requestsReachTheWaitInOrder();
    void ignoredRequestStaysIgnored();
    void endAsRequestedDiesOfIt_data();
    void endAsRequestedDiesOfIt();
};

void TestEndRequests::initTestCase()
{
    // Ignored as nohup ignores it, before the requests are caught.
    std::signal(SIGHUP, SIG_IGN);
    QVERIFY(platform::endrequests::catchAll());
    QVERIFY(platform::endrequests::catchAll());
}

void TestEndRequests::requestsReachTheWaitInOrder()
{
    // Caught while nobody waits, they are kept.
    std::raise(SIGTERM);
    std::raise(SIGINT);
    std::future<int> first = std::async(std::launch::async, platform::endrequests::waitForOne);
    QCOMPARE(waitedFor(first), SIGTERM);
    std::future<int> second = std::async(std::launch::async, platform::endrequests::waitForOne);
    QCOMPARE(waitedFor(second), SIGINT);

    std::future<int> stopped = std::async(std::launch::async, platform::endrequests::waitForOne);
    platform::endrequests::stopWaiting();
    QCOMPARE(waitedFor(stopped), 0);
}

void TestEndRequests::ignoredRequestStaysIgnored()
{
    std::raise(SIGHUP);
    // What came first would come out first.
    platform::endrequests::stopWaiting();
    std::future<int> wait = std::async(std::launch::async, platform::endrequests::waitForOne);
    QCOMPARE(waitedFor(wait), 0);
}

void TestEndRequests::endAsRequestedDiesOfIt_data()
{
    QTest::addColumn<int>("request");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP, ignored before") << SIGHUP;
}

void TestEndRequests::endAsRequestedDiesOfIt()
{
    QFETCH(int, request);
    QProcess ending;
    ending.setProcessChannelMode(QProcess::ForwardedChannels);
    ending.start(QCoreApplication::applicationFilePath(),
                 {QLatin1String(endAsRequestedOption), QString::number(request)});
    QVERIFY(ending.waitForFinished(timeouts::program));
    QCOMPARE(ending.exitStatus(), QProcess::CrashExit);
    QCOMPARE(ending.exitCode(), request);
}

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], endAsRequestedOption) == 0) {
        std::signal(SIGHUP, SIG_IGN);
        platform::endrequests::catchAll();
        platform::endrequests::endAsRequested(QByteArray(argv[2]).toInt());
    }
    QCoreApplication application(argc, argv);
    TestEndRequests test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_endrequests.moc"
