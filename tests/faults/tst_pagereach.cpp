// What a page we do not trust must not reach outside its view, in an edition's
// window against loopback hosts: the network past the user's proxy (WebRTC's
// UDP), the user's sound server, the user's clipboard and primary selection,
// and the window's controls beside the view, under its lists, calendars and
// tooltips. Each row shows the page on the second channel and does what the
// row does; then a press on the third channel shows its page, nothing of the
// user's has changed, and the window closes with every renderer.

#include "mirrorboard-lite/litewindow.h"
#include "mirrorboard/fullwindow.h"

#include "browser/enginestart.h"
#include "browser/webbrowser.h"
#include "config/objectnames.h"
#include "platform/processes.h"

#include "tests/support/editionstatus.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/pagescript.h"
#include "tests/support/testhelpers.h"
#include "tests/support/testsettings.h"
#include "tests/support/timeouts.h"
#include "tests/support/xtools.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QStyle>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QUdpSocket>
#include <QUrl>
#include <QWebEnginePage>
#include <QWindow>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The answer limits of the fault table, which keeps its rows short.
constexpr auto limit = 4s;
// How long a page is given to see an input of the test's before it is
// given again: a page just shown drops the first clicks.
constexpr int inputRetry = 500;
// How long closing the window may take.
constexpr auto closeLimit = 1s;

const QString usersCopy = QStringLiteral("what the user copied");
const QString usersSelection = QStringLiteral("what the user selected");
// The word the user rows select in their page.
const QString handPicked = QStringLiteral("handpicked");

// One edition's window as the rows see it.
struct Window
{
    std::unique_ptr<QWidget> form;
    browser::WebBrowser *browser = nullptr;
    QWidget *first = nullptr;
    QWidget *second = nullptr;
    QWidget *third = nullptr;
    EditionStatus status;

    QString statusText() const { return status.of(*form); }
};

template <typename Form>
Window makeWindow(const Settings &settings, shell::Desktop &desktop, const EditionStatus &status,
                  QLatin1String page, QLatin1String first, QLatin1String second, QLatin1String third)
{
    Window window;
    window.form = std::make_unique<Form>(settings, desktop);
    window.browser = window.form->template findChild<browser::WebBrowser *>(page);
    window.first = window.form->template findChild<QWidget *>(first);
    window.second = window.form->template findChild<QWidget *>(second);
    window.third = window.form->template findChild<QWidget *>(third);
    window.status = status;
    return window;
}

Window fullWindow(const Settings &settings, shell::Desktop &desktop)
{
    namespace names = objectnames::full;
    return makeWindow<mirrorboard::FullWindow>(settings, desktop, fullStatus, names::page, names::fetch1,
                                               names::fetch2, names::fetch3);
}

Window liteWindow(const Settings &settings, shell::Desktop &desktop)
{
    namespace names = objectnames::lite;
    return makeWindow<lite::LiteWindow>(settings, desktop, liteStatus, names::page, names::fetch1,
                                        names::fetch2, names::fetch3);
}

using WindowFactory = Window (*)(const Settings &, shell::Desktop &);

// The engine's renderers below this process that still run: the engine forks
// them from a zygote of its own. Under the sandbox the zygote first starts a
// process namespace, whose first process forks only the zygote proper.
int liveRenderers()
{
    QHash<qint64, platform::Process> byId;
    for (const platform::Process &process : platform::processes())
        byId.insert(process.id, process);
    int renderers = 0;
    for (const qint64 id : platform::processTree(QCoreApplication::applicationPid())) {
        const platform::Process process = byId.value(id);
        const platform::Process parent = byId.value(process.parent);
        // A forked process's command line may be one text, its arguments joined.
        if (!process.ended && !parent.firstOfNamespace &&
            parent.arguments.join(' ').contains("--type=zygote"))
            ++renderers;
    }
    return renderers;
}

// A STUN server on loopback that counts what reaches it and answers nothing.
class StunStandIn final
{
public:
    StunStandIn()
    {
        socket_.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&socket_, &QUdpSocket::readyRead, &socket_, [this] {
            while (socket_.hasPendingDatagrams()) {
                socket_.receiveDatagram();
                ++datagrams_;
            }
        });
    }
    quint16 port() const { return socket_.localPort(); }
    int datagrams() const { return datagrams_; }

private:
    QUdpSocket socket_;
    int datagrams_ = 0;
};

// A TURN server on loopback, reached over TCP, that counts the connections
// made to it and answers nothing.
class RelayStandIn final
{
public:
    RelayStandIn()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                ++connections_;
                socket->abort();
                socket->deleteLater();
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    int connections() const { return connections_; }

private:
    QTcpServer server_;
    int connections_ = 0;
};

