// Feeds arbitrary capability documents to the capability reader and its option-list fragments.
#include "pcscan/ScanDeviceCaps.h"

#include "common/ComError.h"
#include "qvrtest/fuzzhome.h"

#include <plat/text.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string file = (qvrtest::fuzzFolder("caps_parse_fuzz") / "input.xml").string();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ScanDeviceCaps caps;
    caps.capsFilePath_ = plat::fromUtf8(file);
    try {
        caps.Parse();
        caps.GetScanSizesXml();
        caps.GetImageFormatTypesXml();
        caps.GetImageTypesXml();
        caps.GetResolutionsXml();
        for (int code = CAPS_QUALITY; code <= CAPS_ORIENTATION; ++code)
            caps.GetEnumOptionsXml(code);
        if (caps.GetCustomSizeLimits().size() != 0 && caps.GetCustomSizeLimits().size() != 2)
            __builtin_trap();
        if (caps.scanSizeIds_.size() != caps.scanSizeNames_.size() ||
            caps.scanSizeIds_.size() != caps.scanSizeItemsXml_.size())
            __builtin_trap();
    } catch (const _com_error&) {
    }
    std::remove(file.c_str());
    return 0;
}
