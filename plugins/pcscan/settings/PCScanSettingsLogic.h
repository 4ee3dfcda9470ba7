// The logic of the scan-to-PC settings screens: the main page of the selected device's scan
// profiles, built once per device into the user's UIScripts folder and kept until an event makes it
// stale, and the save-location, application-parameter and format-option pages.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "PCScanPageCache.h"
#include "common/TavDataFile.h"
#include "common/TavTaskManager.h"
#include "pcscan/DeviceStatusWorker.h"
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

    // "ResetPrefetch": a page built for another device than the selected one is stale, and so is
    // any page when the data is "stopped" (its build's device reads were stopped).
    void OnResetPrefetch(std::wstring data, std::wstring& answer);

    // Builds and writes the main page document; false, nothing written, when it cannot be built.
    bool GetUIXml(bool temporary, bool translate);

    // Removal (flag 0): deactivates the devices of each user folder and deletes its two files.
    // Flag 1: activates every eligible device of the device list.
    int HandleSetupRequest(int flag, const wchar_t* folders) override;
    // The upgrade: the first pass removes every recorded device's task, the second makes it again.
    int HandleProfileRequest(int flag, const wchar_t* folders) override;
    int UpgradeUserData(bool firstPass, const std::wstring& folders);

    // Reads the credential list, task-data file and activated-device list of a user's data folder
    // (this user's when empty) into the maps; the writers below write that folder's files.
    void LoadActivationList(const std::wstring& dataFolder = {});
    // Writes the credential list; the activated-device list with its upgrade mark.
    void SaveScanActivationData();
    void SaveScanActivatedDeviceInfo(bool isUpdate);
    // Writes the task-data file from the activated-device map.
    void SaveTavInfo();
    // Whether this PC is activated on the record's device (its key in the task map, any letter case).
    bool getScanActivationStatus(const ScanActivationRecord& record);

    // Registers this PC with the device (unless quiet) and creates its scan-to-PC task, or removes
    // both; the maps and files follow.
    bool ActivateScanForCurrentDevice(const ScanActivationRecord& record, bool activate, bool quiet);
    // Deletes the device's task only (no notification); the maps keep it when that fails.
    bool DeleteScan2PCTaskforDevice(const std::wstring& deviceKey);
    // Puts the device's instance id into the scan-request address of its task.
    bool ModifyScanToPcTavTaskCredential(const std::wstring& deviceKey);
    // Activates or deactivates only when that changes something; keeps the last result.
    void SetScanActivation(bool activate, const ScanActivationRecord& record);
    void ActivateAllEligibleDevices();

    // The page and main-application events.
    void OnScanActivate(std::wstring data, std::wstring& answer);
    void OnScanDeActivateOnDeviceDelete(std::wstring data, std::wstring& answer);
    void OnScanAutoActivate(std::wstring data, std::wstring& answer);
    void OnTempScanActivate(std::wstring data, std::wstring& answer);
    void OnGetSummary(std::wstring data, std::wstring& answer);
    void OnActivationCredSet(std::wstring data, std::wstring& answer);
    void OnActivationCredGet(std::wstring data, std::wstring& answer);
    void OnActivationCredChange(std::wstring data, std::wstring& answer);
    void OnActivationCredSetInstanceId(std::wstring data, std::wstring& answer);
    void OnActivationCredSetUniqueId(std::wstring data, std::wstring& answer);
    void OnActivationCredGetAllowedLen(std::wstring data, std::wstring& answer);
    void OnScannerStatusGet(std::wstring data, std::wstring& answer);
    void OnScannerStatusRefresh(std::wstring data, std::wstring& answer);
    // The profile handlers and the format-option dialog.
    void OnAddBtnClick(std::wstring data, std::wstring& answer);
    void OnRenameBtnClick(std::wstring data, std::wstring& answer);
    void OnDeleteBtnClick(std::wstring data, std::wstring& answer);
    void OnSaveBtnClick(std::wstring data, std::wstring& answer);
    void OnTempSaveBtnClick(std::wstring data, std::wstring& answer);
    void OnSelectProfile(std::wstring data, std::wstring& answer);
    void OnTempProfileSave(std::wstring data, std::wstring& answer);
    void OnProfileModified(std::wstring data, std::wstring& answer);
    void OnSelectTab(std::wstring data, std::wstring& answer);
    void OnProfileMoveUp(std::wstring data, std::wstring& answer);
    void OnProfileMoveDown(std::wstring data, std::wstring& answer);
    void OnDefaultBtnClick(std::wstring data, std::wstring& answer);
    void OnBasicProfilesList(std::wstring data, std::wstring& answer);
    void OnBasicFormatOptionSelectedFormat(std::wstring data, std::wstring& answer);
    void OnBasicFormatOptionBtnClick(std::wstring data, std::wstring& answer);
    void OnBasicFormatOptionBodyLoad(std::wstring data, std::wstring& answer);
    void OnBasicFormatOptionSave(std::wstring data, std::wstring& answer);
    void OnSupportedInputLanguage(std::wstring data, std::wstring& answer);
    void OnAppDetailsBtnClick(std::wstring data, std::wstring& answer);
    void OnWatermarkOptionBtnClick(std::wstring data, std::wstring& answer);
    void OnFolderBtnClick(std::wstring data, std::wstring& answer);
    void OnSearchBtnClick(std::wstring data, std::wstring& answer);
    void OnSaveToBodyLoad(std::wstring data, std::wstring& answer);
    void OnSaveToSearchBtnClick(std::wstring data, std::wstring& answer);
    void OnSaveToPathSet(std::wstring data, std::wstring& answer);
    void OnSaveToSaveBtnClick(std::wstring data, std::wstring& answer);
    void OnIsOcrFormat(std::wstring data, std::wstring& answer);
    void GetSupportedAppList(std::wstring data, std::wstring& answer);
    // The format's default application: its name, its icon under "UIScripts/images".
    void OnChangeDefaultApplication(std::wstring data, std::wstring& answer);
    // The save-location page's document of the current profile; empty without one.
    std::wstring SaveLocationXml();
    // The format-option dialog's document of the current profile; empty without one.
    std::wstring FormatOptionXml();
    // The keyboard's language code (plat's probe) and whether the selected device takes it.
    bool IsCurrentInputLanguageSupported(std::wstring& code);
    // A character that is no letter or digit of any script, no blank and no ASCII punctuation.
    static bool HasInvalidNameCharacter(const std::wstring& name);

    // Stores credentials for the "devicename" device alone (no fallback to the selected one).
    void SetActivationCredentialsForDevice(const std::wstring& data);

    // The computer's name as the automatic activation registers it (tests give their own).
    void SetComputerNameSource(std::function<std::wstring()> source) { computerName_ = std::move(source); }
    DeviceStatusWorker& StatusWorker() { return statusWorker_; }
    std::wstring LastActivationResult();
    ActivationCredentialMap Credentials();
    TavDataFile::TaskMap ActivatedDevices();
    ActivationRecordMap ActivationRecords();

    PCScanPageCache& PageCache() { return pageCache_; }
    const std::wstring& MainPagePath() const { return mainPagePath_; }

