// The library's path and its trace switches.
#include "LibraryFiles.h"

#include "imagemill/IniSwitch.h"
#include "plat/folders.h"

namespace imagemill {

// This function's own address.
const void* ModuleAddress()
{
    return reinterpret_cast<const void*>(&ModuleAddress);
}

// The file holding this code.
std::filesystem::path LibraryPath()
{
    return plat::modulePath(ModuleAddress());
}

// A non-zero number is on.
bool TraceSwitch(const wchar_t* key)
{
    return GetIniSwitch(L"Trace", key, 0, ModuleAddress()) != 0;
}

} // namespace imagemill
