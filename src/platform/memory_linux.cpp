#include "platform/memory.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <initializer_list>

#include <unistd.h>

namespace platform {

namespace {

// The sum of the "Name:  N kB" fields named, of /proc/<id>/<file>, in bytes.
qint64 sumOfFields(qint64 id, const char *file, std::initializer_list<QByteArray> names)
{
    if (id <= 0)
        return 0;
    QFile status(QStringLiteral("/proc/%1/%2").arg(id).arg(QLatin1String(file)));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    qint64 kib = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        for (const QByteArray &name : names) {
            if (line.startsWith(name) && line.size() > name.size() && line[name.size()] == ':')
                kib += line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return kib * 1024;
}

} // namespace

qint64 memoryOf(qint64 id, Memory kind)
{
    switch (kind) {
    case Memory::Resident:
        return sumOfFields(id, "status", {"VmRSS"});
    case Memory::ResidentAnonymous:
        return sumOfFields(id, "status", {"RssAnon"});
    case Memory::PeakResident:
        return sumOfFields(id, "status", {"VmHWM"});
    case Memory::Proportional:
        return sumOfFields(id, "smaps_rollup", {"Pss_Anon", "Pss_Shmem"});
    }
    return 0;
}

qint64 machineMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * qint64(pageSize) : 0;
}

} // namespace platform
