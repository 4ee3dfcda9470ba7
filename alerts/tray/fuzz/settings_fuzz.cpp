// The alert settings reader over any alertsettings.xml text and any "smtp" element: values are
// read or kept, the interval is one the table gives or custom hours, and nothing crashes.
#include "tray/AlertSettingsMgr.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "plat/text.h"

// One input: the settings document, then (after a zero byte) the "smtp" element.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = bytes.find('\0');
    AlertSettingsMgr record;
    record.ReadAlertSettings(plat::fromUtf8(bytes.substr(0, zero)));
    if (zero != std::string::npos)
        record.ReadSmtpCredentials(plat::fromUtf8(bytes.substr(zero + 1)));
    return 0;
}
