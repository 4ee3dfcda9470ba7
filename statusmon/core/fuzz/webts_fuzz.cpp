// Any answer of the troubleshooting server: the table is read or refused, and looked up.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "plat/text.h"
#include "qvrtest/fuzzhome.h"
#include "statusmon/CWebTSXMLParser.h"

// One input as the answer file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string file = (qvrtest::fuzzFolder("briselcore_webts_fuzz") / "answer.xml").string();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CWebTSXMLParser parser;
    if (parser.LoadTSInfo(plat::fromUtf8(file)))
        parser.FindURL(L"Jam", L"GmJam");
    return 0;
}
