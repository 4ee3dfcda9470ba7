// Feeds arbitrary text to the history section of the page document: its time stamps formatted,
// its addresses padded and its entries passed on, as the page builder does with a history
// document.
#include <cstddef>
#include <cstdint>

#include "AlertHistoryView.h"
#include "AlertXml.h"
#include "plat/text.h"
#include "qvrtest/fuzzhome.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The user's and the machine's folders in a folder of the fuzzer's own.
    qvrtest::fuzzHome("qvr_alertsettings_history_fuzz", {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "QVR_MACHINE_DATA_DIR", "QVR_MACHINE_CONFIG_DIR"});
    return 0;
}

// One input as one device's history.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static AlertSettingsRecord record;
    std::wstring text = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    FormatHistoryTimestamps(record, text);
    MsXmlWrapper doc(text, false);
    if (!doc.IsLoaded())
        return 0;
    AddFormattedIp(doc);
    LocalizeHistoryEntries(record, AlertXml::Select(doc, L"/ALERTHISTORY"));
    return 0;
}
