// The status-monitor document reader over any document: the first 8 bytes are the status, the rest
// the document.
#include "alertcore/SMXMLHelper.h"

#include "qvrtest/fuzzhome.h"

#include <fstream>
#include <string>

namespace {

std::string g_file;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_file = (qvrtest::fuzzFolder("alertcore_sm_xml_fuzz") / "status.xml").string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& file = g_file;
    if (size < 8)
        return 0;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 8), static_cast<std::streamsize>(size - 8));
    Alert::SMXMLHelper helper;
    helper.SetDocument(std::wstring(file.begin(), file.end()));
    std::wstring text;
    int raw = 0;
    helper.GetStatusString(data, text);
    helper.GetStatusNode(data, text, &raw);
    return 0;
}
