#pragma once

#include <QString>

#include <memory>

namespace platform {

// A lock on a file, held until this goes or its process ends, however it
// ends: killed or crashed, the system lets go of it. Another process, or
// another lock on the same file in this one, cannot take it meanwhile; what
// tells a folder in use from one left behind.
class HeldLock final
{
public:
    // The lock on `path`, the file made if missing, or null when someone
    // else holds it or the file cannot be opened.
    static std::unique_ptr<HeldLock> tryHold(const QString &path);

    ~HeldLock();
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

private:
    explicit HeldLock(qintptr handle) : handle_(handle) {}

    // The system's handle of the open file.
    qintptr handle_;
};

} // namespace platform
