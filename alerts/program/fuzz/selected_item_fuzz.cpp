// The alert list page's selected item over any text.
#include "alertcore/AlertListLogicClass.h"

#include "plat/text.h"

#include <string>

// One text as the page would pass it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    Alert::DEV_INFO device;
    if (Alert::AlertListLogicClass::ParseSelectedItem(text, device) && device.portName != device.ipAddress)
        __builtin_trap();
    return 0;
}
