#pragma once

#include <QObject>

#include <chrono>
#include <mutex>
#include <thread>

namespace app {

// Ends the program on a request from outside (platform/endrequests.h: on
// Linux SIGTERM of a logout, SIGINT of Ctrl+C, SIGHUP of its terminal gone)
// as its window's close does: the event loop returns and everything made in
// main() is taken down in order, the engine and its home with it. Made first
// in main(), so that it goes last: then it dies of the signal it caught, and
// whoever started the program sees that signal in its status, as for any
// program a signal ends. An end in order that has not come within
// orderlyEndLimit, because the main thread hangs, is cut short: the process
// ends at once, of the same signal, and the next start removes what it left.
class SignalEnd final : public QObject
{
    Q_OBJECT
public:
    // An end in order takes a few tenths of a second: the engine's profiles
    // go once nothing is on its way to them (app::ProgramEngine::endingLimit
    // at most), and a loaded machine takes longer over it. Cut short there,
    // it would leave the engine's home for the next start to remove.
    static constexpr std::chrono::milliseconds orderlyEndLimit{1500};

    // Catches the requests from here on; one caught before the event loop
    // runs ends it as soon as it starts.
    SignalEnd();
    ~SignalEnd() override;
    SignalEnd(const SignalEnd &) = delete;
    SignalEnd &operator=(const SignalEnd &) = delete;

    // To be called once the application object exists.
    void watch();

    // The request that ended the program, or 0.
    int caught() const;

private:
    void waitForRequest();
    void endEventLoop();

    mutable std::mutex mutex_;
    int caught_ = 0;
    bool watching_ = false;
    // Waits for a request, hands it to the event loop and cuts the end short.
    std::thread watchdog_;
};

} // namespace app
