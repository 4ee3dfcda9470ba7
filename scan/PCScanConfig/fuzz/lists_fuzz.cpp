// Feeds arbitrary files to the task-data and credential list readers, the saved device list's
// look-up, the PC-fax settings reader and the registration reply readers; what is read of a task file writes
// back and reads again the same.
#include "FaxSettingsDocument.h"
#include "RegistrationRequests.h"
#include "ScanProfileMgr.h"
#include "ScanToPCMonitor.h"

#include "Config/IConfigMgr.h"
#include "common/ComError.h"

#include <plat/text.h>
#include "qvrtest/fuzzhome.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// A private data folder for this process.
void useOwnHome()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::string home = qvrtest::fuzzFolder("pcscanconfig_lists_fuzz").string();
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
}

void writeFile(const std::wstring& path, const std::string& bytes)
{
    std::filesystem::path p(plat::toUtf8(path));
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    useOwnHome();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        writeFile(ScanToPCMonitor::ScanTavPath(), bytes);
        TavTaskMap tasks;
        if (ScanToPCMonitor::LoadTavTaskStatus(tasks) && ScanToPCMonitor::SaveTavInfo(tasks)) {
            TavTaskMap again;
            if (!ScanToPCMonitor::LoadTavTaskStatus(again) || again != tasks)
                __builtin_trap();
        }
        writeFile(ScanToPCMonitor::ScanActivationPath(), bytes);
        ActivationList list;
        ScanToPCMonitor::LoadNWScanActivationData(list);
        ActivationEntry entry;
        if (!list.empty())
            ScanToPCMonitor::TakeActivationEntry(list.front()->deviceKey, list, entry);
        ScanToPCMonitor::ClearActivationList(list);
        static PCScanConfig::ScanProfileMgr mgr;
        mgr.GetNetUserInfo(L"10.0.0.1");
        std::wstring value = plat::fromUtf8(bytes);
        IConfigMgr::ISetConfigData(1, L"UI", L"devicelist", value);
        mgr.SelectListedDevice(L"10.0.0.1");
        mgr.SelectListedDevice(L"USB001");
        writeFile(RaDorConfig().FilePath(), bytes);
        const RaDorConfig fax = PCScanConfig::LoadFaxSettings(L"10.0.0.1");
        PCScanConfig::GetFaxSettingsXml(fax);
        tagQVR_FAX_PROFILE profile{};
        PCScanConfig::FillFaxProfile(fax, profile);
        std::wstring instance, result, user;
        PCScanConfig::ReadScanRegistrationReply(value, instance, result);
        PCScanConfig::ReadFaxRegistrationReply(value, instance);
        PCScanConfig::ReadFaxOptionReply(value);
        PCScanConfig::ReadCurrentUserReply(value, user);
    } catch (const _com_error&) {
    }
    return 0;
}
