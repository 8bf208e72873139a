#include "fetch/session.h"

#include <utility>

namespace fetch {

Session::Session(Edition edition, const Settings &settings, LocalClock clock, QObject *parent)
    : QObject(parent)
    , texts_(textsOf(edition))
    , edition_(edition)
    , settings_(settings)
    , clock_(std::move(clock))
{}

Request Session::begin(int channel)
{
    if (texts_.loadingCaption)
        waiting_.set(std::size_t(channel - 1));
    stage_ = Stage::Loading;
    pending_ = true;
    emit changed();
    return request(edition_, channel, settings_, clock_);
}

void Session::arrived()
{
    if (!texts_.arrived)
        return;
    stage_ = Stage::Arrived;
    emit changed();
}

void Session::completed(bool succeeded, bool browserBusy)
{
    const bool failed = pending_ && !succeeded;
    pending_ = false;
    // While the browser is idle, the window shows that the page is in before
    // it puts everything back.
    if (texts_.slow && !browserBusy) {
        stage_ = Stage::Slow;
        emit changed();
    }
    waiting_.reset();
    stage_ = failed ? Stage::Failed : Stage::Complete;
    emit changed();
}

QString Session::status() const
{
    switch (stage_) {
    case Stage::Start:
        return texts_.start;
    case Stage::Loading:
        return texts_.loading;
    case Stage::Arrived:
        return *texts_.arrived;
    case Stage::Slow:
        return *texts_.slow;
    case Stage::Complete:
        return texts_.complete;
    case Stage::Failed:
        return texts_.failed;
    }
    return texts_.start;
}

QString Session::caption(int channel) const
{
    return isWaiting(channel) ? *texts_.loadingCaption : texts_.captions.value(channel - 1);
}

bool Session::isWaiting(int channel) const
{
    return channel >= 1 && channel <= channelCount && waiting_.test(std::size_t(channel - 1));
}

} // namespace fetch
