// Feeds arbitrary text to the alert settings reader, as a settings document and as the trailing
// credentials block, then builds the credentials block again.
#include <cstddef>
#include <cstdint>

#include "AlertSettingsRecord.h"
#include "plat/text.h"
#include "qvrtest/fuzzhome.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The user's and the machine's folders in a folder of the fuzzer's own.
    qvrtest::fuzzHome("qvr_alertsettings_record_fuzz", {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "QVR_MACHINE_DATA_DIR", "QVR_MACHINE_CONFIG_DIR"});
    return 0;
}

// One input both ways.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static AlertSettingsRecord record;
    const std::wstring text = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    record.ReadFromXml(text);
    record.ReadSmtpCredentials(text);
    record.BuildSmtpBlock(L"qvrenc1:x");
    return 0;
}
