#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QWidget;

namespace platform {
class HeldLock;
namespace localchannel {
class Listener;
}
} // namespace platform

namespace app {

// One running copy of a program per user and desktop session. The first start
// holds a lock in the user's runtime folder and listens there; a second start
// finds the lock held, asks the first to show its window and ends once the
// first answers. A first that does not answer in time hangs, and nothing
// else would end it: the second ends it, says so on standard error and takes
// its place. The full and the lite edition and the updater each have their
// own name, so they run side by side. The display is part of the name: the
// same user on another display, or a test's own virtual display, is another
// session.
class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    // How long a second start waits for the running copy to answer. One that
    // runs answers at once, one still starting once its window is made: some
    // hundred milliseconds, seconds on a cold start from a slow disk.
    static constexpr int answerTimeout = 5000;
    // How long it waits for a copy it ended to let go of the lock, each time
    // it asks: past the running copy's own limit on its end in order.
    static constexpr int endTimeout = 3000;

    // `program` names the program, e.g. its menu entry id. To be made once
    // the application object exists.
    explicit SingleInstance(const QString &program);
    ~SingleInstance() override;

    // True when another copy already runs: it has been asked to come to the
    // front, and this one should end.
    bool runsElsewhere() const { return elsewhere_; }

    // The window brought to the front when a later start asks.
    void bringsToFront(QWidget *window);

private:
    // The lock, which names the process that holds it.
    QString lockPath() const;
    // Takes the lock, if nobody holds it, and names this process in it.
    bool hold();
    // The same, as soon as whoever holds it lets go, within `timeout` ms.
    bool holdWithin(int timeout);
    // The process that holds the lock, 0 if it cannot be told.
    qint64 lockHolder() const;
    bool askRunningCopy();
    bool takeOver();
    void listen();
    void raise();

    QString name_;
    std::unique_ptr<platform::HeldLock> lock_;
    // Freed before the lock, so that the next holder's name is never removed.
    std::unique_ptr<platform::localchannel::Listener> listener_;
    QWidget *window_ = nullptr;
    bool elsewhere_ = false;
};

} // namespace app
