// The user's alert settings in setting.xml (AlertSetting folder of the suite's data folder) and
// the operations of IQVRAlertSetting_CALDER over them, each under the settings mutex (1000 ms,
// an abandoned mutex counts as obtained), which also guards tavinfo.xml and alerttimerinfo.xml.
// One store per call; it holds the file's path and a handle of the mutex.
//
// Storing is all or nothing: setting.xml is written before the tasks are synchronised, and
// written back as it was when the synchronisation fails. A damaged setting.xml is kept aside.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "AlertDeviceEntry.h"

class Mutex;

class AlertSettingStore {
public:
    static constexpr const wchar_t* kMutexName =
        L"{8D4072E0-23CB-42B9-B87F-5BD085DEED00}_ALERT_SETTING_ACCESS";
    static constexpr std::uint32_t kWaitMs = 1000;

    // The current user's setting.xml; throws Win32Exception when the mutex cannot be made.
    AlertSettingStore();
    ~AlertSettingStore();
    AlertSettingStore(const AlertSettingStore&) = delete;
    AlertSettingStore& operator=(const AlertSettingStore&) = delete;

    bool GetSettings(_QVR_ALERT_SETTING* settings, _QVR_ALERT_SETTING_STATUS* status);
    bool ApplySettings(_QVR_ALERT_SETTING* settings, INT flag);
    bool Resync();
    // Stops a user's tasks and removes the user's task files (and setting.xml unless spared)
    // from the named folder's AlertSetting folder; a file still recording a task stays.
    bool RemoveUserSettings(const std::filesystem::path& folder, bool spareSettings);

    // The stored settings over the defaults (the caller holds the mutex); a missing or damaged
    // file is (kept aside and) written with the no-setting record.
    void ReadSettings(_QVR_ALERT_SETTING& settings, _QVR_ALERT_SETTING_STATUS& status);
    bool WriteSettings(const _QVR_ALERT_SETTING& settings);
    // The caller's record with every group whose bit is clear taken from `stored`.
    static void MergeStoredSettings(_QVR_ALERT_SETTING& settings, INT flag, const _QVR_ALERT_SETTING& stored);
    // The settings of setting.xml's bytes over the defaults; false when they do not parse.
    static bool ParseSettings(std::string_view bytes, _QVR_ALERT_SETTING& settings);
    // The document text of a record.
    static std::wstring SettingsText(const _QVR_ALERT_SETTING& settings);
    // The entries of a devicelist element's text, in document order.
    static std::vector<AlertDeviceEntry> ParseDeviceList(std::string_view bytes, ULONG pollingCount,
                                                         ULONG latencyTime, ULONG pollingInterval);
    // The saved device list: the configuration store's, or the Config.xml of a folder.
    static std::vector<AlertDeviceEntry> ReadDeviceList(ULONG pollingCount, ULONG latencyTime,
                                                        ULONG pollingInterval,
                                                        const std::filesystem::path& folder = {});

    const std::filesystem::path& path() const { return file_; }

private:
    std::filesystem::path file_;
    std::unique_ptr<Mutex> mutex_;
};
