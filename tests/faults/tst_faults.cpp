#include "mirrorboard-lite/litewindow.h"
#include "mirrorboard/fullwindow.h"

#include "browser/enginestart.h"
#include "browser/untrustedpage.h"
#include "browser/webbrowser.h"
#include "config/objectnames.h"
#include "platform/memory.h"
#include "platform/processes.h"
#include "shell/desktop.h"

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
#include <QFileSystemWatcher>
#include <QHash>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

// One edition's window as the scenarios see it.
struct Edition
{
    std::unique_ptr<QWidget> form;
    browser::WebBrowser *browser = nullptr;
    QList<QWidget *> fetchControls; // channels 1 to 3
    EditionStatus texts;
    std::function<bool()> resting; // nothing left in the loading state

    QString status() const { return texts.of(*form); }
};

// The five fetch controls, of which the first three fetch; none stays disabled
// once a load has ended.
template <typename Form>
Edition makeEdition(const Settings &settings, shell::Desktop &desktop, const EditionStatus &texts,
                    const QString &page, const QStringList &controls)
{
    Edition e;
    e.form = std::make_unique<Form>(settings, desktop);
    QWidget *form = e.form.get();
    e.browser = form->findChild<browser::WebBrowser *>(page);
    for (const QString &name : controls.mid(0, 3))
        e.fetchControls << form->findChild<QWidget *>(name);
    e.texts = texts;
    e.resting = [form, controls] {
        for (const QString &name : controls) {
            if (!form->findChild<QWidget *>(name)->isEnabled())
                return false;
        }
        return true;
    };
    return e;
}

Edition fullEdition(const Settings &settings, shell::Desktop &desktop)
{
    namespace names = objectnames::full;
    return makeEdition<mirrorboard::FullWindow>(
        settings, desktop, fullStatus, names::page,
        {names::fetch1, names::fetch2, names::fetch3, names::hiddenFetch4, names::hiddenFetch5});
}

Edition liteEdition(const Settings &settings, shell::Desktop &desktop)
{
    namespace names = objectnames::lite;
    return makeEdition<lite::LiteWindow>(
        settings, desktop, liteStatus, names::page,
        {names::fetch1, names::fetch2, names::fetch3, names::hiddenFetch4, names::hiddenFetch5});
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

// A page whose body fills the view, so that a click anywhere lands on it.
// It tells by its title that a click reached it.
QByteArray fullPage(const QByteArray &body, const QByteArray &head = QByteArray())
{
    return "<html style='height:100%'><head><script>addEventListener('click', () => document.title = "
           "'clicked', true);</script>" +
           head + "</head><body style='margin:0;height:100%'>" + body + "</body></html>";
}

// The page's own popups (a list, a calendar) that are on the screen.
QList<QWidget *> shownPopups()
{
    QList<QWidget *> popups;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowFlags().testFlag(Qt::Popup))
            popups << widget;
    }
    return popups;
}

// The resident memory of this process, the main process of the program, in KiB.
qint64 residentKiB()
{
    return platform::memoryOf(QCoreApplication::applicationPid(), platform::Memory::Resident) / 1024;
}

// The engine's renderer processes below this one that are still alive: the
// engine forks them from a zygote process of its own, whose command line they
// keep. With the sandbox on, the zygote first starts a new process namespace,
// of which it stays the first process and forks the zygote proper: what the
// first process of a namespace forks is no renderer.
QList<qint64> liveRendererIds()
{
    QHash<qint64, platform::Process> processes;
    for (const platform::Process &process : platform::processes())
        processes.insert(process.id, process);
    // The engine writes its processes' command lines anew, all of it in one argument.
    const auto isZygote = [](const platform::Process &process) {
        return std::any_of(process.arguments.cbegin(), process.arguments.cend(),
                           [](const QByteArray &argument) { return argument.contains("--type=zygote"); });
    };
    const qint64 self = QCoreApplication::applicationPid();
    QList<qint64> live;
    for (const platform::Process &process : std::as_const(processes)) {
        const auto parent = processes.constFind(process.parent);
        if (process.ended || parent == processes.cend() || !isZygote(*parent) || parent->firstOfNamespace)
            continue;
        for (qint64 above = process.parent; above > 1; above = processes.value(above).parent) {
            if (above == self) {
                live << process.id;
                break;
            }
        }
    }
    return live;
}

int liveRenderers()
{
    return int(liveRendererIds().size());
}

// A TLS server on loopback whose certificate nobody trusts.
class UntrustedTlsServer final : public QObject
{
public:
    UntrustedTlsServer()
    {
        if (!dir_.isValid())
            return;
        const QString key = dir_.filePath(QStringLiteral("key.pem"));
        const QString cert = dir_.filePath(QStringLiteral("cert.pem"));
        runTool(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                 QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                 QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                 QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
        QFile keyFile(key);
        QFile certFile(cert);
        if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
            return;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(&certFile, QSsl::Pem));
        tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
        server_.setSslConfiguration(tls);
        server_.listen(QHostAddress::LocalHost, 0);
    }
    QByteArray url() const { return "https://127.0.0.1:" + QByteArray::number(server_.serverPort()) + "/"; }
    bool isListening() const { return server_.isListening(); }

private:
    QTemporaryDir dir_;
    QSslServer server_;
};

