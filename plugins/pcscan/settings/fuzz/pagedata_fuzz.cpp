// Feeds arbitrary page data to the handlers that parse it: the watermark dialog's state document
// (temporary save, save, text add and delete, cancel) and the main page's rename request.
#include "PCScanSettingsLogic.h"
#include "PCScanWatermarkLogic.h"
#include "pcscan/ScanProfileMgr.h"

#include <plat/text.h>
#include "qvrtest/fuzzhome.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const wchar_t* const kTemplate =
    L"<profile name=\"P\" displayname=\"P\" supported=\"1\"><basic><imagetype "
    L"supported=\"1\"/><format><prefix/>"
    L"<selectedtype/></format></basic><imagesetup><imageadjustment><watermark><type/><info/></watermark>"
    L"</imageadjustment></imagesetup></profile>";

// A data folder of the fuzzer's own, so that the page files stay out of the user's home.
void privateHome()
{
    const std::string home = qvrtest::fuzzFolder("pcscan_pagedata_fuzz").string();
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool once = (privateHome(), true);
    (void)once;
    const std::wstring text = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    mgr->profileTemplate_ = kTemplate;
    mgr->ClearProfiles();
    for (const wchar_t* name : {L"Default", L"P"}) {
        auto p = std::make_unique<ScanProfile>(kTemplate);
        p->name = p->displayName = name;
        mgr->profiles_.push_back(std::move(p));
    }
    mgr->selectedProfileName_ = L"P";
    PCScanWatermarkLogic watermark;
    std::vector<wchar_t> page(PluginFrame::kPagePathChars, 0);
    watermark.initialize(L"pcscanwatermark", page.data());
    std::wstring answer;
    watermark.OnSaveTempData(text, answer);
    watermark.OnTextAddBtnClick(text, answer);
    watermark.OnTextDeleteBtnClick(text, answer);
    watermark.OnSaveBtnClick(text, answer);
    watermark.OnCancelBtnClick(L"", answer);
    PCScanSettingsLogic settings;
    settings.OnRenameBtnClick(text, answer);
    PCScanSettingsLogic::HasInvalidNameCharacter(text);
    ScanProfileMgr::DestroyInstance();
    return 0;
}
