#include "tests/faults/faultrun.h"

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

namespace faults {

namespace {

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

} // namespace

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

QByteArray framesPage()
{
    return "<html><body><iframe srcdoc=\"<iframe srcdoc='<p>inner</p>'></iframe>\"></iframe>"
           "<iframe src='/frame'></iframe><iframe src='/frame'></iframe></body></html>";
}

// A page whose body fills the view, so that a click anywhere lands on it.
// It tells by its title that a click reached it.
QByteArray fullPage(const QByteArray &body, const QByteArray &head)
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

QStringList UserHome::left() const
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

Run::~Run() = default;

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

namespace {
// One table's rows, for the edition it is built for.
class FaultTable : public QObject
{
    Q_OBJECT
public:
    FaultTable(const UserHome &home, const char *edition, Rows rows)
        : home_(home), edition_(edition), rows_(rows)
    {}

private slots:
    void scenario_data();
    void scenario();

private:
    const UserHome home_;
    const char *const edition_;
    const Rows rows_;
};

void FaultTable::scenario_data()
{
    QTest::addColumn<EditionFactory>("edition");
    QTest::addColumn<Scenario>("row");

    const struct
    {
        const char *name;
        EditionFactory factory;
    } editions[] = {{"full", &fullEdition}, {"lite", &liteEdition}};

    for (const auto &edition : editions) {
        // Each edition's rows run as a test of their own, side by side.
        if (qstrcmp(edition.name, edition_) != 0)
            continue;
        for (const Scenario &s : rows_())
            QTest::addRow("%s: %s", edition.name, s.name) << edition.factory << s;
    }
}

void FaultTable::scenario()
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

} // namespace

int runFaultTable(int argc, char *argv[], const char *edition, Rows rows)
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
    FaultTable table(userHome, edition, rows);
    return QTest::qExec(&table, argc, argv);
}

} // namespace faults

#include "faultrun.moc"
