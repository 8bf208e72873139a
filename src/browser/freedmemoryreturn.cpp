#include "browser/freedmemoryreturn.h"

#include "platform/freedmemory.h"

namespace browser {

FreedMemoryReturn::FreedMemoryReturn(QObject *parent) : QObject(parent)
{
    soon_.setSingleShot(true);
    soon_.setInterval(delayMs);
    connect(&soon_, &QTimer::timeout, this, &platform::returnFreedMemory);
    later_.setSingleShot(true);
    later_.setInterval(storageDelayMs);
    connect(&later_, &QTimer::timeout, this, &platform::returnFreedMemory);
}

void FreedMemoryReturn::watch(QObject *object)
{
    // Not restarted by each end: fetches in quick succession still return
    // what they freed while they go on.
    connect(object, &QObject::destroyed, this, [this] {
        for (QTimer *timer : {&soon_, &later_}) {
            if (!timer->isActive())
                timer->start();
        }
    });
}

} // namespace browser
