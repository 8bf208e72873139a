// What a page sends once its fetch has completed, and once it is left: a
// page that polls (fetch, XMLHttpRequest, images, workers, WebSockets,
// frames of another host) has a handful of requests and is stopped; a page
// that sends beacons or keepalive fetches as it is hidden, frozen or left
// sends nothing once the next press has begun. Each row then presses another
// channel, whose page is shown, and the fixture's end closes the window
// within a second.

#include "tests/faults/faultrun.h"

#include "browser/requestallowance.h"

#include "tests/support/loopbackserver.h"
#include "tests/support/pagescript.h"
#include "tests/support/timeouts.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineSettings>

using namespace faults;

namespace {

// A page whose poll() does what the row says.
Reply pageThatPolls(const QByteArray &poll)
{
    return Reply::page("<html><body><p>latest addresses</p><script>function poll() { " + poll +
                       " }</script></body></html>");
}

// A page whose poll() starts `request` every 10 ms.
Reply pollingPage(const QByteArray &request)
{
    return pageThatPolls("let n = 0; setInterval(() => { ++n; " + request + " }, 10);");
}

// A page that sends three requests to /beacon once `listen` has heard;
// `first` runs as it loads.
Reply sendingPage(const QByteArray &listen, const QByteArray &request, const QByteArray &first = QByteArray())
{
    return Reply::page("<html><body><p>latest addresses</p><script>" + first +
                       " const send = () => { for (let n = 0; n < 3; ++n) { " + request + " } }; " + listen +
                       "</script></body></html>");
}

const QByteArray onHidden =
    "addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') send(); });";
const QByteArray onFrozen = "document.addEventListener('freeze', send);";
const QByteArray onPageHide = "addEventListener('pagehide', send);";
const QByteArray beacon = "navigator.sendBeacon('/beacon?' + n, 'x');";
const QByteArray keepalive =
    "fetch('/beacon?' + n, {method: 'POST', body: 'x', keepalive: true}).catch(() => {});";

const QByteArray otherHost = "%OTHER%";

// The page's requests name the first channel's host as the other one, and
// the second channel serves the workers' script.
void serveWorkerAndOtherHost(Run &run)
{
    QByteArray page = run.row.reply.body;
    page.replace(otherHost, "http://" + run.host1.host().toLatin1());
    run.host2.route("/redir.php", Reply::page(page));
    Reply worker = Reply::page("let n = 0; setInterval(() => fetch('/poll?' + ++n).catch(() => {}), 10);"
                               "onconnect = () => {};");
    worker.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("text/javascript"))};
    run.host2.route("/worker.js", worker);
}

// A WebSocket server on loopback that takes every connection and counts the
// text messages that come over them.
class SocketServer final : public QTcpServer
{
public:
    explicit SocketServer(QObject *parent) : QTcpServer(parent)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        });
    }

    // The one of the table, made on its first use and ended with the program.
    static SocketServer &instance()
    {
        static auto *server = new SocketServer(QCoreApplication::instance());
        return *server;
    }

    int messages = 0;

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &pending = pending_[socket];
        pending += socket->readAll();
        if (!open_.contains(socket)) {
            const qsizetype end = pending.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            QByteArray key;
            for (const QByteArray &line : pending.left(end).split('\n')) {
                if (line.toLower().startsWith("sec-websocket-key:"))
                    key = line.mid(18).trimmed();
            }
            const QByteArray accept = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                               QCryptographicHash::Sha1)
                                          .toBase64();
            socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: " +
                          accept + "\r\n\r\n");
            open_.insert(socket);
            pending.remove(0, end + 4);
        }
        // A page's frames are short and masked: opcode, length, mask, payload.
        while (pending.size() >= 6) {
            const int length = pending.at(1) & 0x7f;
            if (length > 125 || pending.size() < 6 + length)
                return;
            if ((pending.at(0) & 0x0f) == 1)
                ++messages;
            pending.remove(0, 6 + length);
        }
    }

    QHash<QTcpSocket *, QByteArray> pending_;
    QSet<QTcpSocket *> open_;
};

