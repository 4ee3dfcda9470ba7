// The configuration server's build of the scan profile manager: one per process while a
// configuration object lives, the selected device's capabilities and profiles, the option lists and
// OCR flag of the configuration, and the lock a whole select-and-read call holds.
#pragma once

#include <mutex>
#include <string>

namespace PCScanConfig {

class ScanProfileMgr {
public:
    // The instance, created and initialised on the first call.
    static ScanProfileMgr* Instance();
    // Destroys the instance; the next Instance creates a fresh one.
    static void DestroyInstance();
    // Whether an instance exists.
    static bool Exists();
    // A configuration object begins or ends its use of the instance; the last one destroys it.
    static void AddUse();
    static void ReleaseUse();
    // The re-entrant lock a configuration call holds from selecting a device to its last read.
    static std::recursive_mutex& CallLock();

    ScanProfileMgr();
    ~ScanProfileMgr();
    ScanProfileMgr(const ScanProfileMgr&) = delete;
    ScanProfileMgr& operator=(const ScanProfileMgr&) = delete;

    // Reads the configuration folder and the profile template from the configuration.
    void Initialize();

    const std::wstring& ConfigFilePath() const { return configFilePath_; }
    const std::wstring& ProfileTemplate() const { return profileTemplate_; }

private:
    std::wstring configFilePath_;
    std::wstring profileTemplate_;
};

} // namespace PCScanConfig
