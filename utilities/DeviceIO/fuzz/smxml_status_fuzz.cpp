// The status-monitor document reader over any document: its first 8 bytes are the device status,
// the rest the document, matched in both forms.
#include "DeviceIO/ByteHelper.h"
#include "DeviceIO/SMXMLHelper.h"

#include "common/FileUtil.h"
#include "plat/text.h"
#include "qvrtest/fuzzhome.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The data folder is the fuzzer's folder; the document's path.
const std::filesystem::path& documentFile()
{
    static const std::filesystem::path file = [] {
        setenv("XDG_DATA_HOME", qvrtest::fuzzFolder("qvr-smxml-fuzz").c_str(), 1);
        const std::filesystem::path sm =
            std::filesystem::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "SM";
        std::filesystem::create_directories(sm);
        return sm / "Fuzzed.xml";
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    {
        std::ofstream(documentFile(), std::ios::binary | std::ios::trunc)
            << std::string(reinterpret_cast<const char*>(data) + 8, size - 8);
    }
    DEV_INFO info;
    info.modelName = L"Fuzzed";
    std::size_t chars = 0;
    for (SMXMLHelper::Form form : {SMXMLHelper::Form::helpGuide, SMXMLHelper::Form::deviceIO}) {
        SMXMLHelper helper(form);
        helper.Initialize(info);
        std::wstring text;
        int kind = 0;
        helper.GetStatusNode(data, text, &kind);
        chars += text.size();
    }
    std::uint64_t value = 0;
    ByteHelper::ConvertToByte(plat::fromUtf8(std::string(reinterpret_cast<const char*>(data) + 8, size - 8)),
                              value);
    return chars == SIZE_MAX ? 1 : 0;
}