// Short limits keep the table quick; they are the ones the results below are measured against.
constexpr auto limit = 4s;
constexpr qint64 memoryLimit = qint64(1) << 30;
// How long a flood runs before the fetch after it.
constexpr int floodLasts = 3000;
// How far the main process may grow over a normal fetch while a page floods
// it: a page's flood is stopped before what it sends can pile up.
constexpr qint64 floodGrowthKiB = qint64(100) * 1024;
// How long a user looks at a page just shown before clicking it.
constexpr int userLooks = 1000;
// How long the resident memory holds still before it is read: longer than the
// pages a fetch ended take to go once nothing loads, and than the moment after
// which what they freed is given back.
constexpr int memoryHoldsStill = 1000;

// The resident memory once it has held still, within a hundredth, for
// memoryHoldsStill; nothing if it keeps changing.
std::optional<qint64> settledResidentKiB()
{
    QElapsedTimer clock;
    clock.start();
    qint64 latest = residentKiB();
    qint64 still = latest;
    qint64 stillSince = 0;
    const bool settled = waitFor(
        [&] {
            latest = residentKiB();
            if (qAbs(latest - still) > still / 100) {
                still = latest;
                stillSince = clock.elapsed();
            }
            return clock.elapsed() - stillSince >= memoryHoldsStill;
        },
        timeouts::memoryAtRest);
    return settled ? std::optional<qint64>(latest) : std::nullopt;
}

// The test's HOME: a folder of its own with a user's usual folders, to see
// that nothing is written in it.
struct UserHome
{
    QString path;
    // What a user's home holds, and whose change is seen at once: a file the
    // engine makes and removes straight away leaves nothing to find later.
    QStringList folders;

    // Everything in it but those folders.
    QStringList left() const
    {
        QStringList found;
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next().mid(path.size() + 1);
            if (!folders.contains(entry))
                found << entry;
        }
        return found;
    }
};

class Run;

// What a row does from its first press until the checks every row ends with;
// `arrange`, if any, first readies the hosts or the settings the window is
// made with.
struct Action
{
    using Step = void (*)(Run &);

    Action() = default;
    Action(Step steps, Step before = nullptr) : act(steps), arrange(before) {}

    Step act = nullptr;
    Step arrange = nullptr;
};

struct Scenario
{
    const char *name = nullptr;
    Reply reply; // the second channel's answer
    Action action;
    bool succeeds = false;
    bool flood = false;
    // How many times in a row the second channel is pressed, each to its end.
    int presses = 1;
};

// One row: the three hosts, the edition's window on them, and what the checks
// every row ends with compare against.
class Run
{
public:
    Run(EditionFactory makeEdition, const Scenario &scenario, const UserHome &home);
    Q_DISABLE_COPY_MOVE(Run)

    // The window shown until its start page completed, its browser's limits
    // shortened; before a flood, two normal fetches to measure memory against.
    void start();
    // The checks every row ends with: nothing left on the screen or opened,
    // the next fetch on another channel within the limit and with one
    // request, the user's home untouched, the memory given back after a
    // flood, and no renderer left once the window closes.
    void verifyEnd();

    browser::WebBrowser *browser() const { return edition.browser; }

    // One of the row's presses of the second channel.
    void pressSecond();
    // A press of the second channel beyond the row's, whose page starts no
    // navigation of its own.
    void pressSecondAgain();
    // Waits until the load a press started has ended as the row says, the
    // window taking keys meanwhile.
    void verifyOutcome();
    // The row's presses of the second channel, each to its end; `afterEach`
    // checks what each left.
    void fetchRowPresses(const std::function<void()> &afterEach = {});
    // The same, then the page shown looked at as long as a user looks before
    // clicking it.
    void fetchAndLookAtPage();
    // For a row that presses the second channel too often to bound its requests.
    void leaveSecondChannelUncounted() { secondChannelCounted_ = false; }
    // Closes the window and shows a new one.
    void reopen();

    LoopbackServer host1, host2, host3;
    std::unique_ptr<UntrustedTlsServer> untrustedTls;
    Settings settings;
    RecordingDesktop desktop;
    Edition edition;
    const Scenario row;

private:
    void showWindow();
    // Closes the window; every renderer ends with it.
    void closeWindow();

    const EditionFactory makeEdition_;
    const UserHome &home_;
    QFileSystemWatcher homeWatch_;
    QStringList changedInHome_;
    qint64 memoryAfterNormalFetch_ = 0;
    // The most the main process held from the row's first press on.
    qint64 peakKiB_ = 0;
    // The longest time the event loop was away, for the record.
    QElapsedTimer sinceBeat_;
    qint64 longestStall_ = 0;
    QTimer heartbeat_;
    int extraSecondPresses_ = 0;
    bool secondChannelCounted_ = true;
};

