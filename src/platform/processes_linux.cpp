/*
 * Answers questions about processes from /proc, read afresh on each call with nothing cached, and
 * sends them signals. A process can end between the listing and the reading of its files, so the
 * walks over all ids skip those whose stat no longer reads.
 */
#include "platform/processes.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <csignal>

namespace platform {

namespace {

QByteArray readProcFile(qint64 id, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(id).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "id (name) state parent ...": the name may hold spaces and parentheses,
// the fields after its last parenthesis do not.
std::optional<Process> readStat(qint64 id)
{
    const QByteArray line = readProcFile(id, "stat");
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    // Skips the parenthesis and the space after it: "7 (a b) S 1" leaves "S 1", so field 0 is the
    // state and field 1 the parent.
    const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
    Process found;
    found.id = id;
    found.ended = fields.value(0) == "Z" || fields.value(0) == "X";
    found.parent = fields.value(1).toLongLong();
    return found;
}

QList<qint64> processIds()
{
    QList<qint64> ids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isId = false;
        const qint64 id = entry.toLongLong(&isId);
        if (isId)
            ids.append(id);
    }
    return ids;
}

bool sendSignal(qint64 id, int signal)
{
    // To kill(), 0 and negative ids mean whole groups of processes, so they are refused here.
    return id > 0 && ::kill(pid_t(id), signal) == 0;
}

} // namespace

std::optional<Process> process(qint64 id)
{
    std::optional<Process> found = readStat(id);
    if (!found)
        return std::nullopt;
    found->arguments = readProcFile(id, "cmdline").split('\0');
    // Each argument ends in a null byte, so the split leaves one empty piece at the end. Only that
    // one goes: an argument that is itself empty stays.
    if (!found->arguments.isEmpty() && found->arguments.last().isEmpty())
        found->arguments.removeLast();
    // "NSpid: <outermost> ... <innermost>", one id per process namespace.
    for (const QByteArray &line : readProcFile(id, "status").split('\n')) {
        if (line.startsWith("NSpid:"))
            found->firstOfNamespace = line.simplified().split(' ').last() == "1";
    }
    return found;
}

QList<Process> processes()
{
    QList<Process> all;
    for (const qint64 id : processIds()) {
        if (std::optional<Process> found = process(id))
            all.append(*found);
    }
    return all;
}

bool isRunning(qint64 id)
{
    const std::optional<Process> found = readStat(id);
    return found && !found->ended;
}

QList<qint64> processTree(qint64 root)
{
    QHash<qint64, QList<qint64>> children;
    for (const qint64 id : processIds()) {
        if (const std::optional<Process> found = readStat(id))
            children[found->parent].append(id);
    }
    QList<qint64> tree{root};
    // The list grows while it is walked, hence the index and the size read anew. With 11 and 12
    // under root 10, and 13 under 11, it becomes 10, 11, 12, 13.
    for (qsizetype i = 0; i < tree.size(); ++i)
        tree += children.value(tree[i]);
    return tree;
}

QStringList mappedFiles(qint64 id)
{
    QStringList files;
    // "start-end perms offset dev inode   /path", the path last.
    for (const QByteArray &line : readProcFile(id, "maps").split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0)
            files.append(QFile::decodeName(line.mid(path)));
    }
    // A library is usually mapped in several pieces, each with its own line.
    files.removeDuplicates();
    return files;
}

bool askToEnd(qint64 id)
{
    return sendSignal(id, SIGTERM);
}

bool endAtOnce(qint64 id)
{
    return sendSignal(id, SIGKILL);
}

} // namespace platform
