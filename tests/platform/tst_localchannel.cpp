// A listener answers each request with its line, asked from another thread
// or another process; one that does not run takes the request and never
// answers, and one that is gone is reached by nobody.

#include "platform/localchannel.h"
#include "tests/support/timeouts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

using platform::localchannel::Connection;
using platform::localchannel::Listener;

namespace {

// The line feed is part of the message: it ends the request and the answer, and both sides get it
// along with the line.
const QByteArray raiseRequest = QByteArrayLiteral("raise\n");
const QByteArray raiseAnswer = QByteArrayLiteral("raised\n");

// Asks in a thread of its own, as the event loop of the test's thread serves
// the listener.
class Asker final
{
public:
    // The name, the request and the deadline are copied into the thread, so the caller's own may
    // go at once. The thread starts in the constructor's body, when the members it writes to are
    // ready.
    Asker(const QString &name, const QByteArray &request, QDeadlineTimer deadline)
        : thread_(QThread::create([this, name, request, deadline] {
            const std::unique_ptr<Connection> connection = Connection::to(name);
            // Tells a listener that could not be reached from one that did not answer, as the
            // answer is empty in both cases.
            connected_ = bool(connection);
            if (connection)
                answer_ = connection->ask(request, deadline);
        }))
    {
        thread_->start();
    }
    // The thread writes into this object, so it must have ended before the object goes. An asker
    // without a deadline therefore holds up its owner until its listener answers or ends.
    ~Asker() { thread_->wait(); }
    Asker(const Asker &) = delete;
    Asker &operator=(const Asker &) = delete;

    bool done() const { return thread_->isFinished(); }
    // Read once done.
    bool connected() const { return connected_; }
    QByteArray answer() const { return answer_; }

private:
    bool connected_ = false;
    QByteArray answer_;
    std::unique_ptr<QThread> thread_;
};

// A listener in a process of its own: this test program, run as
// `tst_localchannel --listen <name>`. It answers "raised" and says
// "listening" on standard output once it does.
int runAsListener(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const std::unique_ptr<Listener> listener =
        Listener::listen(QString::fromLocal8Bit(argv[2]), [](const QByteArray &) { return raiseAnswer; });
    std::puts(listener ? "listening" : "cannot listen");
    // Standard output is a pipe here and so fully buffered. Without the flush the line would stay
    // in this process and startListener() would wait for it in vain.
    std::fflush(stdout);
    // A listener runs until it is killed, as nothing here ends the event loop. One that could not
    // listen returns 1.
    return listener ? QCoreApplication::exec() : 1;
}

} // namespace

class TestLocalChannel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void answersTheRequest_data();
    void answersTheRequest();
    void answersAskersAtOnce();
    void answersFromAnotherProcess();
    void listenerThatDoesNotRunNeverAnswers_data();
    void listenerThatDoesNotRunNeverAnswers();
    void askEndsWhenTheListenerEnds();
    void nobodyListens_data();
    void nobodyListens();
    void listenerReplacesWhatIsLeft_data();
    void listenerReplacesWhatIsLeft();
    void onlyItsUserReachesIt();
    void nameThatCannotBeUsedIsNoChannel_data();
    void nameThatCannotBeUsedIsNoChannel();

private:
    // A path in the test's own folder, so no row finds what another left behind. Good only between
    // init() and cleanup(), while dir_ is set.
    QString name() const { return dir_->filePath(QStringLiteral("channel")); }
    // A listener in a process of its own, once it listens at name().
    void startListener(QProcess &listener);

    std::unique_ptr<QTemporaryDir> dir_;
};

void TestLocalChannel::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestLocalChannel::cleanup()
{
    dir_.reset();
}

