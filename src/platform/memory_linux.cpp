#include "platform/memory.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <numeric>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The "Name:  N kB" fields named, of /proc/<id>/<file>, in bytes, in the
// order named; 0 for those missing.
QList<qint64> fieldsOf(qint64 id, const char *file, std::initializer_list<QByteArray> names)
{
    QList<qint64> bytes(qsizetype(names.size()), 0);
    if (id <= 0)
        return bytes;
    QFile status(QStringLiteral("/proc/%1/%2").arg(id).arg(QLatin1String(file)));
    if (!status.open(QIODevice::ReadOnly))
        return bytes;
    for (const QByteArray &line : status.readAll().split('\n')) {
        qsizetype index = 0;
        for (const QByteArray &name : names) {
            if (line.startsWith(name) && line.size() > name.size() && line[name.size()] == ':')
                bytes[index] += line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
            ++index;
        }
    }
    return bytes;
}

qint64 sumOfFields(qint64 id, const char *file, std::initializer_list<QByteArray> names)
{
    const QList<qint64> fields = fieldsOf(id, file, names);
    return std::accumulate(fields.cbegin(), fields.cend(), qint64(0));
}

// Shared memory is a file of the kernel's own (memfd) or one of /dev/shm.
bool isSharedMemory(const char *target)
{
    return std::strncmp(target, "/memfd:", 7) == 0 || std::strncmp(target, "/dev/shm/", 9) == 0;
}

// What the shared memory files open in process `id` hold, each once however
// often it is open, in bytes.
qint64 sharedMemoryOfOpenFiles(qint64 id)
{
    const QByteArray folder = "/proc/" + QByteArray::number(id) + "/fd";
    DIR *files = opendir(folder.constData());
    if (!files)
        return 0;
    const int at = dirfd(files);
    QSet<quint64> seen;
    qint64 bytes = 0;
    while (const dirent *entry = readdir(files)) {
        if (entry->d_name[0] == '.')
            continue;
        char target[64];
        const ssize_t length = readlinkat(at, entry->d_name, target, sizeof target - 1);
        if (length <= 0)
            continue;
        target[length] = '\0';
        struct stat file;
        if (!isSharedMemory(target) || fstatat(at, entry->d_name, &file, 0) != 0)
            continue;
        if (!seen.contains(quint64(file.st_ino))) {
            seen.insert(quint64(file.st_ino));
            // What is given to it, not its size: a region made large but
            // never written to costs nothing.
            bytes += qint64(file.st_blocks) * 512;
        }
    }
    closedir(files);
    return bytes;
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
    case Memory::Held: {
        // The resident part of the shared memory is counted once: files
        // open and mapped are mostly both.
        const QList<qint64> resident = fieldsOf(id, "status", {"VmRSS", "RssShmem"});
        return resident[0] + std::max<qint64>(0, sharedMemoryOfOpenFiles(id) - resident[1]);
    }
    }
    return 0;
}

qint64 machineMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * qint64(pageSize) : 0;
}

bool limitMemoryOf(qint64 id, qint64 bytes)
{
    if (id <= 0 || bytes <= 0)
        return false;
    // The data limit counts the private memory a process may write, touched
    // or not; mapped files and reserved address space stay free, which the
    // engine reserves by the terabyte.
    rlimit old{};
    if (prlimit(pid_t(id), RLIMIT_DATA, nullptr, &old) != 0)
        return false;
    const rlim_t wanted = rlim_t(bytes);
    const rlimit limit{std::min(wanted, old.rlim_cur), std::min(wanted, old.rlim_max)};
    return prlimit(pid_t(id), RLIMIT_DATA, &limit, nullptr) == 0;
}

} // namespace platform