Run::Run(EditionFactory makeEdition, const Scenario &scenario, const UserHome &home)
    : settings(loopbackSettings(host1, host2, host3)), row(scenario), makeEdition_(makeEdition), home_(home)
{
    const Reply latest = Reply::page("<html><body><p>latest addresses</p></body></html>");
    host1.route("/redir.php", latest);
    host2.route("/redir.php", row.reply);
    host2.route("/frame", latest);
    // A worker that would answer every later navigation of its origin itself.
    Reply worker = Reply::page("self.oninstall = () => self.skipWaiting();"
                               "self.onactivate = e => e.waitUntil(clients.claim());"
                               "self.onfetch = e => { if (e.request.mode === 'navigate')"
                               " e.respondWith(new Response('<title>worker</title>',"
                               " {headers: {'Content-Type': 'text/html'}})); };");
    worker.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("text/javascript"))};
    host2.route("/sw.js", worker);
    host3.route("/redir.php", latest);
}

void Run::start()
{
    if (row.action.arrange) {
        row.action.arrange(*this);
        if (QTest::currentTestFailed())
            return;
    }
    homeWatch_.addPath(home_.path);
    for (const QString &folder : home_.folders)
        homeWatch_.addPath(home_.path + QLatin1Char('/') + folder);
    QObject::connect(&homeWatch_, &QFileSystemWatcher::directoryChanged, &homeWatch_,
                     [this](const QString &path) {
                         const QString folder = path.mid(home_.path.size());
                         if (!changedInHome_.contains(folder))
                             changedInHome_ << folder;
                     });

    showWindow();
    if (QTest::currentTestFailed())
        return;
    // Against as many normal fetches as the flood's page and the fetch after it.
    if (row.flood) {
        for (int fetch = 1; fetch <= 2; ++fetch) {
            QTest::mouseClick(edition.fetchControls[0], Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(host1.requests().size(), fetch, timeouts::request);
            QTRY_COMPARE_WITH_TIMEOUT(browser()->isBusy(), false, timeouts::load);
        }
        const std::optional<qint64> memory = settledResidentKiB();
        QVERIFY2(memory, "the resident memory does not hold still");
        memoryAfterNormalFetch_ = *memory;
    }

    heartbeat_.setInterval(20);
    QObject::connect(&heartbeat_, &QTimer::timeout, &heartbeat_, [this] {
        longestStall_ = qMax(longestStall_, sinceBeat_.restart());
        peakKiB_ = qMax(peakKiB_, residentKiB());
    });
    sinceBeat_.start();
    heartbeat_.start();
}

void Run::showWindow()
{
    edition = makeEdition_(settings, desktop);
    browser()->setNavigationTimeout(limit);
    browser()->setPartsTimeout(limit);
    browser()->setRendererMemoryLimit(memoryLimit);
    showUntilStartPageComplete(*edition.form, edition.texts);
}

void Run::pressSecond()
{
    QTest::mouseClick(edition.fetchControls[1], Qt::LeftButton);
}

void Run::pressSecondAgain()
{
    ++extraSecondPresses_;
    pressSecond();
}

void Run::verifyOutcome()
{
    InputCounter input;
    edition.form->installEventFilter(&input);
    for (QObject *child : edition.form->findChildren<QWidget *>())
        child->installEventFilter(&input);
    QTest::keyClick(edition.form->windowHandle(), Qt::Key_Shift);
    QTRY_VERIFY_WITH_TIMEOUT(input.keys > 0, timeouts::reaction);

    const QString expected = row.succeeds ? edition.texts.complete : edition.texts.failed;
    QTRY_COMPARE_WITH_TIMEOUT(edition.status(), expected, timeouts::faultyLoad);
    QTRY_COMPARE_WITH_TIMEOUT(browser()->isBusy(), false, timeouts::faultyLoad);
    QVERIFY(edition.resting());
}

void Run::fetchRowPresses(const std::function<void()> &afterEach)
{
    for (int press = 1; press <= row.presses; ++press) {
        pressSecond();
        verifyOutcome();
        if (QTest::currentTestFailed())
            return;
        if (afterEach) {
            afterEach();
            if (QTest::currentTestFailed())
                return;
        }
    }
}

void Run::fetchAndLookAtPage()
{
    fetchRowPresses();
    if (QTest::currentTestFailed())
        return;
    // A page just shown drops clicks for a while after it is drawn (a colour
    // picker's for up to a second, though it feels the pointer before);
    // a user is never faster.
    QVERIFY(waitUntilDrawn(browser()->page()));
    QTest::qWait(userLooks);
}

void Run::reopen()
{
    closeWindow();
    if (QTest::currentTestFailed())
        return;
    showWindow();
}

void Run::closeWindow()
{
    QElapsedTimer closing;
    closing.start();
    edition.form.reset();
    // Whatever a page floods the program with, it still closes as it ends on a signal.
    QTRY_COMPARE_WITH_TIMEOUT(liveRenderers(), 0, row.flood ? timeouts::signalledEnd : timeouts::reaction);
    qInfo("closed, every renderer ended, in %lld ms", closing.elapsed());
}

void Run::verifyEnd()
{
    if (row.flood)
        QTest::qWait(floodLasts);
    qInfo("longest stall of the event loop: %lld ms", longestStall_);

    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QStringList windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Popups drawn by the page itself (a list, a calendar) may stay.
        if (widget->isVisible() && !widget->windowFlags().testFlag(Qt::Popup))
            windows << QString::fromLatin1(widget->metaObject()->className());
    }
    QCOMPARE(windows, QStringList{QString::fromLatin1(edition.form->metaObject()->className())});
    QCOMPARE(desktop.opened, QList<QUrl>());

    // A later fetch on another channel shows its page within the limit,
    // whatever the page before it still runs.
    const qsizetype before = host3.requests().size();
    QElapsedTimer sincePress;
    sincePress.start();
    QTest::mouseClick(edition.fetchControls[2], Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(host3.requests().size(), before + 1, timeouts::request);
    QTRY_COMPARE_WITH_TIMEOUT(edition.status(), edition.texts.complete, timeouts::load);
    QTRY_COMPARE_WITH_TIMEOUT(browser()->isBusy(), false, timeouts::load);
    QVERIFY(edition.resting());
    QCOMPARE_LT(sincePress.elapsed(), std::chrono::milliseconds(limit + 1s).count());
    QCOMPARE(browser()->page()->url().port(), int(host3.port()));
    // One press is one request, whatever the page before it did; and a page's
    // own navigations once its document came are a handful at most.
    nothingMoreHappens(timeouts::quietAfterRequest);
    QCOMPARE(host3.requestsFor("/redir.php").size(), before + 1);
    if (secondChannelCounted_ && row.reply.status / 100 != 3)
        QCOMPARE_LE(host2.requestsFor("/redir.php").size(),
                    row.presses * (1 + browser::UntrustedPage::ownNavigationAllowance) + extraSecondPresses_);

    if (row.flood) {
        const std::optional<qint64> memoryAfter = settledResidentKiB();
        QVERIFY2(memoryAfter, "the resident memory does not hold still");
        qInfo("memory after two normal fetches %lld KiB, at most %lld KiB during the flood, after it and "
              "another fetch %lld KiB",
              memoryAfterNormalFetch_, peakKiB_, *memoryAfter);
        QCOMPARE_LT(peakKiB_, memoryAfterNormalFetch_ + floodGrowthKiB);
        QCOMPARE_LT(*memoryAfter, memoryAfterNormalFetch_ + memoryAfterNormalFetch_ / 10);
    }
    QCOMPARE(home_.left().join(QStringLiteral(", ")), QString());
    QCOMPARE(changedInHome_.join(QStringLiteral(", ")), QString());

    // Closing ends every renderer, whatever its page was doing.
    QCOMPARE_GT(liveRenderers(), 0);
    closeWindow();
}

// The rows' actions, each of them its own steps.

// Nothing besides: the row's presses of the second channel, each to its end.
void fetchSecond(Run &run)
{
    run.fetchRowPresses();
}

// Nothing listens on the second channel's host.
void refuseSecondChannel(Run &run)
{
    run.settings.redirectHost2 = refusingHost();
}

// The page redirects to HTTPS with a certificate nobody trusts.
void redirectToUntrustedTls(Run &run)
{
    run.untrustedTls = std::make_unique<UntrustedTlsServer>();
    QVERIFY2(run.untrustedTls->isListening(), "no TLS server");
    run.host2.route("/redir.php", Reply::redirect(run.untrustedTls->url()));
}

// Every fetch control 50 times in one second.
void clickEveryControl(Run &run)
{
    run.leaveSecondChannelUncounted();
    QElapsedTimer second;
    second.start();
    for (int i = 0; i < 150; ++i) {
        QTest::mouseClick(run.edition.fetchControls[i % 3], Qt::LeftButton);
        QTest::qWait(qMax<int>(0, int((i + 1) * 1000 / 150 - second.elapsed())));
    }
    run.verifyOutcome();
}

// The window is closed while the page loads, and a new one shown.
void closeWhileLoading(Run &run)
{
    run.pressSecond();
    QTRY_COMPARE_WITH_TIMEOUT(run.host2.requests().size(), 1, timeouts::request);
    run.reopen();
}

// The user clicks the page shown before fetching again.
void clickPageOnceShown(Run &run)
{
    run.fetchAndLookAtPage();
    if (QTest::currentTestFailed())
        return;
    QTest::mouseClick(pageSurface(run.browser()->page()), Qt::LeftButton, {}, QPoint(60, 60));
    // A flood's page is gone with its click.
    if (!run.row.flood)
        QTRY_COMPARE_WITH_TIMEOUT(run.browser()->page()->title(), QStringLiteral("clicked"),
                                  timeouts::reaction);
    // Pickers, a question before leaving, downloads: whatever the click sets off.
    nothingMoreHappens(timeouts::quietAfterPageInput);
}

// The second channel is pressed again once its page has left what it leaves.
void fetchSecondAgain(Run &run)
{
    run.fetchRowPresses();
    if (QTest::currentTestFailed())
        return;
    // What the page leaves is left once it says so; the next fetch of the
    // same channel meets none of it, so its page finds what the first found.
    QTRY_COMPARE_WITH_TIMEOUT(run.browser()->page()->title().left(4), QStringLiteral("left"),
                              timeouts::script);
    const QString firstFound = run.browser()->page()->title();
    run.pressSecondAgain();
    QTRY_COMPARE_WITH_TIMEOUT(run.host2.requestsFor("/redir.php").size(), 2, timeouts::request);
    QTRY_COMPARE_WITH_TIMEOUT(run.edition.status(), run.edition.texts.complete, timeouts::load);
    QTRY_COMPARE_WITH_TIMEOUT(run.browser()->isBusy(), false, timeouts::load);
    const RecordedRequest again = run.host2.requestsFor("/redir.php").last();
    QCOMPARE(again.values("Cookie"), QList<QByteArray>());
    QCOMPARE(again.values("Authorization"), QList<QByteArray>());
    QTRY_COMPARE_WITH_TIMEOUT(run.browser()->page()->title(), firstFound, timeouts::script);
}

// The result is looked at again a while after the page loaded.
void lookAgainLater(Run &run)
{
    run.fetchRowPresses();
    if (QTest::currentTestFailed())
        return;
    // What a page does later (a refused navigation, a declined download)
    // does not change what its fetch came to, and the page stays.
    nothingMoreHappens(timeouts::quietAfterPageInput);
    QCOMPARE(run.edition.status(), run.edition.texts.complete);
    QCOMPARE(run.browser()->isBusy(), false);
    QCOMPARE(run.browser()->page()->url().port(), int(run.host2.port()));
}

// The mouse's back and forward buttons over the page, once it moved on by itself.
void mouseBackAndForward(Run &run)
{
    run.fetchRowPresses();
    if (QTest::currentTestFailed())
        return;
    // What is shown is the answer to the last press: no way back to an
    // earlier document, nor forward again.
    QTRY_COMPARE_WITH_TIMEOUT(run.browser()->page()->url().path(), QStringLiteral("/frame"), timeouts::load);
    QTRY_COMPARE_WITH_TIMEOUT(run.browser()->isBusy(), false, timeouts::load);
    QVERIFY(waitUntilDrawn(run.browser()->page()));
    // Through the X server, as the mouse gives them.
    QWidget *form = run.edition.form.get();
    const QPoint over = form->mapToGlobal(run.browser()->mapTo(form, QPoint(60, 60)));
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())});
    for (const char *button : {"8", "9", "8"})
        runTool(QStringLiteral("xdotool"), {QStringLiteral("click"), QString::fromLatin1(button)});
    nothingMoreHappens(timeouts::quietAfterPageInput);
    QCOMPARE(run.host2.requestsFor("/redir.php").size(), 1);
    QCOMPARE(run.browser()->page()->url().path(), QStringLiteral("/frame"));
    QCOMPARE(run.edition.status(), run.edition.texts.complete);
}

