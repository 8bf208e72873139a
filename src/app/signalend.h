#pragma once

#include <QObject>

class QSocketNotifier;

namespace app {

// Ends the program on SIGTERM (a logout), SIGINT (Ctrl+C) and SIGHUP (its
// terminal gone) as its window's close does: the event loop returns and
// everything made in main() is taken down in order, the engine and its home
// with it. Made first in main(), so that it goes last: then it dies of the
// signal it caught, and whoever started the program sees that signal in its
// status, as for any program a signal ends.
class SignalEnd final : public QObject
{
    Q_OBJECT
public:
    // Catches the signals from here on; one caught before the event loop runs
    // ends it as soon as it starts.
    SignalEnd();
    ~SignalEnd() override;

    // To be called once the application object exists.
    void watch();

    // The signal that ended the program, or 0.
    int caught() const { return caught_; }

private:
    void readSignal();

    QSocketNotifier *notifier_ = nullptr;
    int caught_ = 0;
};

} // namespace app
