#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// A process as the system lists it.
struct Process
{
    qint64 id = 0;
    qint64 parent = 0;
    // Ended, its status not yet collected by its parent: no longer running.
    bool ended = false;
    // Its command line, one argument each.
    QList<QByteArray> arguments;
    // The first process of a process namespace of its own (pid 1 there), as
    // the web engine's sandbox makes one; never elsewhere than on Linux.
    bool firstOfNamespace = false;
};

// Every process this one may see.
QList<Process> processes();

// The process `id`, if there is one.
std::optional<Process> process(qint64 id);

// Whether `id` still runs: it exists and has not ended.
bool isRunning(qint64 id);

// `root` and all its descendants: a program and its engine's processes.
QList<qint64> processTree(qint64 root);

// The files mapped into the process: its libraries and their drivers.
QStringList mappedFiles(qint64 id);

// Asks the process to end, as a logout does: it may end in order, or not at
// all. False if it could not be asked.
bool askToEnd(qint64 id);

// Ends the process at once; nothing it runs can stop that.
bool endAtOnce(qint64 id);

} // namespace platform