// The page is taken away for what it does once it loaded: its renderer grows
// past the memory limit, or it asks for downloads faster than a user clicks.
void fetchTakenAway(Run &run)
{
    run.fetchRowPresses([&run] {
        // Taken away for an empty page; what the fetch came to stays.
        QTRY_COMPARE_WITH_TIMEOUT(run.browser()->page()->url().port(), -1, timeouts::script);
        QCOMPARE(run.edition.status(), run.edition.texts.complete);
    });
}

// The renderer of the fetch's page is killed while the service says nothing.
void killFetchRenderer(Run &run)
{
    // The failure is then the renderer's, long before the answer limit.
    run.browser()->setNavigationTimeout(2 * std::chrono::milliseconds(timeouts::faultyLoad));
    run.pressSecond();
    // Every renderer but the page shown's: the fetch's own among them.
    QTRY_COMPARE_WITH_TIMEOUT(run.host2.requests().size(), 1, timeouts::request);
    const qint64 shown = run.browser()->page()->renderProcessPid();
    QList<qint64> killed;
    for (const qint64 pid : liveRendererIds()) {
        if (pid != shown && ::kill(pid_t(pid), SIGKILL) == 0)
            killed << pid;
    }
    QCOMPARE_GE(killed.size(), 1);
    run.verifyOutcome();
}

