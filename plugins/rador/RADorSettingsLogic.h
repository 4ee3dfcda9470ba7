// The logic of the "Fax to PC" settings screen "pcfaxsettings": the page document built from the
// localized template and the settings, the settings taken back on save, the selected device's fax
// capabilities, the status line, and the registration of this PC with a device through the
// device-task server with its three activation files. Its uninstall and upgrade hooks remove and
// restore every listed user's fax tasks.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "Fax2PCCapability.h"
#include "FaxActivationFiles.h"
#include "FaxStatusWorker.h"
#include "RaDorConfig.h"
#include "common/TavDataFile.h"
#include "plat/types.h"
#include "pluginframe/PluginLogicClass.h"

class DeviceData;
class IConfig;
class ILocalize;

class RADorSettingsLogic : public PluginLogicClass<RADorSettingsLogic> {
public:
    // The object id of the fax task, before its instance id.
    static constexpr const char* kFaxObjectId = "1.3.6.1.4.1.236.11.5.11.81.12.16.1.2.";
    static constexpr ULONG kSnmpRecordSize = 1236;
    static constexpr ULONG kUsbRecordSize = 1844;
    static constexpr ULONG kActionRecordSize = 44;

    RADorSettingsLogic();
    ~RADorSettingsLogic() override;

    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    // Uninstall ("u", "ur"): CleanUpUserData.
    int HandleSetupRequest(int flag, const wchar_t* text) override;
    // Upgrade set-up ("us", 1) and after an upgrade ("up", 0): UpgradeUserData.
    int HandleProfileRequest(int flag, const wchar_t* text) override;

    int CleanUpUserData(int flag, const std::wstring& userFolders);
    int UpgradeUserData(int flag, const std::wstring& userFolders);

    // Page events.
    void OnSearchBtnClick(std::wstring data, std::wstring& answer);
    void OnDefaultBtnClick(std::wstring data, std::wstring& answer);
    void OnSaveBtnClick(std::wstring data, std::wstring& answer);
    void OnGetSummary(std::wstring data, std::wstring& answer);
    void OnFaxActivate(std::wstring data, std::wstring& answer);
    // A device deleted from the device list ("portorip"): its task, records and receiving go.
    void OnFaxDeActivateOnDeviceDelete(std::wstring data, std::wstring& answer);
    void OnChangeDefaultApplication(std::wstring data, std::wstring& answer);
    void OnActivationCredSet(std::wstring data, std::wstring& answer);
    void OnActivationCredGet(std::wstring data, std::wstring& answer);
    void OnActivationCredSetUniqueId(std::wstring data, std::wstring& answer);
    void OnActivationCredSetInstanceId(std::wstring data, std::wstring& answer);
    void OnFaxStatusGet(std::wstring data, std::wstring& answer);
    void OnFaxStatusRefresh(std::wstring data, std::wstring& answer);
    void OnAppDetailsBtnClick(std::wstring data, std::wstring& answer);
    void GetSupportedAppList(std::wstring data, std::wstring& answer);

    // The page template from the configuration, translated.
    void LoadUIScriptTemplate();
    // The page document from the template and the settings; empty when the template does not parse.
    std::wstring getUIXml();
    // The page's document into the settings, with the main application told of a receiving change.
    void setUIXml(const std::wstring& xml);

    // The three activation maps from the user's files, and back.
    void LoadTavActivationData();
    void SaveTavActivationData();
    void LoadActivationCredInfo();
    void SaveFaxActivationData();
    void LoadFaxActivatedDeviceInfo();
    void SaveFaxActivatedDeviceInfo();

    // Whether the selected device has a fax task (its key in the task map, any letter case).
    bool getFaxActivationStatus();
    int ActivateFaxForDevice(const DeviceData& device, bool activate, const std::wstring& data);
    bool DeleteFaxTaskForDevice(const std::wstring& key);
    int RevokeFaxForDevice(const std::wstring& key);
    HRESULT ChangeInstanceIdInFaxTask(ULONG taskId, const std::wstring& instanceId);
    bool FillTavSNMPMonitorForFax(const DeviceData& device, const std::wstring& instanceId, BYTE* buffer,
                                  ULONG* size);
    bool FillTavUSBMonitor(const DeviceData& device, BYTE* buffer, ULONG* size);
    bool FillTavInvokeActionForFax(BYTE* buffer, ULONG* size);

    // The text that names a device in the maps, files and notifications.
    static std::wstring DeviceKey(const DeviceData& device);

    RaDorConfig* Settings() { return settings_.get(); }
    Fax2PCCapability& Capability() { return capability_; }
    TavDataFile::TaskMap& TaskMap() { return taskMap_; }
    FaxCredentialMap& CredentialMap() { return credentialMap_; }
    FaxDeviceMap& ActivatedDeviceMap() { return activatedDeviceMap_; }
    bool SavedMessageFlag() const { return savedMessage_; }
    // Waits for a running status request.
    void JoinStatusWorker() { statusWorker_.Join(); }

private:
    // The page file from the header and the page document; false when it cannot be written.
    bool WritePageFile();
    // The status request on the worker thread.
    void RunStatusWorker();
    // Starts a status request; false when one runs.
    bool StartStatusWorker();
    // Asks the main application to apply the option; its answer.
    int NotifyFaxSettingChange(const wchar_t* value);
    // The main application's confirmation of receiving at a build.
    void ConfirmReceiving(const DeviceData& device);
    // A translation of the text, else the text.
    std::wstring Localized(const std::wstring& text) const;
    // The page file's path.
    std::wstring PageFilePath() const;
    // The chosen activation maps from a data folder's files.
    void LoadActivationMapsIn(const std::wstring& folder, bool tasks, bool credentials, bool devices);
    // The device a credential event names ("devicename"), else the selected one.
    std::wstring NamedDeviceKey(const std::wstring& data);
    // Deletes the fax tasks the listed folders' task files name, then those files.
    void DeleteListedTasks(const std::wstring& userFolders, bool settingsToo);

    IConfig* config_ = nullptr;
    ILocalize* localize_ = nullptr;
    std::unique_ptr<RaDorConfig> settings_;
    std::wstring template_;
    std::wstring activatedDeviceFilePath_;
    TavDataFile::TaskMap taskMap_;
    FaxCredentialMap credentialMap_;
    FaxDeviceMap activatedDeviceMap_;
    std::wstring taskFilePath_;
    std::wstring credentialFilePath_;
    std::mutex statusLock_;
    std::wstring statusText_;
    std::atomic<bool> statusValid_{false};
    bool startWorker_ = false;
    FaxStatusWorker statusWorker_;
    Fax2PCCapability capability_;
    bool savedMessage_ = false;
    std::set<std::wstring> confirmed_; // devices confirmed with the main application in this run
};
