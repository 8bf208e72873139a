#include "mirrorboard-lite/litewindow.h"
#include "mirrorboard/fullwindow.h"

#include "browser/webbrowser.h"
#include "config/objectnames.h"

#include "tests/support/editionstatus.h"
#include "tests/support/enginestart.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/processtree.h"
#include "tests/support/testhelpers.h"
#include "tests/support/testsettings.h"
#include "tests/support/timeouts.h"

#include <QApplication>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <csignal>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A closed window is gone with its renderers within a second, as its user
// sees a program end.
constexpr int closes = 1000;
// How many times in a row a row's renderers die.
constexpr int deathsInARow = 3;
// The service of the fetch whose renderers die answers this late, when they
// are long gone.
constexpr auto answersLate = 3s;
// Parts of the page still missing this long after its document are given up:
// the fetch then ends as it stood.
constexpr auto partsGivenUp = 2s;

// One edition's window as the rows see it.
struct Edition
{
    std::unique_ptr<QWidget> form;
    QList<QWidget *> fetchControls; // channels 1 to 3, then the two hidden ones
    EditionStatus status;
    std::function<void(QWidget &)> close;

    QString statusText() const { return status.of(*form); }
    bool resting() const
    {
        for (const QWidget *control : fetchControls) {
            if (!control->isEnabled())
                return false;
        }
        return true;
    }
    browser::WebBrowser *browser() const
    {
        return form->findChild<browser::WebBrowser *>(objectnames::full::page);
    }
};

template <typename Form>
Edition makeEdition(const Settings &settings, shell::Desktop &desktop, const EditionStatus &status,
                    const QList<QLatin1String> &controls, std::function<void(QWidget &)> close)
{
    Edition e;
    e.form = std::make_unique<Form>(settings, desktop);
    for (const QLatin1String &name : controls)
        e.fetchControls << e.form->template findChild<QWidget *>(name);
    e.status = status;
    e.close = std::move(close);
    return e;
}

Edition fullEdition(const Settings &settings, shell::Desktop &desktop)
{
    using namespace objectnames::full;
    return makeEdition<mirrorboard::FullWindow>(
        settings, desktop, fullStatus, {fetch1, fetch2, fetch3, hiddenFetch4, hiddenFetch5},
        [](QWidget &form) {
            QTest::mouseClick(form.findChild<QWidget *>(objectnames::full::close), Qt::LeftButton);
        });
}

Edition liteEdition(const Settings &settings, shell::Desktop &desktop)
{
    using namespace objectnames::lite;
    return makeEdition<lite::LiteWindow>(settings, desktop, liteStatus,
                                         {fetch1, fetch2, fetch3, hiddenFetch4, hiddenFetch5},
                                         [](QWidget &form) { form.close(); });
}

using EditionFactory = Edition (*)(const Settings &, shell::Desktop &);

// The engine's renderer processes below this one that are still alive. The
// zygote that forks them gives each the command line of a renderer.
QSet<qint64> liveRenderers()
{
    QSet<qint64> live;
    for (const qint64 pid : processTree(QCoreApplication::applicationPid())) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ...", where the name may hold spaces.
        const QByteArray line = stat.readAll();
        const bool zombie = line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
        if (!zombie && cmdline.readAll().contains("--type=renderer"))
            live << pid;
    }
    return live;
}

// When the renderers die.
enum class Moment {
    BeforeDocument, // the fetch's request has reached its service, which has not answered
    AfterDocument,  // the fetch's document is shown, a part of it still missing
    Idle,           // the fetch has ended, its spare made for the next
    SpareBeingMade, // the fetch has just ended, the spare's renderer just started
};

// Whose renderer dies: the page shown, or the one other page there is at
// that moment (the incoming page before the document, the page being left
// after it, the spare once the fetch has ended), or every one at once, as
// the kernel's out-of-memory killer may end them.
enum class Victim { Shown, Other, All };

} // namespace

Q_DECLARE_METATYPE(EditionFactory)
Q_DECLARE_METATYPE(Moment)
Q_DECLARE_METATYPE(Victim)

