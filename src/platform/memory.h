#pragma once

#include <QtGlobal>

namespace platform {

// What of a process's memory is counted.
enum class Memory {
    // In the machine's memory now.
    Resident,
    // The part of Resident that no file backs: the heaps and stacks.
    ResidentAnonymous,
    // The most Resident has been since the process started.
    PeakResident,
    // Its own share of anonymous and shared memory, pages shared with other
    // processes split among them; slower to read than the others.
    Proportional,
    // Resident, and besides the shared memory its open files hold that it
    // has not touched (memfd, /dev/shm): what the machine cannot have back
    // while the process lives. Reads its open files, some tens of µs.
    Held,
};

// `kind` of the memory of process `id`, in bytes; 0 if it cannot be read.
qint64 memoryOf(qint64 id, Memory kind);

// The machine's memory, in bytes; 0 if it cannot be told.
qint64 machineMemory();

// Process `id` may commit no more than `bytes` of memory of its own: past
// that, what it asks for fails. False if it could not be set.
bool limitMemoryOf(qint64 id, qint64 bytes);

} // namespace platform
