// Feeds arbitrary text to the preferences reader, as a page's save or as the file, and serializes
// what it made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "PreferencesFile.h"
#include "plat/text.h"
#include "qvrtest/fuzzhome.h"

// The user's folders point into a fresh temporary folder, so no real file is touched.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvrtest::fuzzHome("qvr_preferences_fuzz", {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"});
    return 0;
}

// One input: first as page text, then as the file's content.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    PreferenceRecord record;
    PreferencesFile::Parse(record, plat::fromUtf8(bytes));
    PreferencesFile::Serialize(record);
    const std::filesystem::path file = PreferencesFile::Path();
    if (!file.empty()) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        PreferenceRecord loaded;
        PreferencesFile::Load(loaded);
        PreferencesFile::Serialize(loaded);
    }
    return 0;
}
