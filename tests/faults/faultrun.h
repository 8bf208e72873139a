#pragma once

// The fault table's fixture: one edition's window on three loopback hosts,
// a row's presses against them, and the checks every row ends with. The
// rows themselves live in the tables that use it.

#include "browser/webbrowser.h"
#include "shell/desktop.h"

#include "tests/support/editionstatus.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testhelpers.h"
#include "tests/support/testsettings.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace faults {

using namespace std::chrono_literals;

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

using EditionFactory = Edition (*)(const Settings &, shell::Desktop &);
Edition fullEdition(const Settings &settings, shell::Desktop &desktop);
Edition liteEdition(const Settings &settings, shell::Desktop &desktop);

QByteArray framesPage();
// A page whose body fills the view, so that a click anywhere lands on it.
// It tells by its title that a click reached it.
QByteArray fullPage(const QByteArray &body, const QByteArray &head = QByteArray());
// The page's own popups (a list, a calendar) that are on the screen.
QList<QWidget *> shownPopups();
// The resident memory of this process, the main process of the program, in KiB.
qint64 residentKiB();
// The engine's renderer processes below this one that are still alive.
QList<qint64> liveRendererIds();
int liveRenderers();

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
std::optional<qint64> settledResidentKiB();

// The test's HOME: a folder of its own with a user's usual folders, to see
// that nothing is written in it.
struct UserHome
{
    QString path;
    // What a user's home holds, and whose change is seen at once: a file the
    // engine makes and removes straight away leaves nothing to find later.
    QStringList folders;

    // Everything in it but those folders.
    QStringList left() const;
};

class UntrustedTlsServer;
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
    ~Run();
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

// The actions rows share, each of them its own steps.

// Nothing besides: the row's presses of the second channel, each to its end.
void fetchSecond(Run &run);
// Nothing listens on the second channel's host.
void refuseSecondChannel(Run &run);
// The page redirects to HTTPS with a certificate nobody trusts.
void redirectToUntrustedTls(Run &run);
// Every fetch control 50 times in one second.
void clickEveryControl(Run &run);
// The window is closed while the page loads, and a new one shown.
void closeWhileLoading(Run &run);
// The user clicks the page shown before fetching again.
void clickPageOnceShown(Run &run);
// The second channel is pressed again once its page has left what it leaves.
void fetchSecondAgain(Run &run);
// The result is looked at again a while after the page loaded.
void lookAgainLater(Run &run);
// The mouse's back and forward buttons over the page, once it moved on by itself.
void mouseBackAndForward(Run &run);
// The page is taken away for what it does once it loaded: its renderer grows
// past the memory limit, or it asks for downloads faster than a user clicks.
void fetchTakenAway(Run &run);
// The renderer of the fetch's page is killed while the service says nothing.
void killFetchRenderer(Run &run);
// The page's own popup is opened, then the third channel pressed through the X server.
void openPagePopup(Run &run);

using Rows = QList<Scenario> (*)();

// The table's main: each of `edition`'s rows (FAULTS_EDITION-like "full" or
// "lite") in a window of its own, with HOME a folder of the table's own.
int runFaultTable(int argc, char *argv[], const char *edition, Rows rows);

} // namespace faults

Q_DECLARE_METATYPE(faults::EditionFactory)
Q_DECLARE_METATYPE(faults::Scenario)
