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

namespace {

std::string g_root;

// Removes the temporary folder at exit.
void removeRoot()
{
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
}

} // namespace

// The user's folders point into a fresh temporary folder, so no real file is touched.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string root =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qvr_preferences_fuzz.XXXXXX";
    if (::mkdtemp(root.data()) == nullptr)
        std::abort();
    g_root = root;
    std::atexit(removeRoot);
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        const std::string dir = root + "/" + name;
        std::filesystem::create_directories(dir);
        ::setenv(name, dir.c_str(), 1);
    }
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
