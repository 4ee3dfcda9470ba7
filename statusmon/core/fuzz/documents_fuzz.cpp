// The files the status engine reads: the first byte picks the reader. 0: a status-monitor document
// and, after the first zero byte, the help map; 1: a bracketed hexadecimal status code; 2: a
// translation file, its first two bytes the language code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "plat/text.h"
#include "qvrtest/fuzzhome.h"
#include "statusmon/CParser.h"
#include "statusmon/CStrTableList.h"
#include "statusmon/ModuleFiles.h"
#include "statusmon/smxmlparser.h"

namespace {

// A folder of this run for the files, with the help map's program name set.
const std::filesystem::path& folder()
{
    static const std::filesystem::path dir = [] {
        const std::filesystem::path d = qvrtest::fuzzFolder("smdocs");
        SetModuleFilesForTests(plat::fromUtf8(d.string()), L"Brisel");
        return d;
    }();
    return dir;
}

// Writes the bytes to a file of the folder.
std::wstring file(const char* name, const std::string& bytes)
{
    const std::filesystem::path path = folder() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return plat::fromUtf8(path.string());
}

} // namespace

// One input through the reader it picks.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        const std::size_t zero = rest.find('\0');
        file("Brisel.xml", zero == std::string::npos ? std::string("<Help/>") : rest.substr(zero + 1));
        CParser parser;
        parser.SetXmlFilePath(file("sm.xml", rest.substr(0, zero)));
        parser.SetHelpKeyFlag(rest.size() % 2);
        parser.ReadXMLFile(0, 0);
        parser.FindStatusCode(0x00000000u, 0x00000500u);
        for (const StatusEntry& e : parser.StatusList())
            parser.GetHelpPage(e.key, 0);
        std::wstring code = L"custom";
        parser.GetPaperSize(code, 0, nullptr, nullptr);
        break;
    }
    case 1: {
        std::uint8_t bytes[8] = {};
        ParseHexBytes(plat::fromUtf8(rest), bytes);
        break;
    }
    default: {
        const std::wstring language = plat::fromUtf8(rest.substr(0, 2));
        CStrTableList table;
        table.Initialize(file("table.trs", rest.size() > 2 ? rest.substr(2) : std::string()), language);
        std::wstring value;
        table.GetString(L"Paper Jam", value);
        break;
    }
    }
    return 0;
}
