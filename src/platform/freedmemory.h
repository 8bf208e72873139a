#pragma once

namespace platform {

// Gives the memory the program's heaps hold freed back to the system, as far
// as the system's allocator can; what lives on stays. Under a millisecond
// for the program's heaps.
void returnFreedMemory();

} // namespace platform
