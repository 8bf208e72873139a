#include "browser/memoryguard.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QWebEnginePage>

#include <algorithm>
#include <utility>

#include <unistd.h>

namespace browser {

namespace {

// The resident memory of a process, in bytes; 0 if it cannot be read.
qint64 residentBytes(qint64 pid)
{
    if (pid <= 0)
        return 0;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

} // namespace

MemoryGuard::MemoryGuard(std::function<QList<QWebEnginePage *>()> pages, QObject *parent)
    : QObject(parent), pages_(std::move(pages)), limit_(defaultLimit())
{
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, &MemoryGuard::check);
    timer_.start();
}

qint64 MemoryGuard::defaultLimit()
{
    const qint64 machine = qint64(sysconf(_SC_PHYS_PAGES)) * qint64(sysconf(_SC_PAGESIZE));
    constexpr qint64 most = qint64(4) << 30;
    return machine > 0 ? std::min(machine / 4, most) : most;
}

void MemoryGuard::check()
{
    for (QWebEnginePage *page : pages_()) {
        // Read from the process itself: a read takes some hundredths of a ms.
        if (page && residentBytes(page->renderProcessPid()) > limit_) {
            emit overLimit(page);
            return;
        }
    }
}

} // namespace browser