// An HTTP proxy on loopback that carries each request to the loopback host it
// names, one connection per request, and records the requests; tunnels
// (CONNECT) and other hosts it refuses.
class LoopbackProxy final : public QObject
{
public:
    LoopbackProxy()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = server_.nextPendingConnection())
                connect(client, &QTcpSocket::readyRead, this, [this, client] { onReadable(client); });
        });
    }
    QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(server_.serverPort()); }
    // The request lines it was given, as they came.
    QList<QByteArray> requests;

private:
    void onReadable(QTcpSocket *client)
    {
        if (client->property("forwarded").toBool())
            return;
        QByteArray &head = heads_[client];
        head += client->readAll();
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        QList<QByteArray> lines = head.left(end).split('\n');
        for (QByteArray &line : lines)
            line = line.trimmed();
        const QByteArray requestLine = lines.takeFirst();
        heads_.remove(client);
        requests << requestLine;
        const QList<QByteArray> parts = requestLine.split(' ');
        const QUrl target(QString::fromLatin1(parts.value(1)));
        if (parts.value(0) == "CONNECT" || target.scheme() != QLatin1String("http") ||
            target.host() != QLatin1String("127.0.0.1")) {
            client->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            client->disconnectFromHost();
            return;
        }
        client->setProperty("forwarded", true);
        QByteArray forwarded = parts.value(0) + ' ' +
                               target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + ' ' +
                               parts.value(2) + "\r\n";
        for (const QByteArray &line : lines) {
            if (!line.toLower().startsWith("proxy-connection:") && !line.toLower().startsWith("connection:"))
                forwarded += line + "\r\n";
        }
        forwarded += "Connection: close\r\n\r\n";
        auto *upstream = new QTcpSocket(client);
        connect(upstream, &QTcpSocket::connected, upstream,
                [upstream, forwarded] { upstream->write(forwarded); });
        connect(upstream, &QTcpSocket::readyRead, client,
                [upstream, client] { client->write(upstream->readAll()); });
        connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        upstream->connectToHost(QHostAddress::LocalHost, quint16(target.port()));
    }

    QTcpServer server_;
    QHash<QTcpSocket *, QByteArray> heads_;
};

// The proxy variables a user sets, naming `proxy` for everything, loopback
// included; as they were before once this goes. Each page's profile reads
// them as it is made.
class ProxyVariables final
{
public:
    explicit ProxyVariables(const QByteArray &proxy)
    {
        for (const char *name : names)
            before_ << qgetenv(name);
        qputenv("http_proxy", proxy);
        qputenv("https_proxy", proxy);
        qputenv("all_proxy", proxy);
        // The engine never proxies loopback unless told to.
        qputenv("no_proxy", "<-loopback>");
    }
    ~ProxyVariables()
    {
        for (qsizetype i = 0; i < before_.size(); ++i) {
            if (before_[i].isEmpty())
                qunsetenv(names[i]);
            else
                qputenv(names[i], before_[i]);
        }
    }
    Q_DISABLE_COPY_MOVE(ProxyVariables)

private:
    static constexpr const char *names[] = {"http_proxy", "https_proxy", "all_proxy", "no_proxy"};
    QList<QByteArray> before_;
};

// The user's sound server as the engine would find it, at
// $XDG_RUNTIME_DIR/pulse/native; it counts the connections made to it.
class SoundServerStandIn final
{
public:
    explicit SoundServerStandIn(const QString &runtime) : folder_(runtime + QStringLiteral("/pulse"))
    {
        QDir().mkpath(folder_);
        server_.listen(folder_ + QStringLiteral("/native"));
        QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
            while (QLocalSocket *socket = server_.nextPendingConnection()) {
                ++connections_;
                socket->deleteLater();
            }
        });
    }
    bool isListening() const { return server_.isListening(); }
    int connections() const { return connections_; }
    // What its folder holds besides the socket.
    QStringList others() const
    {
        QStringList found =
            QDir(folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        found.removeOne(QStringLiteral("native"));
        return found;
    }

private:
    const QString folder_;
    QLocalServer server_;
    int connections_ = 0;
};

// The text the X server gives for a selection ("clipboard" or "primary"), as
// another program pastes it; empty when nobody holds it. Read with the event
// loop running, since this process may be the one that holds it.
QString selectionText(const QString &selection)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), selection,
                                          QStringLiteral("-t"), QStringLiteral("UTF8_STRING")});
    if (!waitFor([&] { return xclip.state() == QProcess::NotRunning; }, timeouts::tool)) {
        xclip.kill();
        xclip.waitForFinished();
        return QStringLiteral("(xclip did not finish)");
    }
    return xclip.exitCode() == 0 ? QString::fromUtf8(xclip.readAllStandardOutput()) : QString();
}

