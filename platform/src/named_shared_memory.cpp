// SharedMemory: a named shared block handed to the caller as it is.
#include "plat/named.h"

#include "named_block.h"

namespace plat {

// Creates the object or opens the existing one of that name.
DWORD SharedMemory::create(std::wstring_view name, std::size_t size)
{
    close();
    if (size == 0)
        return ERROR_INVALID_PARAMETER;
    return openBlock(
        name, detail::OpenMode::createOrOpen, size, [](void*) {}, [](const void*) { return true; });
}

// Opens an existing object of that name.
DWORD SharedMemory::open(std::wstring_view name, std::size_t size)
{
    return openBlock(
        name, detail::OpenMode::openExisting, size, [](void*) {}, [](const void*) { return true; });
}

} // namespace plat