private:
    // Prepares the profile manager for the selected device and writes its page.
    bool BuildMainPage();
    // The device key of the event data's "devicename", else of the selected device.
    std::wstring EventDeviceKey(const std::wstring& data);
    // The credentials of the data's fields, stored under the key and saved.
    void StoreCredentials(const std::wstring& key, const std::wstring& data);
    // Sets one field of a stored record and saves; nothing without a record.
    void SetCredentialField(const std::wstring& data, const wchar_t* element,
                            std::wstring ActivationCredentials::*field);
    // The task id of the key in the activated-device map, letter case aside, and the key it is
    // stored under; empty when none.
    std::wstring TaskIdOf(const std::wstring& deviceKey, std::wstring* storedKey = nullptr);
    // Forgets the device's task in both maps and files.
    void ForgetTask(const std::wstring& recordKey, const std::wstring& deviceKey);
    // Deletes a task; true when it is gone afterwards (deleted, or unknown to the server).
    static bool RemoveTask(ITavTaskManager& server, ULONG taskId);
    // Runs NotifyManager without the class lock.
    int Notify(const wchar_t* name, const std::wstring& text);
    // Message boxes through the UI manager, translated here or by it.
    int Box(const std::wstring& text, unsigned style);
    int BoxLocalised(const wchar_t* text, unsigned style);
    // A dialog of the UI manager: true when confirmed, its result text in `result`.
    bool Dialog(const wchar_t* id, const std::wstring& data, std::wstring& result);
    // The main page's profiles reloaded through its LoadFromXml.
    void ReloadMainPage();
    // Makes the profile the manager's current one.
    void SelectProfile(const std::wstring& name);
    // Moves a profile and builds the page again.
    void MoveProfile(const std::wstring& name, bool up, std::wstring& answer);
    // The status worker when none runs: true when it was started.
    bool StartStatusWorker();

    PCScanPageCache pageCache_;
    std::recursive_mutex lock_; // the manager, the page file and the members below
    std::wstring prefetchedPrinterName_;
    std::wstring mainPagePath_;
    std::wstring tempPageParams_;
    std::wstring selectedFormatType_;
    std::wstring lastActivationResult_ = L"TRUE";
    std::wstring dataFolder_; // the user data folder whose files the maps hold
    std::wstring credentialFilePath_;
    std::wstring taskDataFilePath_;
    std::wstring activatedDeviceFilePath_;
    ActivationCredentialMap credentials_;
    TavDataFile::TaskMap activatedDevices_;
    ActivationRecordMap activationRecords_;
    // Another device answers at the selected device's address, as the main page's build found.
    bool anotherDevice_ = false;
    std::atomic<bool> startWorker_{false};
    std::function<std::wstring()> computerName_;
    DeviceStatusWorker statusWorker_{L"GET_SCANNER_STATUS"};
};
