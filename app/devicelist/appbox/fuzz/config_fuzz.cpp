// Fuzzes the application box's readers: the input is read as a built-in list and then as the user's
// arrangement, and the entries are placed. Requirement lists are renamed away first, so no check of
// the host or a device runs; the configuration store is never written.
#include "appbox/CommonFunctionConfig.h"

#include "plat/text.h"
#include "qvrtest/fuzzhome.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path g_dir;

} // namespace

// A folder of the process's own as its home.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_dir = qvrtest::fuzzFolder("appbox_config_fuzz");
    ::setenv("HOME", g_dir.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (g_dir / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (g_dir / "config").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; (at = text.find("reqmnt", at)) != std::string::npos;)
        text[at + 5] = 'x';
    const std::wstring xml = plat::fromUtf8(text);
    CommonFunctionConfig config;
    config.ParseCommonFunctions(xml);
    config.Load(xml);
    // Every entry sits in exactly one section.
    for (const auto& [key, info] : config.GetEntries())
        if (info->inAppBox == info->inAppList)
            std::abort();
    return 0;
}
