#pragma once

#include <QDir>
#include <QFile>
#include <QHash>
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
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A process and all its descendants: the program and its web engine processes.
inline QList<qint64> processTree(qint64 root)
{
    QHash<qint64, QList<qint64>> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The name in parentheses may hold spaces; the fields after it do not.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        children[fields.value(1).toLongLong()].append(pid);
    }
    QList<qint64> tree{root};
    for (qsizetype i = 0; i < tree.size(); ++i)
        tree += children.value(tree[i]);
    return tree;
}

// Sums "Name:  N kB" fields of /proc/<pid>/<file> over the tree, in KiB.
inline qint64 treeKiB(qint64 root, const char *file, std::initializer_list<QByteArray> fields)
{
    qint64 total = 0;
    for (const qint64 pid : processTree(root)) {
        QFile status(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            for (const QByteArray &field : fields) {
                if (line.startsWith(field + ':'))
                    total += line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
            }
        }
    }
    return total;
}