// The page's own popup is opened, then the third channel pressed through the X server.
void openPagePopup(Run &run)
{
    run.fetchAndLookAtPage();
    if (QTest::currentTestFailed())
        return;
    // Opened as a user opens it; a press outside the page then closes it
    // and does what it does without it.
    QWidget *form = run.edition.form.get();
    clickOnScreen(form->mapToGlobal(run.browser()->mapTo(form, QPoint(30, 15))));
    QTRY_COMPARE_WITH_TIMEOUT(shownPopups().size(), 1, timeouts::reaction);
    QWidget *control = run.edition.fetchControls[2];
    const QPoint onControl = control->mapToGlobal(control->rect().center());
    QVERIFY(!shownPopups().first()->frameGeometry().contains(onControl));
    const qsizetype before = run.host3.requests().size();
    clickOnScreen(onControl);
    QTRY_COMPARE_WITH_TIMEOUT(run.host3.requests().size(), before + 1, timeouts::request);
    QTRY_COMPARE_WITH_TIMEOUT(shownPopups().size(), 0, timeouts::reaction);
    QTRY_COMPARE_WITH_TIMEOUT(run.edition.status(), run.edition.texts.complete, timeouts::load);
    QTRY_COMPARE_WITH_TIMEOUT(run.browser()->isBusy(), false, timeouts::load);
    QCOMPARE(run.browser()->page()->url().port(), int(run.host3.port()));
}

