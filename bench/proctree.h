#pragma once

#include "platform/memory.h"
#include "tests/support/processtree.h"

#include <QList>

#include <time.h>

#include <algorithm>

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

// The memory of `kind` of the tree's processes, summed, in KiB.
inline qint64 treeMemoryKiB(qint64 root, platform::Memory kind)
{
    qint64 total = 0;
    for (const qint64 pid : processTree(root))
        total += platform::memoryOf(pid, kind);
    return total / 1024;
}
