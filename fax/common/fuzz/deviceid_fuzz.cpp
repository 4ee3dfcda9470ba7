// The device id text's split, on any bytes a device may answer.
#include "faxcommon/DeviceIdText.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& [key, value] : SplitDeviceId(text)) {
        if (key.empty() || key.front() == ' ' || key.back() == ' ')
            __builtin_trap();
        (void)value;
    }
    DeviceIdModel(text);
    return 0;
}