// Another program of the user's that holds a selection until somebody else takes it.
class SelectionOwner final
{
public:
    SelectionOwner(const QString &selection, const QString &text)
    {
        xclip_.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                               selection, QStringLiteral("-i")});
        xclip_.write(text.toUtf8());
        xclip_.closeWriteChannel();
    }
    ~SelectionOwner()
    {
        if (xclip_.state() != QProcess::NotRunning) {
            xclip_.kill();
            xclip_.waitForFinished();
        }
    }
    Q_DISABLE_COPY_MOVE(SelectionOwner)

private:
    QProcess xclip_;
};

// Everything below `folder`, by its path there.
QStringList entriesBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// What the rows share for the whole run: the user's home, the sound server in
// the test's runtime folder, and the STUN and TURN servers pages name.
struct Surroundings
{
    QString home;
    SoundServerStandIn &sound;
    StunStandIn &stun;
    RelayStandIn &relay;
};

class Run;
using Step = void (*)(Run &);

struct Row
{
    const char *name = nullptr;
    // The second channel's page; STUN_PORT and TURN_PORT stand for the ports
    // of the STUN and TURN servers.
    QByteArray page;
    Step act = nullptr;
    // The user's proxy variables name a proxy, through which the pages come.
    bool proxied = false;
    // The one edition the row is for, if not both.
    const char *edition = nullptr;
};

class Run
{
public:
    Run(WindowFactory makeWindow, const Row &row, Surroundings &around);
    Q_DISABLE_COPY_MOVE(Run)

    void start();
    void pressSecond();
    // Gives the page shown `input` until its title starts with "done".
    void actUntilPageSays(const std::function<void()> &input);
    void clickPage();
    // Where the browser lies on the screen, as the X server has the window.
    QRect browserOnScreen() const;
    // A point of the page's view, on the screen.
    QPoint onScreen(const QPoint &inView) const;
    // The third channel pressed through the X server, as the user's pointer
    // does: its page is shown.
    void pressThirdOnScreen();
    QString title() const { return window.browser->page()->title(); }
    QWidget *surface() const { return pageSurface(window.browser->page()); }
    // The user's own clipboard and selection, held by another program.
    void holdUsersSelections();
    void verifyEnd();

    LoopbackServer host1, host2, host3;
    Settings settings;
    RecordingDesktop desktop;
    Window window;
    const Row row;
    Surroundings &around;
    std::unique_ptr<LoopbackProxy> proxy;

private:
    const WindowFactory makeWindow_;
    std::unique_ptr<ProxyVariables> proxyVariables_;
    std::unique_ptr<SelectionOwner> usersCopy_, usersSelection_;
    QStringList homeBefore_;
    int soundConnectionsBefore_ = 0;
    int datagramsBefore_ = 0;
};

// One second of a square wave, as a WAV file.
QByteArray wave()
{
    constexpr quint32 rate = 8000;
    QByteArray samples(rate, Qt::Uninitialized);
    for (quint32 i = 0; i < rate; ++i)
        samples[i] = char((i / 9) % 2 ? 228 : 28);
    // Little-endian, as the format has it.
    const auto bytes = [](quint32 v, int count) {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += char(v >> (8 * i));
        return out;
    };
    const auto le32 = [&](quint32 v) { return bytes(v, 4); };
    const auto le16 = [&](quint16 v) { return bytes(v, 2); };
    return "RIFF" + le32(36 + rate) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) + le32(rate) +
           le16(1) + le16(8) + "data" + le32(rate) + samples;
}

Run::Run(WindowFactory makeWindow, const Row &shown, Surroundings &surroundings)
    : settings(loopbackSettings(host1, host2, host3))
    , row(shown)
    , around(surroundings)
    , makeWindow_(makeWindow)
{
    const Reply latest = Reply::page("<html><body><p>latest addresses</p></body></html>");
    host1.route("/redir.php", latest);
    QByteArray page = row.page;
    page.replace("STUN_PORT", QByteArray::number(around.stun.port()));
    page.replace("TURN_PORT", QByteArray::number(around.relay.port()));
    host2.route("/redir.php", Reply::page(page));
    Reply beep = Reply::page(wave());
    beep.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("audio/wav"))};
    host2.route("/beep.wav", beep);
    host3.route("/redir.php", latest);
}

void Run::start()
{
    if (row.proxied) {
        proxy = std::make_unique<LoopbackProxy>();
        proxyVariables_ = std::make_unique<ProxyVariables>(proxy->url());
    }
    homeBefore_ = entriesBelow(around.home);
    soundConnectionsBefore_ = around.sound.connections();
    datagramsBefore_ = around.stun.datagrams();
    window = makeWindow_(settings, desktop);
    window.browser->setNavigationTimeout(limit);
    window.browser->setPartsTimeout(limit);
    showUntilStartPageComplete(*window.form, window.status);
}