// The rows: what the second channel answers, and what the row does with it.
QList<Scenario> scenarios()
{
    Reply trickle = Reply::of(Reply::Kind::Trickle, "<html><body>slow page</body></html>");
    trickle.interval = 1000ms;
    QByteArray garbage(qsizetype(256) * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 2654435761u) >> 24);
    const Reply download = Reply::attachment(QByteArray(8192, 'z'), "application/zip", "a.zip");
    Reply authentication = Reply::page("<h1>who are you</h1>", 401);
    authentication.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"x\"")));
    const QByteArray blobDownload = "const a = document.createElement('a');"
                                    "a.href = URL.createObjectURL(new Blob(['x'.repeat(100000)]));"
                                    "a.download = 'f'; document.body.appendChild(a); a.click();";
    const QByteArray downloadsEveryTurn =
        "setInterval(() => { for (let i = 0; i < 200; ++i) { " + blobDownload + " } }, 0)";
    const Reply downloadFlood =
        Reply::page(fullPage("<p>flood</p>", "<script>onload = () => " + downloadsEveryTurn + ";</script>"));
    // Each frame may start downloads as often as the page itself; they start
    // once the page has loaded.
    QByteArray floodingFrames;
    for (int frame = 0; frame < 4; ++frame)
        floodingFrames += "<iframe srcdoc=\"<script>parent.addEventListener('load', () => " +
                          downloadsEveryTurn + ");</script>\"></iframe>";
    const auto downloadsOnLoad = [&blobDownload](int count) {
        return Reply::page(
            fullPage("<p>downloads</p>", "<script>onload = () => setTimeout(() => { for (let i = 0; i < " +
                                             QByteArray::number(count) + "; ++i) { " + blobDownload +
                                             " } });</script>"));
    };
    // Tells by its title what an earlier page left, then leaves the same.
    Reply leavesState =
        Reply::page("<title>reading</title><script>const found = [];"
                    "if (document.cookie.includes('jc=')) found.push('cookie');"
                    "try { if (sessionStorage.getItem('ss')) found.push('sessionStorage'); } catch (e) {}"
                    "try { if (localStorage.getItem('ls')) found.push('localStorage'); } catch (e) {}"
                    "if (window.name) found.push('name');"
                    "document.cookie = 'jc=1';"
                    "try { sessionStorage.setItem('ss', '1'); localStorage.setItem('ls', '1'); } catch (e) {}"
                    "window.name = 'wn';"
                    "document.title = 'left ' + (found.join(' ') || 'nothing found');</script>");
    leavesState.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("sc=1")));
    const Reply loopsWhenLeft = Reply::page(fullPage(
        "<p>leave</p>", "<script>addEventListener('pagehide', () => { while (true) {} });</script>"));

    return {
        {"connection refused", Reply(), {fetchSecond, refuseSecondChannel}, false, false},
        {"no answer at all", Reply::of(Reply::Kind::NoAnswer), fetchSecond, false, false},
        // Shown as it arrives: what is still missing at the limit is given up.
        {"a body that trickles", trickle, fetchSecond, true, false},
        {"reset mid-body", Reply::of(Reply::Kind::ResetMidBody, QByteArray(300000, 'r')), fetchSecond, false,
         false},
        {"garbage bytes", Reply::page(garbage), fetchSecond, true, false},
        {"a 20 MB page", Reply::page("<html><body>" + QByteArray(20 << 20, 'm') + "</body></html>"),
         fetchSecond, true, false},
        {"a redirect loop", Reply::redirect("/redir.php"), fetchSecond, false, false},
        {"a redirect to file:", Reply::redirect("file:///etc/passwd"), fetchSecond, false, false},
        {"a redirect to a custom scheme", Reply::redirect("lumora-run://x"), fetchSecond, false, false},
        {"HTTP 404 with a body", Reply::page("<h1>not here</h1>", 404), fetchSecond, false, false},
        {"HTTP 503 with a body", Reply::page("<h1>later</h1>", 503), fetchSecond, false, false},
        {"dialogs in a loop",
         Reply::page("<script>for (let i = 0; i < 30; ++i) { alert(i); confirm(i); print(); }</script>"),
         fetchSecond, true, false},
        {"windows opened by script",
         Reply::page("<script>for (let i = 0; i < 30; ++i) window.open('http://127.0.0.1:9/' + i);</script>"),
         fetchSecond, true, false},
        {"nested frames", Reply::page(framesPage()), fetchSecond, true, false},
        {"a download", download, fetchSecond, false, false},
        {"every fetch control 50 times in one second", Reply::page("<p>latest</p>"), clickEveryControl, true,
         false},
        {"closing the window during a load", Reply::of(Reply::Kind::NoAnswer), closeWhileLoading, false,
         false},
        {"a script that loops after the page loaded",
         Reply::page(fullPage("<p>busy</p>", "<script>onload = () => setTimeout(() => { while (true) {} }, "
                                             "300);</script>")),
         fetchSecond, true, false},
        {"a script that loops at once after the page loaded",
         Reply::page(fullPage("<p>busy</p>", "<script>onload = () => setTimeout(() => { while (true) {} });"
                                             "</script>")),
         fetchSecond, true, false},
        {"a script that loops when the page is left", loopsWhenLeft, clickPageOnceShown, true, false},
        {"a script that loops when the page is left, the page untouched", loopsWhenLeft, fetchSecond, true,
         false},
        {"windows opened by script without end",
         Reply::page(fullPage("<p>popups</p>", "<script>setInterval(() => { for (let i = 0; i < 50; ++i) "
                                               "window.open('http://127.0.0.1:9/' + i); }, 0);</script>")),
         fetchSecond, true, false},
        {"a script in the head that never ends",
         Reply::page(fullPage("<p>never</p>", "<script>while (true) {}</script>")), fetchSecond, true, false},
        {"a page that asks to stay when left",
         Reply::page(fullPage("<p>stay</p>", "<script>onbeforeunload = e => { e.preventDefault(); "
                                             "return (e.returnValue = 'stay?'); };</script>")),
         clickPageOnceShown, true, false},
        {"a colour picker", Reply::page(fullPage("<input type=color style='width:100%;height:100%'>")),
         clickPageOnceShown, true, false},
        {"a file picker", Reply::page(fullPage("<input type=file style='width:100%;height:100%'>")),
         clickPageOnceShown, true, false},
        {"a date picker", Reply::page(fullPage("<input type=date style='width:100%;height:100%'>")),
         clickPageOnceShown, true, false},
        {"a password asked by the server", authentication, fetchSecond, false, false},
        {"a redirect to HTTPS with an untrusted certificate",
         Reply(),
         {fetchSecond, redirectToUntrustedTls},
         false,
         false},
        {"the storage APIs of pages",
         Reply::page(
             fullPage("<p>storage</p>",
                      "<script>"
                      "try { localStorage.setItem('a', 'b'); } catch (e) {}"
                      "try { indexedDB.open('db', 1).onupgradeneeded = e =>"
                      " e.target.result.createObjectStore('s'); } catch (e) {}"
                      "try { caches.open('c').then(c => c.put('/x', new Response('y'))); } catch (e) {}"
                      "try { navigator.serviceWorker.register('/sw.js'); } catch (e) {}"
                      "try { webkitRequestFileSystem(TEMPORARY, 1024,"
                      " fs => fs.root.getFile('f', {create: true})); } catch (e) {}"
                      "try { openDatabase('d', '1', 'd', 1024).transaction("
                      "t => t.executeSql('CREATE TABLE t (x)')); } catch (e) {}"
                      "</script>")),
         fetchSecond, true, false},
        {"downloads a click of the page starts again and again",
         Reply::page(fullPage("<p>flood</p>", "<script>onload = () => document.body.addEventListener('click',"
                                              " () => { " +
                                                  blobDownload + " });</script>")),
         clickPageOnceShown, true, true},
        {"downloads started without end", downloadFlood, fetchSecond, true, true},
        {"downloads started without end, three times in a row", downloadFlood, fetchSecond, true, true, 3},
        {"a download the page starts once loaded", downloadsOnLoad(1), lookAgainLater, true, false},
        // Fewer than the engine lets a script start in its first second.
        {"five downloads the page starts at once when loaded", downloadsOnLoad(5), fetchTakenAway, true,
         false},
        {"downloads started without end in frames", Reply::page(fullPage("<p>flood</p>" + floodingFrames)),
         fetchSecond, true, true},
        {"a service worker that answers the origin's navigations",
         Reply::page(
             "<title>registering</title><script>navigator.serviceWorker.register('/sw.js', {scope: '/'})"
             ".then(() => navigator.serviceWorker.ready).then(() => document.title = 'left',"
             " () => document.title = 'left');</script>"),
         fetchSecondAgain, true, false},
        {"cookies, storage and the window's name left for the next page", leavesState, fetchSecondAgain, true,
         false},
        {"ArrayBuffers of 256 MB in a loop",
         Reply::page(fullPage("<p>bomb</p>",
                              "<script>onload = () => { const kept = [];"
                              " setInterval(() => kept.push(new ArrayBuffer(256 << 20)), 0); };"
                              "</script>")),
         fetchSecond, true, false, 3},
        {"ArrayBuffers of 64 MB filled in a loop",
         Reply::page(fullPage("<p>bomb</p>",
                              "<script>onload = () => { const kept = []; setInterval(() =>"
                              " kept.push(new Uint8Array(64 << 20).fill(1)), 0); };</script>")),
         fetchTakenAway, true, false, 3},
        {"a DOM that grows without end",
         Reply::page(fullPage("<p>bomb</p>",
                              "<script>onload = () => setInterval(() => {"
                              " for (let i = 0; i < 10000; ++i)"
                              " document.body.appendChild(document.createElement('div')); }, 0);"
                              "</script>")),
         fetchSecond, true, false},
        {"a reload once loaded", Reply::page("<body onload='location.reload()'><p>again</p></body>"),
         fetchSecond, true, false, 3},
        {"a refresh at once", Reply::page("<meta http-equiv=refresh content=0><p>again</p>"), fetchSecond,
         true, false, 3},
        {"a page that sends itself to schemes not shown as it loads",
         Reply::page("<p>stays</p><script>for (const to of ['mailto:someone@example.org', 'lumora-run://x',"
                     " URL.createObjectURL(new Blob(['b'])), 'qrc:/x']) location.href = to;</script>"),
         lookAgainLater, true, false},
        {"a page that sends itself to mailto: once loaded",
         Reply::page("<p>stays</p><script>onload = () => setTimeout(() =>"
                     " location.href = 'mailto:someone@example.org', 200);</script>"),
         lookAgainLater, true, false},
        {"the mouse's back and forward buttons over a page that moved on",
         Reply::page("<script>onload = () => setTimeout(() => location.href = '/frame', 1500);</script>"),
         mouseBackAndForward, true, false},
        {"the fetch's renderer killed while the service says nothing", Reply::of(Reply::Kind::NoAnswer),
         killFetchRenderer, false, false},
        {"a title set again and again",
         Reply::page(fullPage("<p>titles</p>",
                              "<script>onload = () => { let i = 0; setInterval(() => {"
                              " for (let j = 0; j < 1000; ++j) document.title = 't' + i++; },"
                              " 0); };</script>")),
         fetchSecond, true, true},
        {"a title set in a loop that never ends",
         Reply::page(fullPage("<p>titles</p>", "<script>onload = () => { let i = 0;"
                                               " while (true) document.title = 't' + i++; };</script>")),
         fetchSecond, true, true},
        {"console messages in a loop that never ends",
         Reply::page(fullPage("<p>console</p>", "<script>onload = () => { let i = 0;"
                                                " while (true) console.log('m' + i++); };</script>")),
         fetchSecond, true, true},
        {"a list opened over the window",
         Reply::page(fullPage("<select style='position:absolute;left:0;top:0;width:200px;height:30px'>"
                              "<option>one<option>two<option>three</select>")),
         openPagePopup, true, false},
        {"a date picker opened over the window",
         Reply::page(fullPage("<input type=date onclick='this.showPicker()'"
                              " style='position:absolute;left:0;top:0;width:200px;height:30px'>")),
         openPagePopup, true, false},
        {"a reload again and again", Reply::page("<script>setInterval(() => location.reload(), 0);</script>"),
         fetchSecond, true, false},
    };
}

} // namespace

