#include "platform/freedmemory.h"

// Any header of the C library says which it is.
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform {

void returnFreedMemory()
{
#ifdef __GLIBC__
    // glibc's allocator keeps what was freed among live blocks until asked.
    malloc_trim(0);
#endif
}

} // namespace platform
