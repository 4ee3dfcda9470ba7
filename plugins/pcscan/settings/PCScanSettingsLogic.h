// The logic of the scan-to-PC settings screens: the main page of the selected device's scan
// profiles, built once per device into the user's UIScripts folder and kept until an event makes it
// stale, and the save-location, application-parameter and format-option pages.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "PCScanPageCache.h"
#include "common/TavDataFile.h"
#include "pcscan/ScanActivationFiles.h"
#include "pluginframe/PluginLogicClass.h"

class DeviceData;

class PCScanSettingsLogic : public PluginLogicClass<PCScanSettingsLogic> {
public:
    // The cache waits at most `bound`, running the pump meanwhile.
    explicit PCScanSettingsLogic(std::chrono::milliseconds bound = std::chrono::seconds(60),
                                 std::function<void()> pump = {});

    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    // Hands the page the configuration document through its LoadFromXml.
    int OnShow(const wchar_t* data, wchar_t* result) override;

    // "ResetPrefetch": a page built for another device than the selected one is stale.
    void OnResetPrefetch(std::wstring data, std::wstring& answer);

    // Builds and writes the main page document; false, nothing written, when it cannot be built.
    bool GetUIXml(bool temporary, bool translate);

    // Reads the user's credential list, task-data file and activated-device list into the maps.
    void LoadActivationList();
    // Writes the credential list; the activated-device list with its upgrade mark.
    void SaveScanActivationData();
    void SaveScanActivatedDeviceInfo(bool isUpdate);
    // Whether this PC is activated on the record's device (its key in the task map, any letter case).
    bool getScanActivationStatus(const ScanActivationRecord& record);

    PCScanPageCache& PageCache() { return pageCache_; }
    const std::wstring& MainPagePath() const { return mainPagePath_; }

private:
    // Prepares the profile manager for the selected device and writes its page.
    bool BuildMainPage();

    PCScanPageCache pageCache_;
    std::recursive_mutex lock_; // the manager, the page file and the members below
    std::wstring prefetchedPrinterName_;
    std::wstring mainPagePath_;
    std::wstring tempPageParams_;
    std::atomic<bool> lastActivationOk_{true}; // the last activation's result, "TRUE" or "FALSE"
    std::wstring credentialFilePath_;
    std::wstring taskDataFilePath_;
    std::wstring activatedDeviceFilePath_;
    ActivationCredentialMap credentials_;
    TavDataFile::TaskMap activatedDevices_;
    ActivationRecordMap activationRecords_;
};
