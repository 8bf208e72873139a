#pragma once

#include <QObject>

#include <chrono>
#include <optional>

namespace browser {

// The stages of one navigation, from the call to its end, with the two limits
// that keep it from waiting for ever. It knows nothing of the engine: the
// browser tells it what happened and when, and it says what that means.
//
// downloadComplete once the main document has arrived (or the navigation
// ended before it did), then documentComplete once the navigation has ended.
// A navigation started anew before it ends raises nothing more.
class Navigation final : public QObject
{
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    enum class Stage { Idle, Requested, Arrived };

    Navigation(std::chrono::milliseconds answerLimit, std::chrono::milliseconds partsLimit,
               QObject *parent = nullptr);

    Stage stage() const { return stage_; }
    bool busy() const { return stage_ != Stage::Idle; }

    // A navigation whose main document has not arrived this long after it
    // started is abandoned.
    void setAnswerLimit(std::chrono::milliseconds limit) { answerLimit_ = limit; }
    // Parts of a page still missing this long after its main document arrived
    // are given up on: the navigation ends, as it stood.
    void setPartsLimit(std::chrono::milliseconds limit) { partsLimit_ = limit; }

    // Who began a navigation: we, or the page shown by itself.
    enum class Origin { Ours, Page };

    // A navigation begins, replacing whatever one was under way.
    void start(Clock::time_point now, Origin origin = Origin::Ours);
    // A main document of the navigation has arrived; an engine's error page
    // is one that tells of a failure. A page that moves on by itself while
    // its parts load stays within the limit of its first document.
    void documentArrived(Clock::time_point now, bool errorPage);
    // The load ended by itself.
    void loadEnded(bool succeeded);
    // The load was stopped before it ended: a navigation refused, one cut
    // short, a page's own stop. One the page began by itself that came to
    // nothing is no news; once a document has arrived, it is the result.
    void loadStopped();
    // The navigation cannot end by itself: it has failed. Nothing once ended.
    void abandon();
    // Ends the navigation if one of its limits has passed by now.
    void timePassed(Clock::time_point now);

    // When timePassed() will next have something to do, if ever.
    std::optional<Clock::time_point> deadline() const;

signals:
    // A limit has passed; raised before the navigation ends, so that the page
    // can be stopped first.
    void answerLimitReached();
    void partsLimitReached();
    void downloadComplete();
    void documentComplete(bool succeeded);
    // deadline() has changed.
    void deadlineChanged();

private:
    void setDeadline(std::optional<Clock::time_point> deadline);
    void finish(bool succeeded);

    std::chrono::milliseconds answerLimit_;
    std::chrono::milliseconds partsLimit_;
    Stage stage_ = Stage::Idle;
    Origin origin_ = Origin::Ours;
    bool errorPage_ = false;
    std::optional<Clock::time_point> deadline_;
};

} // namespace browser
