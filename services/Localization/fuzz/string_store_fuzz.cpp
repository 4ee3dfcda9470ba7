// The three string-store readers over any bytes: the status-monitor lines, the panel INI file and
// the application XML store, each as a file in a folder of the fuzzer's own.
#include "AppLocModule.h"
#include "SMStringFile.h"

#include "common/IniFile.h"
#include "plat/text.h"
#include "qvrtest/fuzzhome.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A file in the fuzzer's folder.
const std::filesystem::path& storeFile()
{
    static const std::filesystem::path file = qvrtest::fuzzFolder("qvr-store-fuzz") / "store";
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::size_t chars = 0;
    for (const auto& [key, value] : SMStringFile::Parse(bytes))
        chars += key.size() + value.size();
    {
        std::ofstream(storeFile(), std::ios::binary | std::ios::trunc) << bytes;
    }
    const std::wstring path = plat::fromUtf8(storeFile().string());
    IniFile panel(path);
    for (const auto& [key, value] : panel.GetSection(L"STRING"))
        chars += key.size() + value.size();
    chars += panel.GetValueNoCase(L"string", L"Cancel").size();
    AppLocModule::ReadStore(path, true, [&](const std::wstring& en, const std::wstring& local) {
        chars += en.size() + local.size();
        return true;
    });
    return chars == SIZE_MAX ? 1 : 0;
}
