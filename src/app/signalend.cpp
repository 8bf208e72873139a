#include "app/signalend.h"

#include "platform/endrequests.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSemaphore>

namespace app {

namespace {

// A test's way to make the main thread hang as a frozen one does: once the
// file this names exists, the main thread removes it and waits for ever.
void hangWhenTestAsks(QObject *owner)
{
    const QString file = qEnvironmentVariable("MIRRORBOARD_TEST_HANG");
    if (file.isEmpty())
        return;
    auto *watcher = new QFileSystemWatcher({QFileInfo(file).absolutePath()}, owner);
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, owner, [file] {
        if (!QFile::remove(file))
            return;
        QSemaphore never;
        never.acquire();
    });
}

} // namespace

SignalEnd::SignalEnd()
{
    if (platform::endrequests::catchAll())
        watchdog_ = std::thread([this] { waitForRequest(); });
}

SignalEnd::~SignalEnd()
{
    const int request = caught();
    if (request != 0)
        platform::endrequests::endAsRequested(request);
    if (watchdog_.joinable()) {
        platform::endrequests::stopWaiting();
        watchdog_.join();
    }
}

void SignalEnd::watch()
{
    hangWhenTestAsks(this);
    const std::lock_guard<std::mutex> lock(mutex_);
    watching_ = true;
    if (caught_ != 0)
        endEventLoop();
}

int SignalEnd::caught() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return caught_;
}

void SignalEnd::waitForRequest()
{
    const int request = platform::endrequests::waitForOne();
    if (request == 0)
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        caught_ = request;
        if (watching_)
            endEventLoop();
    }
    std::this_thread::sleep_for(orderlyEndLimit);
    platform::endrequests::endAsRequested(request);
}

void SignalEnd::endEventLoop()
{
    // Queued, so that it runs in the event loop even before it has started.
    QMetaObject::invokeMethod(
        this, [this] { QCoreApplication::exit(128 + caught()); }, Qt::QueuedConnection);
}

} // namespace app