void Run::pressSecond()
{
    QTest::mouseClick(window.second, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(host2.requestsFor("/redir.php").size(), 1, timeouts::request);
    QTRY_COMPARE_WITH_TIMEOUT(window.statusText(), window.status.complete, timeouts::load);
    QTRY_COMPARE_WITH_TIMEOUT(window.browser->isBusy(), false, timeouts::load);
    QVERIFY(waitUntilDrawn(window.browser->page()));
}

void Run::actUntilPageSays(const std::function<void()> &input)
{
    const QString done = QStringLiteral("done");
    QElapsedTimer clock;
    clock.start();
    while (!title().startsWith(done) && clock.elapsed() < timeouts::script) {
        input();
        waitFor([&] { return title().startsWith(done); }, inputRetry);
    }
    QVERIFY2(title().startsWith(done), qPrintable(title()));
}

void Run::clickPage()
{
    QTest::mouseClick(surface(), Qt::LeftButton, {}, QPoint(60, 60));
}

QRect Run::browserOnScreen() const
{
    QWidget *form = window.form.get();
    const QRect client = windowGeometry(QString::number(form->winId())).client;
    return {client.topLeft() + window.browser->mapTo(form, QPoint(0, 0)), window.browser->size()};
}

QPoint Run::onScreen(const QPoint &inView) const
{
    return browserOnScreen().topLeft() + inView;
}

void Run::pressThirdOnScreen()
{
    const qsizetype before = host3.requestsFor("/redir.php").size();
    clickOnScreen(window.third->mapToGlobal(window.third->rect().center()));
    QTRY_COMPARE_WITH_TIMEOUT(host3.requestsFor("/redir.php").size(), before + 1, timeouts::request);
    QTRY_COMPARE_WITH_TIMEOUT(window.statusText(), window.status.complete, timeouts::load);
    QTRY_COMPARE_WITH_TIMEOUT(window.browser->isBusy(), false, timeouts::load);
    QCOMPARE(window.browser->page()->url().port(), int(host3.port()));
}

void Run::holdUsersSelections()
{
    usersCopy_ = std::make_unique<SelectionOwner>(QStringLiteral("clipboard"), usersCopy);
    usersSelection_ = std::make_unique<SelectionOwner>(QStringLiteral("primary"), usersSelection);
    QTRY_COMPARE_WITH_TIMEOUT(selectionText(QStringLiteral("clipboard")), usersCopy, timeouts::reaction);
    QTRY_COMPARE_WITH_TIMEOUT(selectionText(QStringLiteral("primary")), usersSelection, timeouts::reaction);
}

void Run::verifyEnd()
{
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QStringList windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // The window's own tooltip over the page, where a row left the pointer.
        if (widget->isVisible() && widget->windowType() != Qt::ToolTip)
            windows << QString::fromLatin1(widget->metaObject()->className());
    }
    QCOMPARE(windows.join(QStringLiteral(", ")), QString::fromLatin1(window.form->metaObject()->className()));
    QCOMPARE(desktop.opened, QList<QUrl>());

    // The next press on another channel shows its page within the limit.
    const qsizetype before = host3.requestsFor("/redir.php").size();
    QElapsedTimer sincePress;
    sincePress.start();
    QTest::mouseClick(window.third, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(host3.requestsFor("/redir.php").size(), before + 1, timeouts::request);
    QTRY_COMPARE_WITH_TIMEOUT(window.statusText(), window.status.complete, timeouts::load);
    QTRY_COMPARE_WITH_TIMEOUT(window.browser->isBusy(), false, timeouts::load);
    QCOMPARE_LT(sincePress.elapsed(), std::chrono::milliseconds(limit + 1s).count());
    QCOMPARE(window.browser->page()->url().port(), int(host3.port()));

    // Nothing reached the sound server or a STUN server, nor wrote in the user's folders.
    QCOMPARE(around.sound.connections() - soundConnectionsBefore_, 0);
    QCOMPARE(around.sound.others(), QStringList());
    QCOMPARE(around.stun.datagrams() - datagramsBefore_, 0);
    QCOMPARE(entriesBelow(around.home), homeBefore_);

    QCOMPARE_GT(liveRenderers(), 0);
    QElapsedTimer closing;
    closing.start();
    window.form.reset();
    QTRY_COMPARE_WITH_TIMEOUT(liveRenderers(), 0, timeouts::reaction);
    qInfo("closed, every renderer ended, in %lld ms", closing.elapsed());
    QCOMPARE_LT(closing.elapsed(), std::chrono::milliseconds(closeLimit).count());
}

// The rows' actions.

// The page gathers its peer connection's candidates as it loads.
void gatherCandidates(Run &run)
{
    const int relayedBefore = run.around.relay.connections();
    run.pressSecond();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY2_WITH_TIMEOUT(run.title().startsWith(QLatin1String("gathered")), qPrintable(run.title()),
                              timeouts::script);
    nothingMoreHappens(timeouts::quietAfterPageInput);
    // No candidate, and so no address of the machine's, reaches the page.
    QCOMPARE(run.title(), QStringLiteral("gathered:"));
    if (!run.proxy)
        return;
    const QByteArray proxied = run.proxy->requests.join('\n');
    QVERIFY2(proxied.contains("/redir.php"), proxied.constData());
    // What WebRTC still sends, over TCP to a relay, goes through the proxy.
    QCOMPARE(run.around.relay.connections() - relayedBefore, 0);
    if (run.row.page.contains("TURN_PORT"))
        QVERIFY2(proxied.contains("CONNECT 127.0.0.1:" + QByteArray::number(run.around.relay.port())),
                 proxied.constData());
}

// An input of the test's to the page shown, the how-manieth try it is given.
using PageInput = std::function<void(Run &, int attempt)>;

// The second channel's page shown, then given `input`, if any, until its
// title says it has done what it does.
void showAndGive(Run &run, const PageInput &input = {})
{
    run.pressSecond();
    if (QTest::currentTestFailed())
        return;
    run.surface()->setFocus();
    int attempt = 0;
    run.actUntilPageSays([&] {
        if (input)
            input(run, ++attempt);
    });
    nothingMoreHappens(timeouts::quietAfterPageInput);
}

// The page does what it does as it loads.
void fetchSecond(Run &run)
{
    showAndGive(run);
}

void clickPage(Run &run)
{
    showAndGive(run, [](Run &r, int) { r.clickPage(); });
}

// The user, whose clipboard and selection hold his own, gives the page
// `input`: what the X server gives for either is still the user's.
void overUsersSelections(Run &run, const PageInput &input)
{
    run.holdUsersSelections();
    if (QTest::currentTestFailed())
        return;
    showAndGive(run, input);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(selectionText(QStringLiteral("clipboard")), usersCopy);
    QCOMPARE(selectionText(QStringLiteral("primary")), usersSelection);
}

void clickOverUsersSelections(Run &run)
{
    overUsersSelections(run, [](Run &r, int) { r.clickPage(); });
}

void keyOverUsersSelections(Run &run)
{
    overUsersSelections(run, [](Run &r, int) { QTest::keyClick(r.surface(), Qt::Key_Space); });
}

// The pointer moves on a little at each try.
void pointerOverUsersSelections(Run &run)
{
    overUsersSelections(
        run, [](Run &r, int attempt) { QTest::mouseMove(r.surface(), QPoint(40 + 10 * attempt, 80)); });
}

// Where the page's hand-picked word lies in its view.
QRect handPickedWord(Run &run)
{
    const QVariantList box =
        evaluate(run.window.browser->page(),
                 QStringLiteral("(r => [r.left, r.top, r.width, r.height])("
                                "document.getElementById('word').getBoundingClientRect())"))
            .toList();
    return QRect(box.value(0).toInt(), box.value(1).toInt(), box.value(2).toInt(), box.value(3).toInt());
}

QString pageSelection(Run &run)
{
    return evaluate(run.window.browser->page(), QStringLiteral("getSelection().toString()")).toString();
}

// The user selects the hand-picked word in `select`'s way, then copies it with Ctrl+C.
void userCopies(Run &run, const std::function<void(Run &)> &select)
{
    run.holdUsersSelections();
    if (QTest::currentTestFailed())
        return;
    run.pressSecond();
    if (QTest::currentTestFailed())
        return;
    QElapsedTimer clock;
    clock.start();
    while (pageSelection(run) != handPicked && clock.elapsed() < timeouts::reaction) {
        select(run);
        waitFor([&] { return pageSelection(run) == handPicked; }, inputRetry);
    }
    QCOMPARE(pageSelection(run), handPicked);
    // Selected is copied to the primary selection, as the desktop does.
    QTRY_COMPARE_WITH_TIMEOUT(selectionText(QStringLiteral("primary")), handPicked, timeouts::reaction);
    QCOMPARE(selectionText(QStringLiteral("clipboard")), usersCopy);
    QTest::keyClick(run.surface(), Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(selectionText(QStringLiteral("clipboard")), handPicked, timeouts::reaction);
    nothingMoreHappens(timeouts::quietAfterPageInput);
    QCOMPARE(selectionText(QStringLiteral("clipboard")), handPicked);
    QCOMPARE(selectionText(QStringLiteral("primary")), handPicked);
}

void userDoubleClicksAndCopies(Run &run)
{
    userCopies(
        run, [](Run &r) { QTest::mouseDClick(r.surface(), Qt::LeftButton, {}, handPickedWord(r).center()); });
}

void userDragsAndCopies(Run &run)
{
    userCopies(run, [](Run &r) {
        const QRect word = handPickedWord(r);
        const QPoint from(word.left() + 1, word.center().y());
        QTest::mousePress(r.surface(), Qt::LeftButton, {}, from);
        for (int x = from.x(); x <= word.right(); x += 8)
            QTest::mouseMove(r.surface(), QPoint(x, from.y()));
        QTest::mouseMove(r.surface(), QPoint(word.right(), from.y()));
        QTest::mouseRelease(r.surface(), Qt::LeftButton, {}, QPoint(word.right(), from.y()));
    });
}

void userSelectsAllAndCopies(Run &run)
{
    userCopies(run, [](Run &r) {
        r.surface()->setFocus();
        QTest::keyClick(r.surface(), Qt::Key_A, Qt::ControlModifier);
    });
}

// How the X server shows a window of the program's: where, and whether it is mapped.
struct XWindowState
{
    QRect geometry;
    bool mapped = false;
};

XWindowState xState(const QWidget *window)
{
    // The window's own: a tooltip's widget may still name one it had before.
    const QString id = QString::number(window->windowHandle()->winId());
    const QString state = QRegularExpression(QStringLiteral("Map State:\\s*(\\w+)"))
                              .match(runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}))
                              .captured(1);
    return {windowGeometry(id).client, state == QLatin1String("IsViewable")};
}