Q_DECLARE_METATYPE(EditionFactory)
Q_DECLARE_METATYPE(Scenario)

class TestFaults : public QObject
{
    Q_OBJECT
public:
    explicit TestFaults(const UserHome &home) : home_(home) {}

private slots:
    void scenario_data();
    void scenario();

private:
    const UserHome home_;
};

void TestFaults::scenario_data()
{
    QTest::addColumn<EditionFactory>("edition");
    QTest::addColumn<Scenario>("row");

    const struct
    {
        const char *name;
        EditionFactory factory;
    } editions[] = {{"full", &fullEdition}, {"lite", &liteEdition}};

    for (const auto &edition : editions) {
        // Each edition's scenarios run as a test of their own, side by side.
        if (qstrcmp(edition.name, FAULTS_EDITION) != 0)
            continue;
        for (const Scenario &s : scenarios())
            QTest::addRow("%s: %s", edition.name, s.name) << edition.factory << s;
    }
}

void TestFaults::scenario()
{
    QFETCH(EditionFactory, edition);
    QFETCH(Scenario, row);

    Run run(edition, row, home_);
    run.start();
    if (QTest::currentTestFailed())
        return;
    row.action.act(run);
    if (QTest::currentTestFailed())
        return;
    run.verifyEnd();
}

int main(int argc, char *argv[])
{
    // Static, as the engine's start below: QtTest ends a listing run
    // (-datatags) with exit(), which removes only what static objects hold.
    static QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const UserHome userHome{home.path(),
                            {QStringLiteral(".config"), QStringLiteral(".local"),
                             QStringLiteral(".local/share"), QStringLiteral("Downloads")}};
    takeAsUserHome(userHome.path, userHome.folders);
    // As the programs do before they start.
    static const browser::EngineStart engine = browser::prepareEngine();
    if (!engine.isValid())
        return 1;
    QApplication app(argc, argv);
    TestFaults test(userHome);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