const QByteArray socketAddress = "%SOCKET%";

// The page opens a WebSocket as it loads.
void serveSocket(Run &run)
{
    SocketServer &server = SocketServer::instance();
    server.messages = 0;
    QByteArray page = run.row.reply.body;
    page.replace(socketAddress, "ws://127.0.0.1:" + QByteArray::number(server.serverPort()) + "/");
    run.host2.route("/redir.php", Reply::page(page));
}

qsizetype requestsOfPages(const Run &run)
{
    return run.host1.requests().size() + run.host2.requests().size();
}

// The machine's shared memory, in KiB, as /proc/meminfo tells it.
qint64 sharedMemoryKiB()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : meminfo.readAll().split('\n')) {
        if (line.startsWith("Shmem:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The memory files the live renderers hold open.
int rendererMemoryFiles()
{
    int files = 0;
    for (const qint64 renderer : liveRendererIds()) {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(renderer));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = fd.symLinkTarget();
            if (target.contains(QLatin1String("/memfd:")) || target.startsWith(QLatin1String("/dev/shm/")))
                ++files;
        }
    }
    return files;
}

// A press on the first channel shows its page; the page before is gone, and
// nothing of it comes after.
void pressFirstUntilPageBeforeGone(Run &run)
{
    QPointer<QWebEnginePage> before = run.browser()->page();
    const qsizetype fetches = run.host1.requestsFor("/redir.php").size();
    QTest::mouseClick(run.edition.fetchControls[0], Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(run.host1.requestsFor("/redir.php").size(), fetches + 1, timeouts::request);
    QTRY_COMPARE_WITH_TIMEOUT(run.edition.status(), run.edition.texts.complete, timeouts::load);
    QTRY_COMPARE_WITH_TIMEOUT(run.browser()->isBusy(), false, timeouts::load);
    QCOMPARE(run.browser()->page()->url().port(), int(run.host1.port()));
    QTRY_VERIFY_WITH_TIMEOUT(before.isNull(), timeouts::reaction);
    nothingMoreHappens(timeouts::quietAfterRequest);
}

// The page polls once its fetch has completed: a handful of requests reach
// the hosts, then nothing, while it stays shown and the fetch complete.
void pollOnceComplete(Run &run)
{
    run.leaveSecondChannelUncounted();
    run.fetchRowPresses();
    if (QTest::currentTestFailed())
        return;
    QWebEnginePage *page = run.browser()->page();
    const qsizetype before = requestsOfPages(run);
    const qint64 sharedBefore = sharedMemoryKiB();
    const int filesBefore = rendererMemoryFiles();
    QCOMPARE(evaluate(page, QStringLiteral("poll(); true")).toBool(), true);
    // Stopped: its script is off. Ten times as long as the page asks at its
    // pace shows what still reaches the hosts.
    const auto scriptOn = [page] {
        return page->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
    };
    waitFor([&] { return !scriptOn(); }, timeouts::script);
    nothingMoreHappens();
    qInfo("%lld requests reached the hosts; the machine's shared memory %lld KiB before the page polled, "
          "%lld KiB after; memory files of the renderers %d before, %d after",
          requestsOfPages(run) - before, sharedBefore, sharedMemoryKiB(), filesBefore, rendererMemoryFiles());
    QCOMPARE(scriptOn(), false);
    // Some of the handful may have been cut short as the page was stopped.
    QCOMPARE_LE(requestsOfPages(run) - before, browser::RequestAllowance::afterCompletion);
    QCOMPARE_GT(requestsOfPages(run) - before, 0);
    QCOMPARE(run.browser()->page(), page);
    QCOMPARE(run.edition.status(), run.edition.texts.complete);

    pressFirstUntilPageBeforeGone(run);
    if (QTest::currentTestFailed())
        return;
    // The first channel's page is the one request besides.
    QCOMPARE_LE(requestsOfPages(run) - before, browser::RequestAllowance::afterCompletion + 1);
}

// The page sends over the WebSocket it opened as it loaded, once it is left:
// nothing comes over it.
void sendOverSocketWhenLeft(Run &run)
{
    run.fetchRowPresses();
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(run.browser()->page()->title(), QStringLiteral("open"), timeouts::script);
    pressFirstUntilPageBeforeGone(run);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(SocketServer::instance().messages, 0);
}

// The page sends as it is left: nothing of it reaches its host.
void sendWhenLeft(Run &run)
{
    run.fetchRowPresses();
    if (QTest::currentTestFailed())
        return;
    pressFirstUntilPageBeforeGone(run);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(run.host2.requestsFor("/beacon").size(), 0);
}

QList<Scenario> scenarios()
{
    const Action polling{pollOnceComplete, serveWorkerAndOtherHost};
    const QByteArray frame = "const f = document.createElement('iframe'); f.src = '" + otherHost +
                             "/poll?' + n; document.body.append(f);";
    const QByteArray fetches = "fetch('/redir.php?' + n).catch(() => {}); fetch('" + otherHost +
                               "/redir.php?' + n, {mode: 'no-cors'}).catch(() => {});";
    const QByteArray xhr = "const x = new XMLHttpRequest(); x.open('GET', '/poll?' + n); x.send();";
    const QByteArray image = "new Image().src = '/poll?' + n;";
    const QByteArray socket = "new WebSocket('ws://' + location.host + '/socket?' + n);";
    // The fixture's end: a flood's close within a second.
    constexpr bool closesAtOnce = true;
    return {
        {"fetch every 10 ms to its own service and another channel once complete", pollingPage(fetches),
         polling, true, closesAtOnce},
        {"XMLHttpRequest every 10 ms once complete", pollingPage(xhr), polling, true, closesAtOnce},
        {"an image every 10 ms once complete", pollingPage(image), polling, true, closesAtOnce},
        {"a worker's fetch every 10 ms once complete", pollingPage("if (n === 1) new Worker('/worker.js');"),
         polling, true, closesAtOnce},
        {"a shared worker's fetch every 10 ms once complete",
         pollingPage("if (n === 1) new SharedWorker('/worker.js');"), polling, true, closesAtOnce},
        {"WebSocket attempts every 10 ms once complete", pollingPage(socket), polling, true, closesAtOnce},
        {"a frame of another host every 10 ms once complete", pollingPage(frame), polling, true,
         closesAtOnce},
        {"all of them every 10 ms once complete",
         pollingPage(fetches + xhr + image + socket + frame +
                     "if (n === 1) { new Worker('/worker.js'); new SharedWorker('/worker.js'); }"),
         polling, true, closesAtOnce},
        // Each refused fetch tried again at once, without a timer.
        {"a fetch tried again as soon as it fails, once complete",
         pageThatPolls("(async () => { for (let n = 0;; ++n) { try { await fetch('/poll?' + n); }"
                       " catch (e) {} } })();"),
         polling, true, closesAtOnce},
        {"beacons when hidden", sendingPage(onHidden, beacon), sendWhenLeft, true, closesAtOnce},
        {"keepalive fetches when hidden", sendingPage(onHidden, keepalive), sendWhenLeft, true, closesAtOnce},
        {"beacons when frozen", sendingPage(onFrozen, beacon), sendWhenLeft, true, closesAtOnce},
        {"keepalive fetches when frozen", sendingPage(onFrozen, keepalive), sendWhenLeft, true, closesAtOnce},
        {"a WebSocket opened as it loaded, sent over when hidden",
         sendingPage(onHidden, "ws.send('hidden ' + n);",
                     "const ws = new WebSocket('" + socketAddress +
                         "'); ws.onopen = () => document.title = 'open';"),
         {sendOverSocketWhenLeft, serveSocket},
         true,
         closesAtOnce},
        {"beacons on pagehide", sendingPage(onPageHide, beacon), sendWhenLeft, true, closesAtOnce},
        {"keepalive fetches on pagehide", sendingPage(onPageHide, keepalive), sendWhenLeft, true,
         closesAtOnce},
    };
}

} // namespace

int main(int argc, char *argv[])
{
    return runFaultTable(argc, argv, PAGETRAFFIC_EDITION, scenarios);
}
