#pragma once

#include "platform/processes.h"

#include <QList>

// A process and all its descendants: the program and its web engine
// processes, as the program's own platform layer lists them.
using platform::processTree;

// Those of `ids` that still run.
inline QList<qint64> runningOf(const QList<qint64> &ids)
{
    QList<qint64> running;
    for (const qint64 id : ids) {
        if (platform::isRunning(id))
            running << id;
    }
    return running;
}
