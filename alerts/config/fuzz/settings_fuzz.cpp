// The reader of setting.xml: any bytes are read or refused, and what is read is written as a
// document that reads back to the same record.
#include "AlertSettingStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "plat/text.h"

// One input as the bytes of setting.xml.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    _QVR_ALERT_SETTING s;
    if (!AlertSettingStore::ParseSettings(std::string_view(reinterpret_cast<const char*>(data), size), s))
        return 0;
    _QVR_ALERT_SETTING again;
    if (!AlertSettingStore::ParseSettings(plat::toUtf8(AlertSettingStore::SettingsText(s)), again))
        std::abort();
    if (std::memcmp(&s, &again, sizeof s) != 0)
        std::abort();
    return 0;
}