// Returns once the child has said that it listens, so the caller can connect right away. A failed
// check leaves only this function, so callers look at currentTestFailed() next.
void TestLocalChannel::startListener(QProcess &listener)
{
    // Only the child's error output is passed through; its standard output stays here to be read
    // for the line.
    listener.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    listener.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--listen"), name()});
    QVERIFY2(listener.waitForStarted(), qPrintable(listener.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(listener.canReadLine(), timeouts::program);
    QCOMPARE(listener.readLine(), QByteArray("listening\n"));
}

void TestLocalChannel::answersTheRequest_data()
{
    // What the asker sends, what the listener's function returns, what that function was given,
    // and what the asker gets back. Sending "raise\nand more" has to arrive as "raise\n", since a
    // message ends at its first line feed.
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<QByteArray>("answered");
    QTest::addColumn<QByteArray>("heard");
    QTest::addColumn<QByteArray>("received");

    QTest::newRow("a line") << raiseRequest << raiseAnswer << raiseRequest << raiseAnswer;
    QTest::newRow("more after the line")
        << raiseRequest + "and more" << raiseAnswer << raiseRequest << raiseAnswer;
    QTest::newRow("an answer of two lines") << raiseRequest << raiseAnswer + "and more\n"
                                            << raiseRequest << raiseAnswer;
    // Past what the socket holds at once: sent and read in parts.
    const QByteArray longLine = QByteArray(4 << 20, 'x') + '\n';
    QTest::newRow("a long request") << longLine << raiseAnswer << longLine << raiseAnswer;
}

void TestLocalChannel::answersTheRequest()
{
    QFETCH(QByteArray, asked);
    QFETCH(QByteArray, answered);
    QFETCH(QByteArray, heard);
    QFETCH(QByteArray, received);

    QList<QByteArray> requests;
    // Called in this thread, while the QTRY below runs its event loop. The list therefore needs no
    // lock, although the asker runs in another thread.
    const std::unique_ptr<Listener> listener = Listener::listen(name(), [&](const QByteArray &line) {
        requests.append(line);
        return answered;
    });
    QVERIFY(listener);

    const Asker asker(name(), asked, QDeadlineTimer(timeouts::reaction));
    QTRY_VERIFY_WITH_TIMEOUT(asker.done(), timeouts::reaction);
    QVERIFY(asker.connected());
    QCOMPARE(asker.answer(), received);
    // Exactly one request: what follows the first line must not be taken for a second one.
    QCOMPARE(requests, QList<QByteArray>{heard});
}

void TestLocalChannel::answersAskersAtOnce()
{
    int heard = 0;
    const std::unique_ptr<Listener> listener = Listener::listen(name(), [&](const QByteArray &line) {
        ++heard;
        // Sends the line back, so an answer that went to the wrong asker would show.
        return line;
    });
    QVERIFY(listener);

    // All three threads are started before this thread runs its event loop again, so their
    // requests stand open together. In what order they are served is left open.
    std::vector<std::unique_ptr<Asker>> askers;
    for (const char *line : {"one\n", "two\n", "three\n"})
        askers.push_back(std::make_unique<Asker>(name(), line, QDeadlineTimer(timeouts::reaction)));
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(askers.begin(), askers.end(), [](const auto &a) { return a->done(); }),
        timeouts::reaction);
    QCOMPARE(askers[0]->answer(), QByteArray("one\n"));
    QCOMPARE(askers[1]->answer(), QByteArray("two\n"));
    QCOMPARE(askers[2]->answer(), QByteArray("three\n"));
    QCOMPARE(heard, 3);
}

void TestLocalChannel::answersFromAnotherProcess()
{
    QProcess listener;
    startListener(listener);
    if (QTest::currentTestFailed())
        return;

    // No Asker is needed: the listener has an event loop in its own process, so this thread may
    // block in ask().
    const std::unique_ptr<Connection> connection = Connection::to(name());
    QVERIFY(connection);
    QCOMPARE(connection->ask(raiseRequest, QDeadlineTimer(timeouts::reaction)), raiseAnswer);
    listener.kill();
    QVERIFY(listener.waitForFinished());
}

void TestLocalChannel::listenerThatDoesNotRunNeverAnswers_data()
{
    QTest::addColumn<bool>("stoppedProcess");
    QTest::newRow("its thread does not run its event loop") << false;
    QTest::newRow("its process is stopped") << true;
}

void TestLocalChannel::listenerThatDoesNotRunNeverAnswers()
{
    QFETCH(bool, stoppedProcess);
    std::unique_ptr<Listener> here;
    QProcess elsewhere;
    if (stoppedProcess) {
        startListener(elsewhere);
        if (QTest::currentTestFailed())
            return;
        ::kill(pid_t(elsewhere.processId()), SIGSTOP);
    } else {
        // This listener belongs to this thread, which blocks in ask() below and so never gets to
        // run the event loop that would serve it.
        here = Listener::listen(name(), [](const QByteArray &) { return raiseAnswer; });
        QVERIFY(here);
    }

    // The system takes the connection and the request all the same.
    const std::unique_ptr<Connection> connection = Connection::to(name());
    QVERIFY(connection);
    // With no answer, ask() comes back empty once its deadline has passed.
    QCOMPARE(connection->ask(raiseRequest, QDeadlineTimer(timeouts::quiet)), QByteArray());

    if (stoppedProcess) {
        // A stopped process can be killed as it is, without being continued first.
        elsewhere.kill();
        QVERIFY(elsewhere.waitForFinished());
    }
}

void TestLocalChannel::askEndsWhenTheListenerEnds()
{
    QProcess listener;
    startListener(listener);
    if (QTest::currentTestFailed())
        return;
    ::kill(pid_t(listener.processId()), SIGSTOP);

    // Without a deadline, and with the listener stopped, nothing but the listener's end can bring
    // this request back.
    const Asker asker(name(), raiseRequest, QDeadlineTimer(QDeadlineTimer::Forever));
    nothingMoreHappens();
    // Still waiting after a quiet while, so the return seen below comes from the kill.
    QVERIFY(!asker.done());
    listener.kill();
    QVERIFY(listener.waitForFinished());
    QTRY_VERIFY_WITH_TIMEOUT(asker.done(), timeouts::reaction);
    QVERIFY(asker.connected());
    QCOMPARE(asker.answer(), QByteArray());
}

void TestLocalChannel::nobodyListens_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("nobody ever listened") << QStringLiteral("never");
    QTest::newRow("the listener went") << QStringLiteral("gone");
    QTest::newRow("the listener's process was killed") << QStringLiteral("killed");
}

