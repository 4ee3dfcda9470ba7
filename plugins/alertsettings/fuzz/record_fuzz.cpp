// Feeds arbitrary text to the alert settings reader, as a settings document and as the trailing
// credentials block, then builds the credentials block again.
#include <cstddef>
#include <cstdint>

#include "AlertSettingsRecord.h"
#include "FuzzHome.h"
#include "plat/text.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzhome::Make("qvr_alertsettings_record_fuzz");
    return 0;
}

// One input both ways.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static AlertSettingsRecord record;
    const std::wstring text = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    record.ReadFromXml(text);
    record.ReadSmtpCredentials(text);
    record.BuildSmtpBlock();
    return 0;
}
