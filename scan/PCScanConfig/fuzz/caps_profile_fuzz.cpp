// Feeds arbitrary documents to the server's capability reader, its profile reader and scan-program
// form, and its watermark reader.
#include "ScanProfile.h"
#include "ScanProfileMgr.h"
#include "WatermarkInfo.h"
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
    static const std::string file = (qvrtest::fuzzFolder("pcscanconfig_caps_fuzz") / "input.xml").string();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    static PCScanConfig::ScanProfileMgr mgr;
    const std::wstring text = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    try {
        ScanDeviceCaps& caps = mgr.Caps();
        caps.Clear(false);
        caps.capsFilePath_ = plat::fromUtf8(file);
        caps.Parse();
        mgr.SetProfileTemplate(text);
        PCScanConfig::ScanProfile profile(text, mgr);
        profile.ReadXml(text);
        profile.GetScanXml();
        profile.IsUsableOnDevice();
        ::WatermarkInfo watermark;
        watermark.ReadInfoXml(text, true);
        PCScanConfig::GetScanInfoXml(watermark, mgr);
    } catch (const _com_error&) {
    }
    std::remove(file.c_str());
    return 0;
}
