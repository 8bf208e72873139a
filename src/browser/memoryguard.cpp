#include "browser/memoryguard.h"

#include "platform/memory.h"

#include <QList>
#include <QWebEnginePage>

#include <algorithm>
#include <utility>

namespace browser {

MemoryGuard::MemoryGuard(std::function<QList<QWebEnginePage *>()> pages, QObject *parent)
    : QObject(parent), pages_(std::move(pages)), limit_(defaultLimit())
{
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, &MemoryGuard::check);
    timer_.start();
}

qint64 MemoryGuard::defaultLimit()
{
    const qint64 machine = platform::machineMemory();
    constexpr qint64 most = qint64(4) << 30;
    return machine > 0 ? std::min(machine / 4, most) : most;
}

void MemoryGuard::check()
{
    for (QWebEnginePage *page : pages_()) {
        // Read from the process itself: a read takes some hundredths of a ms.
        if (page && platform::memoryOf(page->renderProcessPid(), platform::Memory::Resident) > limit_) {
            emit overLimit(page);
            return;
        }
    }
}

} // namespace browser
