#include "platform/heldlock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

std::unique_ptr<HeldLock> HeldLock::tryHold(const QString &path)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (file < 0)
        return nullptr;
    // A lock of the open file itself, not of the process: a second open of
    // the same file in this process is refused as another process would be,
    // and nothing the program starts inherits it.
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        ::close(file);
        return nullptr;
    }
    return std::unique_ptr<HeldLock>(new HeldLock(file));
}

HeldLock::~HeldLock()
{
    ::close(int(handle_));
}

} // namespace platform
