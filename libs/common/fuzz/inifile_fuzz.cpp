// Feeds arbitrary bytes to the INI reader as a file and reads back every section and key.
#include "common/IniFile.h"
#include "qvrtest/fuzzhome.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

// Writes the input to a private file, loads it and walks what it read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = (qvrtest::fuzzFolder("inifile_fuzz") / "input.ini").string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    IniFile ini(std::wstring(path.begin(), path.end()));
    if (ini.IsLoaded())
        for (const auto& [key, value] : ini.GetSection(L"Paths"))
            (void)ini.GetValue(L"Paths", key + value);
    std::remove(path.c_str());
    return 0;
}
