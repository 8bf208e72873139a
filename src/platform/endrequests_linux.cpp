#include "platform/endrequests.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform::endrequests {

namespace {

constexpr int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Read end and write end. A handler may do little more than write a byte;
// the waiting thread does the rest. A byte 0 ends the wait.
int requestPipe[2] = {-1, -1};

void tell(char byte)
{
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = ::write(requestPipe[1], &byte, 1);
    errno = saved;
}

extern "C" void onEndingSignal(int signal)
{
    tell(char(signal));
}

void setAction(int signal, void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

} // namespace

bool catchAll()
{
    if (requestPipe[0] >= 0)
        return true;
    // The wait blocks on the read end; the handler must never block on the write end.
    if (::pipe2(requestPipe, O_CLOEXEC) != 0)
        return false;
    ::fcntl(requestPipe[1], F_SETFL, O_NONBLOCK);
    for (const int signal : endingSignals) {
        struct sigaction current;
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        setAction(signal, onEndingSignal);
    }
    return true;
}

int waitForOne()
{
    if (requestPipe[0] < 0)
        return 0;
    char byte = 0;
    ssize_t read = 0;
    do {
        read = ::read(requestPipe[0], &byte, 1);
    } while (read < 0 && errno == EINTR);
    return read == 1 ? static_cast<unsigned char>(byte) : 0;
}

void stopWaiting()
{
    if (requestPipe[1] >= 0)
        tell(0);
}

void endAsRequested(int request)
{
    setAction(request, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, request);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(request);
    // Only if the signal would not have ended it: a status that still says which.
    std::_Exit(128 + request);
}

} // namespace platform::endrequests
