// Feeds arbitrary bytes to the hand-over record reader; a record it accepts must read back the same.
#include "QVRCommandLineInfo.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

// One input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto info = QVRCommandLineInfo::Deserialize(std::string_view(reinterpret_cast<const char*>(data), size));
    if (info && QVRCommandLineInfo::Deserialize(info->Serialize()) != info)
        std::abort();
    return 0;
}