// No renderer death, whenever it comes, ends the program: the fetch in
// flight fails or ends as it stood, and the next fetch works.
class TestRendererDeaths : public QObject
{
    Q_OBJECT
public:
    static void initMain() { prepareEngineAsProgramsDo(); }

private slots:
    void rendererDeaths_data();
    void rendererDeaths();
};

void TestRendererDeaths::rendererDeaths_data()
{
    QTest::addColumn<EditionFactory>("edition");
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<Victim>("victim");
    QTest::addColumn<bool>("fetchFails");

    const EditionFactory edition = qstrcmp(RENDERERDEATHS_EDITION, "full") == 0 ? &fullEdition : &liteEdition;
    const struct
    {
        const char *name;
        Moment moment;
        Victim victim;
        bool fetchFails;
    } rows[] = {
        {"the page shown's before the document", Moment::BeforeDocument, Victim::Shown, false},
        {"the incoming page's before the document", Moment::BeforeDocument, Victim::Other, true},
        {"all before the document", Moment::BeforeDocument, Victim::All, true},
        {"the page shown's after the document", Moment::AfterDocument, Victim::Shown, true},
        {"the page being left's after the document", Moment::AfterDocument, Victim::Other, false},
        {"all after the document", Moment::AfterDocument, Victim::All, true},
        {"the page shown's once the fetch ended", Moment::Idle, Victim::Shown, false},
        {"the spare's once the fetch ended", Moment::Idle, Victim::Other, false},
        {"all once the fetch ended", Moment::Idle, Victim::All, false},
        {"the page shown's while a spare is made", Moment::SpareBeingMade, Victim::Shown, false},
        {"the spare's while it is made", Moment::SpareBeingMade, Victim::Other, false},
        {"all while a spare is made", Moment::SpareBeingMade, Victim::All, false},
    };
    for (const auto &row : rows)
        QTest::addRow("%s: %s", RENDERERDEATHS_EDITION, row.name)
            << edition << row.moment << row.victim << row.fetchFails;
}