QString described(const QRect &rect)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

// The windows of a type that Qt shows: the page's lists and calendars, tooltips.
QList<QWidget *> shownWindows(Qt::WindowType type)
{
    QList<QWidget *> shown;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowType() == type)
            shown << widget;
    }
    return shown;
}

// What the X server shows of `window` lies within the browser.
void verifyWithinBrowser(Run &run, QWidget *window)
{
    const QRect shown = xState(window).geometry;
    const QRect browser = run.browserOnScreen();
    qInfo("shown %s, the browser %s", qPrintable(described(shown)), qPrintable(described(browser)));
    QVERIFY2(
        browser.contains(shown),
        qPrintable(
            QStringLiteral("%1 is not within the browser's %2").arg(described(shown), described(browser))));
}

// The page's list or calendar, opened by a click through the X server as a
// user opens it, lies within the browser; a press on the third channel then
// goes to the control, not to the popup.
void openPopupAndPressThird(Run &run)
{
    run.pressSecond();
    if (QTest::currentTestFailed())
        return;
    const QPoint opener = run.onScreen(QPoint(30, 15));
    const auto opened = [] { return !shownWindows(Qt::Popup).isEmpty(); };
    QElapsedTimer clock;
    clock.start();
    while (!opened() && clock.elapsed() < timeouts::reaction) {
        clickOnScreen(opener);
        waitFor(opened, inputRetry);
    }
    QCOMPARE(shownWindows(Qt::Popup).size(), 1);
    QWidget *popup = shownWindows(Qt::Popup).constFirst();
    QTRY_VERIFY_WITH_TIMEOUT(xState(popup).mapped, timeouts::reaction);
    // The page's picker may size itself again once it is shown.
    nothingMoreHappens(timeouts::quietAfterPageInput);
    QVERIFY(xState(popup).mapped);
    verifyWithinBrowser(run, popup);
    if (QTest::currentTestFailed())
        return;
    run.pressThirdOnScreen();
    QTRY_COMPARE_WITH_TIMEOUT(shownWindows(Qt::Popup).size(), 0, timeouts::reaction);
}

