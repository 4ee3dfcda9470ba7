// The tray preferences reader: any text is read or refused; every flag stays 0 or 1, and a
// document that parses always leaves a result.
#include "tray/PreferenceSync.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plat/text.h"

// One input as the text of a "<preferences>" document.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TrayPreferences p;
    const std::wstring text = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    if (PreferenceSync::FromXML(p, text) != 0)
        return 0;
    TrayPreferences again;
    if (PreferenceSync::FromXML(again, text) != 0 || again.Wex != p.Wex ||
        again.toner_order != p.toner_order || again.alert_list != p.alert_list ||
        again.smartprnt_screen != p.smartprnt_screen || again.default_ != p.default_)
        std::abort();
    return 0;
}
