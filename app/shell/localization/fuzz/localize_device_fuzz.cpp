// Fuzzes device-document localization: the input is a device document, a zero byte, and the bytes
// that then stand in every cache file. The document is localized once with no cache file (which
// writes one), then again over the fuzzed cache files; a document that parses must come out as one.
#include "qvrtest/home.h"
#include "tests/MarkTranslator.h"

#include <plat/text.h>
#include <plat/xml.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// The folder of the cache files.
fs::path cachedFiles()
{
    return fs::path(plat::toUtf8(FileUtil::GetCommonAllUsersFolder())) / "CachedFiles";
}

// A manager for locale "fr" in a home of its own.
Localize& manager()
{
    static qvrtest::TempHome home;
    static std::unique_ptr<Localize> loc = MarkTranslator::FrenchManager();
    return *loc;
}

// Whether wide text parses as XML.
bool parses(const std::wstring& xml)
{
    return static_cast<bool>(plat::xml::parseMemory(plat::toUtf8(xml), {.ignoreDeclaredEncoding = true}));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t cut = input.find('\0');
    std::wstring document = plat::fromUtf8(input.substr(0, cut));
    std::string cache = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    Localize& loc = manager();
    std::error_code ec;
    fs::remove_all(cachedFiles(), ec);
    const std::vector<std::wstring> attributes{L"STRING", L"UNIT", L"BUTTONLABEL"};
    std::wstring first = loc.LocalizeDeviceXml(document, attributes, L"QVRInfo");
    for (const auto& e : fs::directory_iterator(cachedFiles(), ec))
        std::ofstream(e.path(), std::ios::binary | std::ios::trunc) << cache;
    std::wstring second = loc.LocalizeDeviceXml(document, attributes);
    if (parses(document) && (!parses(first) || !parses(second)))
        __builtin_trap(); // a document that parses is answered with one
    return 0;
}
