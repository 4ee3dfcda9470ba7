// Feeds arbitrary settings text to the switch reader of this program's own settings file.
#include "imagemill/IniSwitch.h"

#include "plat/folders.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

namespace {
void here() {}
} // namespace

// Writes the input as the settings file beside this program and reads a few switches from it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path file =
        std::filesystem::path(plat::modulePath(reinterpret_cast<const void*>(&here)))
            .replace_extension(".ini");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const void* module = reinterpret_cast<const void*>(&here);
    for (const wchar_t* key : {L"Lua", L"Calls", L"Progress"})
        (void)imagemill::GetIniSwitch(L"Trace", key, -1, module);
    (void)imagemill::profileInt(std::wstring(data, data + size));
    return 0;
}