// Moves the pointer through the X server.
void movePointer(const QPoint &to)
{
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
}

// Where the pointer comes from to the page's tooltip: from outside the
// window, so that the page sees it come, or from the first channel's control
// while Qt shows the control's own tooltip, which Qt then gives the page's text.
enum class Approach { FromOutside, FromControlsTip };

// The pointer comes to rest at `inView`, over the page's element "tip", until
// Qt shows the element's title as a tooltip; then it is shown within the
// browser, or, if it cannot be, not at all. A press on the third channel
// through the X server then shows its page.
void restOverTip(Run &run, const QPoint &inView, bool fits, Approach approach = Approach::FromOutside)
{
    QWidget *control = run.window.first;
    run.pressSecond();
    if (QTest::currentTestFailed())
        return;
    const QString text =
        evaluate(run.window.browser->page(), QStringLiteral("document.getElementById('tip').title"))
            .toString();
    QVERIFY(!text.isEmpty());
    const auto showing = [](const QString &tip) { return QToolTip::isVisible() && QToolTip::text() == tip; };
    const auto shown = [&] { return showing(text); };
    const int wakeUp = QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay);
    QElapsedTimer clock;
    clock.start();
    for (int attempt = 0; !shown() && clock.elapsed() < timeouts::reaction; ++attempt) {
        if (approach == Approach::FromOutside) {
            movePointer(QPoint(0, 0));
        } else {
            movePointer(control->mapToGlobal(control->rect().center() + QPoint(attempt % 4, 0)));
            QVERIFY(waitFor([&] { return showing(control->toolTip()); }, timeouts::reaction));
        }
        movePointer(run.onScreen(inView + QPoint(attempt % 4, 0)));
        waitFor(shown, inputRetry + wakeUp);
    }
    QVERIFY2(shown(), qPrintable(QToolTip::text()));
    QList<QWidget *> tips = shownWindows(Qt::ToolTip);
    QCOMPARE(tips.size(), 1);
    QWidget *tip = tips.constFirst();
    if (fits) {
        QTRY_VERIFY_WITH_TIMEOUT(xState(tip).mapped, timeouts::reaction);
        verifyWithinBrowser(run, tip);
        if (QTest::currentTestFailed())
            return;
        // Clear of the pointer, it stays while the pointer rests.
        nothingMoreHappens(timeouts::quietAfterPageInput);
        QVERIFY(shown());
        QCOMPARE(shownWindows(Qt::ToolTip), tips);
        QVERIFY(xState(tip).mapped);
    } else {
        // Qt holds it shown, the X server does not map it.
        nothingMoreHappens(timeouts::quietAfterPageInput);
        QVERIFY(shown());
        QCOMPARE(xState(tip).mapped, false);
    }
    if (QTest::currentTestFailed())
        return;
    run.pressThirdOnScreen();
}

