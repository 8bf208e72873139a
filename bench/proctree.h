/*
 * Gives the benches one clock whose readings can be subtracted across processes, a median for
 * noisy series, and memory totals read from /proc over a process tree.
 */
#pragma once

#include "tests/support/processtree.h"

#include <QFile>
#include <QList>

#include <time.h>

#include <algorithm>
#include <initializer_list>

// Monotonic time in microseconds, the same clock in every process.
inline qint64 monotonicMicros()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

inline double median(QList<double> values)
{
    // Sorts its own copy, so the caller's series keeps its order by round. An empty series gives
    // 0; 1, 3, 8, 10 gives 5.5.
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Sums "Name:  N kB" fields of /proc/<pid>/<file> over the tree, in KiB.
inline qint64 treeKiB(qint64 root, const char *file, std::initializer_list<QByteArray> fields)
{
    qint64 total = 0;
    for (const qint64 pid : processTree(root)) {
        QFile status(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
        // A process may end between the listing and this open; it then adds nothing.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            for (const QByteArray &field : fields) {
                // The colon keeps a field from matching longer names that begin with it. "VmHWM:
                // 2048 kB" adds 2048.
                if (line.startsWith(field + ':'))
                    total += line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
            }
        }
    }
    return total;
}
