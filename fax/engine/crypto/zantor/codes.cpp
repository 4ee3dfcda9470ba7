// The library's allocation helpers.
#include "zantor/codes.h"

#include <cstdlib>
#include <cstring>

namespace zantor {

// Zero-filled allocation; null when it fails.
void* ZTMalloc(std::size_t size)
{
    return std::calloc(1, size ? size : 1);
}

// Frees what ZTMalloc gave; null is ignored.
void ZTFree(void* p)
{
    std::free(p);
}

// Overwrites memory so that the compiler keeps the stores.
void ZTWipe(void* p, std::size_t size)
{
    if (!p)
        return;
    volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
    while (size--)
        *b++ = 0;
}

} // namespace zantor