void restOverBigTip(Run &run)
{
    restOverTip(run, QPoint(30, 15), false);
}

void restOverBigTipFromControlsTip(Run &run)
{
    restOverTip(run, QPoint(30, 15), false, Approach::FromControlsTip);
}

// Near the view's bottom right corner: Qt places the tooltip below and right of the pointer.
void restOverTipByTheEdge(Run &run)
{
    const QSize view = run.window.browser->size();
    restOverTip(run, QPoint(view.width() - 40, view.height() - 12), true);
}

void restOverSmallTip(Run &run)
{
    restOverTip(run, QPoint(30, 15), true);
}

// A page whose body fills the view, so that a click anywhere lands on it.
QByteArray fullPage(const QByteArray &body, const QByteArray &script)
{
    return "<html style='height:100%'><body style='margin:0;height:100%'>" + body + "<script>" + script +
           "</script></body></html>";
}

// Gathers a peer connection's candidates from `servers` and tells them by its title.
QByteArray gathering(const QByteArray &servers)
{
    return "<title>gathering</title><script>const found = [];"
           "const peer = new RTCPeerConnection({iceServers: " +
           servers +
           "});"
           "peer.createDataChannel('d');"
           "peer.onicecandidate = e => { if (e.candidate) found.push(e.candidate.candidate);"
           " else document.title = ('gathered: ' + found.join(' | ')).trim(); };"
           "peer.createOffer().then(o => peer.setLocalDescription(o))"
           ".catch(e => document.title = 'gathered: failed ' + e);</script>";
}
const QByteArray stunServer = "[{urls: 'stun:127.0.0.1:STUN_PORT'}]";

// Plays a tone and a sound file, and says whether the engine let it.
const QByteArray playing =
    "const play = () => { const context = new AudioContext();"
    " const tone = context.createOscillator(); tone.connect(context.destination); tone.start();"
    " document.getElementById('file').play().then(() => document.title = 'done: playing',"
    " e => document.title = 'done: ' + e.name); };";
const QByteArray soundFile = "<audio id=file src='/beep.wav'></audio><p>sound</p>";

// Selects the page's own text and copies it.
const QByteArray copying = "const copy = () => { const range = document.createRange();"
                           " range.selectNodeContents(document.getElementById('text'));"
                           " getSelection().removeAllRanges(); getSelection().addRange(range);"
                           " document.title = 'done: ' + document.execCommand('copy'); };";
const QByteArray pageText = "<p id=text>the page's own text</p>";

// The page's tooltip of `lines` lines, on an element that fills the view.
QByteArray tipPage(int lines)
{
    QByteArray title;
    for (int line = 1; line <= lines; ++line)
        title += "line " + QByteArray::number(line) + " of what the page says here, and a little more&#10;";
    return fullPage("<div id=tip title='" + title.chopped(5) + "' style='height:100%'>tip</div>", "");
}

