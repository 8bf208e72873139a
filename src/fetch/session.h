#pragma once

#include "config/settings.h"
#include "fetch/address.h"
#include "fetch/edition.h"

#include <QObject>

#include <bitset>

namespace fetch {

// One window's fetch, one at a time: which channel's page is asked for, how
// far it has come and what the window shows of it. A press begins a fetch and
// replaces the one under way, as the browser's new navigation replaces the
// old; the browser's news of the page moves it on.
//
// Every change is told by changed() once the state is whole; the window then
// shows it, and changes nothing here while it does. Nothing here runs the
// event loop, and each call runs to its end: a press that comes while the
// browser's news is handled waits in the queue until it has been, so it
// never falls halfway into a completion.
class Session final : public QObject
{
    Q_OBJECT
public:
    enum class Stage {
        Start,   // no page has completed yet
        Loading, // a fetch has begun
        Arrived, // its document has arrived
        Slow,    // a page has completed: shown at once, before the end that follows in the same call
        Complete,
        Failed, // a fetch of ours has failed
    };

    Session(Edition edition, const Settings &settings, LocalClock clock = LocalClock::system(),
            QObject *parent = nullptr);

    // A press on a channel's control: what the browser is to load.
    Request begin(int channel);
    // The browser's news: the document of the page has arrived.
    void arrived();
    // The browser's news: a page has completed, a fetch of ours or any other;
    // `browserBusy` if the browser is loading something still.
    void completed(bool succeeded, bool browserBusy);

    Stage stage() const { return stage_; }
    // The status line's text.
    QString status() const;
    // A channel's control: its caption, and whether it waits for its page,
    // taking no press meanwhile.
    QString caption(int channel) const;
    bool isWaiting(int channel) const;

signals:
    void changed();

private:
    const Texts &texts_;
    Edition edition_;
    Settings settings_;
    LocalClock clock_;
    Stage stage_ = Stage::Start;
    // A fetch of ours awaits its completion: only its failure is told as one.
    bool pending_ = false;
    std::bitset<channelCount> waiting_;
};

} // namespace fetch