void TestLocalChannel::nobodyListens()
{
    QFETCH(QString, how);
    if (how == QLatin1String("gone")) {
        // The listener is held by nothing but this expression, so it is already gone when the next
        // line runs.
        QVERIFY(Listener::listen(name(), [](const QByteArray &) { return raiseAnswer; }));
        // The name is freed with it.
        QVERIFY(!QFileInfo::exists(name()));
    } else if (how == QLatin1String("killed")) {
        QProcess listener;
        startListener(listener);
        if (QTest::currentTestFailed())
            return;
        listener.kill();
        QVERIFY(listener.waitForFinished());
        // What it left at the name stays.
        QVERIFY(QFileInfo::exists(name()));
    }
    // In the killed case something still stands at the name, so a path that exists does not mean
    // that a listener is there.
    QVERIFY(!Connection::to(name()));
}

void TestLocalChannel::listenerReplacesWhatIsLeft_data()
{
    QTest::addColumn<bool>("killedListener");
    QTest::newRow("a killed listener's name") << true;
    QTest::newRow("a file") << false;
}

void TestLocalChannel::listenerReplacesWhatIsLeft()
{
    QFETCH(bool, killedListener);
    if (killedListener) {
        QProcess listener;
        startListener(listener);
        if (QTest::currentTestFailed())
            return;
        // Killed, the listener cannot clear away its name, which is what the new one has to cope
        // with.
        listener.kill();
        QVERIFY(listener.waitForFinished());
    } else {
        QFile file(name());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFileInfo::exists(name()));

    const std::unique_ptr<Listener> listener =
        Listener::listen(name(), [](const QByteArray &) { return raiseAnswer; });
    QVERIFY(listener);
    const Asker asker(name(), raiseRequest, QDeadlineTimer(timeouts::reaction));
    QTRY_VERIFY_WITH_TIMEOUT(asker.done(), timeouts::reaction);
    QCOMPARE(asker.answer(), raiseAnswer);
}

void TestLocalChannel::onlyItsUserReachesIt()
{
    const std::unique_ptr<Listener> listener =
        Listener::listen(name(), [](const QByteArray &) { return raiseAnswer; });
    QVERIFY(listener);
    // Qt reports the rights of the current user beside those of the owner, so the user's read and
    // write bits are taken out first. A right left over for the group or for others, or a right to
    // execute, makes the comparison fail.
    QCOMPARE(QFileInfo(name()).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestLocalChannel::nameThatCannotBeUsedIsNoChannel_data()
{
    // In the test's folder.
    QTest::addColumn<QString>("path");
    // As a mere file name 200 characters would do on the usual file systems. It is the shorter
    // limit for a socket's path that rules it out.
    QTest::newRow("too long for the system") << QString(200, QLatin1Char('x'));
    QTest::newRow("in no folder") << QStringLiteral("no-such-folder/channel");
}

void TestLocalChannel::nameThatCannotBeUsedIsNoChannel()
{
    QFETCH(QString, path);
    const QString channel = dir_->filePath(path);
    QVERIFY(!Listener::listen(channel, [](const QByteArray &) { return raiseAnswer; }));
    QVERIFY(!Connection::to(channel));
}

int main(int argc, char *argv[])
{
    // Decided before the application and the test are made: a child started by startListener()
    // runs no tests, and runAsListener() makes the one QCoreApplication a process may have.
    if (argc == 3 && std::strcmp(argv[1], "--listen") == 0)
        return runAsListener(argc, argv);
    QCoreApplication application(argc, argv);
    TestLocalChannel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_localchannel.moc"
