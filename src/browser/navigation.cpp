/*
 * Moves one navigation from Requested through Arrived to Idle, with a single deadline that is
 * replaced at each stage. Reported events drive it, and endings go through finish(), except when a
 * page's own request stops before its document and goes Idle silently. No timer runs here: the
 * time comes in through timePassed().
 */
#include "browser/navigation.h"

namespace browser {

Navigation::Navigation(std::chrono::milliseconds answerLimit, std::chrono::milliseconds partsLimit,
                       QObject *parent)
    : QObject(parent), answerLimit_(answerLimit), partsLimit_(partsLimit)
{}

void Navigation::start(Clock::time_point now, Origin origin)
{
    stage_ = Stage::Requested;
    origin_ = origin;
    errorPage_ = false;
    setDeadline(now + answerLimit_);
}

void Navigation::documentArrived(Clock::time_point now, bool errorPage)
{
    if (stage_ == Stage::Idle)
        return;
    // A later document replaces this too, so the result follows the latest one.
    errorPage_ = errorPage;
    if (stage_ == Stage::Requested) {
        stage_ = Stage::Arrived;
        setDeadline(now + partsLimit_);
    }
    emit downloadComplete();
}

void Navigation::loadEnded(bool succeeded)
{
    if (stage_ == Stage::Idle)
        return;
    // No document came, so downloadComplete is still owed before documentComplete.
    if (stage_ == Stage::Requested)
        emit downloadComplete();
    finish(succeeded && !errorPage_);
}

void Navigation::loadStopped()
{
    // The document has come; what stopped it is not its result.
    if (stage_ == Stage::Arrived) {
        finish(!errorPage_);
        return;
    }
    if (stage_ == Stage::Requested && origin_ == Origin::Page) {
        stage_ = Stage::Idle;
        setDeadline(std::nullopt);
        return;
    }
    loadEnded(false);
}

void Navigation::abandon()
{
    if (stage_ == Stage::Idle)
        return;
    if (stage_ == Stage::Requested)
        emit downloadComplete();
    finish(false);
}

void Navigation::timePassed(Clock::time_point now)
{
    // The exact moment counts as passed: started at 10 s with a 5 s limit, it ends at 15 s.
    if (!deadline_ || now < *deadline_)
        return;
    if (stage_ == Stage::Requested) {
        emit answerLimitReached();
        abandon();
    } else if (stage_ == Stage::Arrived) {
        // The page the user came for is shown; only its parts are missing.
        emit partsLimitReached();
        finish(!errorPage_);
    }
}

std::optional<Navigation::Clock::time_point> Navigation::deadline() const
{
    return deadline_;
}

void Navigation::setDeadline(std::optional<Clock::time_point> deadline)
{
    deadline_ = deadline;
    emit deadlineChanged();
}

void Navigation::finish(bool succeeded)
{
    // Idle before anyone hears of it: a handler may start the next one.
    stage_ = Stage::Idle;
    // Cleared before documentComplete, or it would wipe the deadline of a navigation started by a
    // handler.
    setDeadline(std::nullopt);
    emit documentComplete(succeeded);
}

} // namespace browser
