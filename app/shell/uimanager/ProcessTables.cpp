#include "uimanager/ProcessTables.h"

#include <cstdint>

namespace QVR::Tables {

// A stable identifier from the name: FNV-1a over its characters, folded into 0xC000 to 0xFFFF.
UINT RegisterWindowMessageW(const wchar_t* name)
{
    if (name == nullptr || *name == 0)
        return 0;
    std::uint32_t h = 2166136261u;
    for (const wchar_t* p = name; *p != 0; ++p) {
        h ^= static_cast<std::uint32_t>(*p);
        h *= 16777619u;
    }
    return 0xC000u + (h % 0x4000u);
}

} // namespace QVR::Tables
