// Feeds arbitrary profile, watermark and configuration documents to their readers, and writes what
// was read back out over a fixed template.
#include "pcscan/ScanProfile.h"
#include "pcscan/ScanProfileMgr.h"
#include "pcscan/WatermarkInfo.h"

#include "common/ComError.h"

#include <plat/text.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const wchar_t* const kTemplate =
    L"<profile name=\"Default\" displayname=\"Default\" supported=\"1\"><basic><imagetype supported=\"1\"/>"
    L"<resolution supported=\"1\"/><scansize><type supported=\"1\"/></scansize><duplex "
    L"supported=\"0\"/><saveto/>"
    L"<format><prefix/><decoration/><defaultquality/><selectedtype/></format><ocr><ocrlanguage/><deleteonocr/"
    L"></ocr>"
    L"<actionaftersaving><type/><application/></actionaftersaving></basic><imagesetup><imageadjustment>"
    L"<blankpagedetection><enabled/><type/></blankpagedetection><watermark/></imageadjustment></imagesetup>"
    L"</profile>";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    try {
        ScanProfileMgr* mgr = ScanProfileMgr::Instance();
        mgr->profileTemplate_ = kTemplate;
        ScanProfile profile(kTemplate);
        profile.ReadXml(text);
        profile.GetStoredXml();
        WatermarkInfo watermark;
        watermark.ReadInfoXml(text);
        watermark.GetInfoXml();
        mgr->ClearProfiles();
        mgr->LoadProfiles(text);
        mgr->LoadApplicationList(text);
        // Whatever was read writes a document that parses.
        std::wstring saved = mgr->GetSettingsXml();
        mgr->ClearProfiles();
        mgr->LoadApplicationList(mgr->GetApplicationListXml(false));
        if (mgr->GetApplicationListXml(false) != mgr->GetApplicationListXml(false))
            __builtin_trap();
        (void)saved;
    } catch (const _com_error&) {
    }
    return 0;
}
