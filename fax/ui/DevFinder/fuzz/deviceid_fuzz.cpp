// A found device's id as the browser reads it: the fax flag exactly when "MODE" has "FAX", the
// model one of the id's values or the one before.
#include "DeviceEntry.h"

#include <faxcommon/DeviceIdText.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    DeviceEntry entry{L"10.0.0.1", "before", {}, {}, true};
    ReadDeviceId(entry, text);
    const auto items = SplitDeviceId(text);
    const auto mode = items.find("MODE");
    const bool fax = mode != items.end() && mode->second.find("FAX") != std::string::npos;
    if (entry.faxCapable != fax || entry.deviceId != text)
        __builtin_trap();
    const auto model = items.count("MODEL") ? items.find("MODEL") : items.find("MDL");
    if (entry.model != (model == items.end() ? std::string("before") : model->second))
        __builtin_trap();
    return 0;
}