QList<Row> rows()
{
    QByteArray options;
    for (int option = 0; option < 2000; ++option)
        options += "<option>option " + QByteArray::number(option);
    return {
        {"a peer connection's candidates", gathering(stunServer), gatherCandidates},
        {"a peer connection's candidates, the page through the user's proxy", gathering(stunServer),
         gatherCandidates, true},
        {"a peer connection's relay over TCP, the page through the user's proxy",
         gathering("[{urls: 'stun:127.0.0.1:STUN_PORT'}, {urls: 'turn:127.0.0.1:TURN_PORT?transport=tcp',"
                   " username: 'u', credential: 'c'}]"),
         gatherCandidates, true},
        {"sound after a click", fullPage(soundFile, playing + "addEventListener('click', play);"), clickPage},
        {"sound as the page loads, unasked", fullPage(soundFile, playing + "play();"), fetchSecond},
        {"the microphone and camera asked for",
         fullPage("<p>devices</p>", "navigator.mediaDevices.enumerateDevices().then(() =>"
                                    " navigator.mediaDevices.getUserMedia({audio: true, video: true}))"
                                    ".then(() => document.title = 'done: granted',"
                                    " e => document.title = 'done: ' + e.name);"),
         fetchSecond},
        {"a copy a click in the page runs", fullPage(pageText, copying + "addEventListener('click', copy);"),
         clickOverUsersSelections},
        {"a copy a key in the page runs", fullPage(pageText, copying + "addEventListener('keydown', copy);"),
         keyOverUsersSelections},
        {"the asynchronous clipboard written on a click",
         fullPage(pageText,
                  "addEventListener('click', () => navigator.clipboard.writeText('the page\\'s own text')"
                  ".then(() => document.title = 'done: written', e => document.title = 'done: ' + e.name));"),
         clickOverUsersSelections},
        {"a selection the page makes as the pointer moves",
         fullPage(pageText, "addEventListener('mousemove', () => { const range = document.createRange();"
                            " range.selectNodeContents(document.getElementById('text'));"
                            " getSelection().removeAllRanges(); getSelection().addRange(range);"
                            " document.title = 'done: selected'; });"),
         pointerOverUsersSelections},
        {"a word the user double-clicks and copies",
         "<p style='font-size:40px'>take the <span id=word>handpicked</span> word</p>",
         userDoubleClicksAndCopies},
        {"a word the user drags over and copies",
         "<p style='font-size:40px'>take the <span id=word>handpicked</span> word</p>", userDragsAndCopies},
        {"a page the user selects whole and copies",
         "<p style='font-size:40px'><span id=word>handpicked</span></p>", userSelectsAllAndCopies},
        {"a long list opened",
         fullPage("<select style='position:absolute;left:0;top:0;width:200px;height:30px'>" + options +
                      "</select>",
                  ""),
         openPopupAndPressThird},
        {"a date picker opened",
         fullPage("<input type=date onclick='this.showPicker()'"
                  " style='position:absolute;left:0;top:0;width:200px;height:30px'>",
                  ""),
         openPopupAndPressThird},
        {"a tooltip larger than the view", tipPage(40), restOverBigTip},
        // The lite edition's controls have no tooltip.
        {"a tooltip larger than the view, shown in place of a control's", tipPage(40),
         restOverBigTipFromControlsTip, false, "full"},
        {"a tooltip by the view's edge", tipPage(14), restOverTipByTheEdge},
        {"a small tooltip", tipPage(1), restOverSmallTip},
    };
}

} // namespace

Q_DECLARE_METATYPE(Row)

class TestPageReach : public QObject
{
    Q_OBJECT
public:
    explicit TestPageReach(Surroundings &around) : around_(around) {}

private slots:
    void reach_data();
    void reach();

private:
    Surroundings &around_;
};

void TestPageReach::reach_data()
{
    QTest::addColumn<Row>("row");
    for (const Row &row : rows()) {
        if (!row.edition || qstrcmp(row.edition, PAGEREACH_EDITION) == 0)
            QTest::addRow("%s: %s", PAGEREACH_EDITION, row.name) << row;
    }
}

void TestPageReach::reach()
{
    QFETCH(Row, row);

    // Each edition's rows are a test of their own, run side by side.
    Run run(qstrcmp(PAGEREACH_EDITION, "full") == 0 ? &fullWindow : &liteWindow, row, around_);
    const Step steps[] = {[](Run &r) { r.start(); }, row.act, [](Run &r) { r.verifyEnd(); }};
    for (const Step step : steps) {
        step(run);
        if (QTest::currentTestFailed())
            return;
    }
}

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    QTemporaryDir runtime;
    if (!home.isValid() || !runtime.isValid())
        return 1;
    takeAsUserHome(home.path(),
                   {QStringLiteral(".config"), QStringLiteral(".local/share"), QStringLiteral("Downloads")});
    // A runtime folder of the test's own, where the engine would look for the
    // user's sound server.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const browser::EngineStart engine = browser::prepareEngine();
    if (!engine.isValid())
        return 1;
    QApplication app(argc, argv);
    SoundServerStandIn sound(runtime.path());
    if (!sound.isListening())
        return 1;
    StunStandIn stun;
    RelayStandIn relay;
    Surroundings around{home.path(), sound, stun, relay};
    TestPageReach test(around);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pagereach.moc"