void TestRendererDeaths::rendererDeaths()
{
    QFETCH(EditionFactory, edition);
    QFETCH(Moment, moment);
    QFETCH(Victim, victim);
    QFETCH(bool, fetchFails);

    LoopbackServer host1, host2, host3;
    const QByteArray latest = "<html><body><p>latest addresses</p></body></html>";
    Reply fetched = Reply::page(latest);
    if (moment == Moment::BeforeDocument)
        fetched.delay = answersLate;
    if (moment == Moment::AfterDocument) {
        fetched = Reply::page("<html><body><p>latest addresses</p><img src='/held'></body></html>");
        host1.route("/held", Reply::of(Reply::Kind::NoAnswer));
    }
    host1.route("/redir.php", fetched);
    host2.route("/redir.php", Reply::page(latest));

    RecordingDesktop desktop;
    Edition e = edition(loopbackSettings(host1, host2, host3), desktop);
    browser::WebBrowser *web = e.browser();
    QVERIFY(web);
    // A failure is then the renderers' alone.
    web->setNavigationTimeout(2 * std::chrono::milliseconds(timeouts::faultyLoad));
    web->setPartsTimeout(partsGivenUp);
    showUntilStartPageComplete(*e.form, e.status);
    if (QTest::currentTestFailed())
        return;
    // Nothing loads, the page before has ended and a spare is ready: one
    // renderer besides the page shown's, if that one lives.
    auto settled = [&] {
        QSet<qint64> others = liveRenderers();
        others.remove(web->page()->renderProcessPid());
        return !web->isBusy() && others.size() == 1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), timeouts::load);

    QSignalSpy downloads(web, &browser::WebBrowser::downloadComplete);
    QSignalSpy completions(web, &browser::WebBrowser::documentComplete);
    // The renderers as the fetch ends, before the spare is begun.
    QSet<qint64> atCompletion;
    connect(web, &browser::WebBrowser::documentComplete, this, [&] { atCompletion = liveRenderers(); });
    for (int death = 1; death <= deathsInARow; ++death) {
        downloads.clear();
        completions.clear();
        // A page shown whose renderer went stays until a fetch replaces it.
        const bool shownLived = liveRenderers().contains(web->page()->renderProcessPid());
        const qsizetype asked = host1.requestsFor("/redir.php").size();
        QTest::mouseClick(e.fetchControls[0], Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(host1.requestsFor("/redir.php").size(), asked + 1, timeouts::request);
        switch (moment) {
        case Moment::BeforeDocument:
            break;
        case Moment::AfterDocument:
            QTRY_COMPARE_WITH_TIMEOUT(downloads.size(), 1, timeouts::load);
            QCOMPARE(web->isBusy(), true);
            break;
        case Moment::Idle:
            QTRY_COMPARE_WITH_TIMEOUT(completions.size(), 1, timeouts::load);
            QTRY_VERIFY_WITH_TIMEOUT(settled(), timeouts::load);
            break;
        case Moment::SpareBeingMade:
            QTRY_COMPARE_WITH_TIMEOUT(completions.size(), 1, timeouts::load);
            QTRY_VERIFY_WITH_TIMEOUT(!(liveRenderers() - atCompletion).isEmpty(), timeouts::reaction);
            break;
        }
        const qint64 shown = web->page()->renderProcessPid();
        // Before its document the fetch's page is not shown yet; after it,
        // the page left is the one shown before.
        const bool shownLives = moment != Moment::BeforeDocument || shownLived;
        QCOMPARE(liveRenderers().contains(shown), shownLives);
        auto othersNow = [&] {
            QSet<qint64> others = liveRenderers();
            others.remove(shown);
            if (moment == Moment::SpareBeingMade)
                others -= atCompletion;
            return others;
        };
        QSet<qint64> others;
        if (moment == Moment::BeforeDocument) {
            // The incoming page's, and its document's own if the engine has
            // begun one beside it; a spare not ready that the fetch did not
            // take may still be ending.
            others = othersNow();
            QVERIFY(!others.isEmpty());
        } else {
            // The one other page there is at this moment, once a renderer the
            // fetch's page moved on from has ended.
            QTRY_COMPARE_WITH_TIMEOUT(othersNow().size(),
                                      qsizetype(moment == Moment::AfterDocument && !shownLived ? 0 : 1),
                                      timeouts::reaction);
            others = othersNow();
        }
        QSet<qint64> victims;
        if (victim != Victim::Other && shownLives)
            victims << shown;
        if (victim != Victim::Shown)
            victims += others;
        if (victim == Victim::All)
            victims = liveRenderers();
        for (const qint64 pid : std::as_const(victims))
            QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!liveRenderers().intersects(victims), timeouts::reaction);

        QTRY_COMPARE_WITH_TIMEOUT(completions.size(), 1, timeouts::faultyLoad);
        // A spare is made again.
        QTRY_VERIFY_WITH_TIMEOUT(settled(), timeouts::load);
        // The engine's news of every renderer gone has come by now, and the
        // fetch has ended once.
        nothingMoreHappens();
        QCOMPARE(completions.size(), 1);
        QCOMPARE(completions.first().first().toBool(), !fetchFails);
        QCOMPARE(e.statusText(), fetchFails ? e.status.failed : e.status.complete);
        QVERIFY(e.resting());
    }

    // The next fetch, on another channel, shows its page.
    QTest::mouseClick(e.fetchControls[1], Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(host2.requestsFor("/redir.php").size(), 1, timeouts::request);
    QTRY_COMPARE_WITH_TIMEOUT(e.statusText(), e.status.complete, timeouts::load);
    QTRY_COMPARE_WITH_TIMEOUT(web->isBusy(), false, timeouts::load);
    QVERIFY(e.resting());
    QCOMPARE(web->page()->url().port(), int(host2.port()));
    QVERIFY(liveRenderers().contains(web->page()->renderProcessPid()));
    QTRY_VERIFY_WITH_TIMEOUT(settled(), timeouts::load);

    // And the window closes as at any other time.
    e.close(*e.form);
    QTRY_COMPARE_WITH_TIMEOUT(e.form->isVisible(), false, closes);
    e.form.reset();
    QTRY_COMPARE_WITH_TIMEOUT(liveRenderers().size(), qsizetype(0), closes);
}

QTEST_MAIN(TestRendererDeaths)
#include "tst_rendererdeaths.moc"
