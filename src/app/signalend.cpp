#include "app/signalend.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

constexpr int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Read end and write end; the handler can only write a byte, the event loop
// does the rest.
int signalPipe[2] = {-1, -1};

extern "C" void onEndingSignal(int signal)
{
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

SignalEnd::SignalEnd()
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : endingSignals) {
        // One the starter ignores (nohup, a shell's background job) stays ignored.
        struct sigaction current;
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

SignalEnd::~SignalEnd()
{
    delete notifier_;
    if (caught_ == 0)
        return;
    // Everything else is gone by now; end as the signal would have.
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(caught_, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, caught_);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(caught_);
}

void SignalEnd::watch()
{
    if (signalPipe[0] < 0 || notifier_)
        return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalEnd::readSignal);
}

void SignalEnd::readSignal()
{
    char byte = 0;
    while (::read(signalPipe[0], &byte, 1) == 1) {
        if (caught_ == 0)
            caught_ = byte;
    }
    if (caught_ != 0)
        QCoreApplication::exit(128 + caught_);
}

} // namespace app
