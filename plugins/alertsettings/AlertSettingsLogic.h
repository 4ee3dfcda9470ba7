// The logic of the alert settings screen "alertsettings" (printer alert, e-mail alert and alert
// history on one page with tabs) and of the alert log settings popup "alertlogsettings": the
// record, the page files, the page events, the saving and synchronisation with the alert
// configuration library, the test mail and the uninstall and upgrade hooks.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "AlertSettingsRecord.h"
#include "AlertTimerInfo.h"
#include "pluginframe/PluginLogicClass.h"

class ILocalize;

class AlertSettingsLogic : public PluginLogicClass<AlertSettingsLogic> {
public:
    // The loading dialog of the test mail.
    static constexpr const wchar_t* kTestMailDialog = L"TEST_EMAIL_ALERT_PROGRESS";
    // Time-outs of the check before a save, and of each session of the test mail.
    static constexpr long kCheckTimeoutMs = 2000;
    static constexpr long kTestConnectMs = 10000;
    static constexpr long kTestReadMs = 20000;

    AlertSettingsLogic();
    ~AlertSettingsLogic() override;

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

    // Regenerates the settings page file (passwords left out); false when it cannot be written.
    bool GetUIXml();
    // The selected device and the device list into the record.
    void SetSelectedDevice();
    // The record from the settings file (defaults when it is missing) and the library's switches.
    void LoadFromConfig();
    // The settings file from the record; false (the file as it was) when it could not be written or
    // the password cannot be kept protected, each told in the plug-in's log.
    bool SaveToConfig();
    // Whether the record's password can be kept protected; when not, the user is told why.
    bool PasswordCanBeKept();
    // The library's switches into the record; false when it cannot be read.
    bool ReadAlertSetting();
    // The library's record of the record's switches and polling values.
    static _QVR_ALERT_SETTING SettingFor(const AlertSettingsRecord& record);
    // The switches to the library; false when it refuses them.
    bool ApplyAlertSetting(_QVR_ALERT_SETTING& setting);
    // The intervals into alerttimerinfo.xml, under the library's settings mutex; what they
    // replaced into `before`. False when not written.
    bool WriteAlertTimerInfo(AlertTimerInfo::Previous* before = nullptr);

    // The test mail's checks and sending for a request; the result is message "~" type.
    bool OnTestEmailBtnClick1(const std::wstring& request, std::wstring& result);
    // The e-mail settings' check before a save; true to go on.
    bool CheckEmailAlertAuth();
    // The five lines of the server-not-found message.
    void GetServerNotFoundText(std::wstring& text);

    AlertSettingsRecord* Record() { return record_.get(); }
    const std::wstring& ConfigFilePath() const { return configFilePath_; }
    const std::wstring& SettingsPagePath() const { return settingsPagePath_; }
    // The alert timer file of the suite's data folder.
    static std::wstring TimerFilePath();
    // The password elements of a text emptied, for log lines.
    static std::wstring WithoutPasswords(const std::wstring& text);

private:
    void BuildEventTable();
    void OnSaveBtnClick(std::wstring data, std::wstring& answer);
    void OnHowOftenGet(std::wstring data, std::wstring& answer);
    void OnHowOftenSet(std::wstring data, std::wstring& answer);
    void OnWhenGet(std::wstring data, std::wstring& answer);
    void OnEditEmailContentClick(std::wstring data, std::wstring& answer);
    void OnSetEmailContent(std::wstring data, std::wstring& answer);
    void OnGetEmailContent(std::wstring data, std::wstring& answer);
    void OnTestEmailClick(std::wstring data, std::wstring& answer);
    void OnSmtpSet(std::wstring data, std::wstring& answer);
    void OnHistoryTypeChange(std::wstring data, std::wstring& answer);
    void OnHistoryDeviceChange(std::wstring data, std::wstring& answer);
    void OnHistoryRefresh(std::wstring data, std::wstring& answer);
    void OnDeleteAllClick(std::wstring data, std::wstring& answer);
    void OnGetSummary(std::wstring data, std::wstring& answer);
    void OnLogPrefClick(std::wstring data, std::wstring& answer);
    void OnLogPrefSave(std::wstring data, std::wstring& answer);
    void OnChangePrinterList(std::wstring data, std::wstring& answer);
    void OnSetHeader(std::wstring data, std::wstring& answer);
    void OnExcelexport_getPath(std::wstring data, std::wstring& answer);
    void OnWriteToCsv(std::wstring data, std::wstring& answer);

    // A filter changed: the page rebuilt on the history tab.
    void OnHistorySelChange(std::wstring AlertSettingsRecord::*filter, const std::wstring& data,
                            std::wstring& answer);
    // The content fields into the page file and pendingEmailContent.
    void StoreEmailContent();
    // The rows the page's getCSVData gives.
    std::wstring GetCsvData();
    // The log settings page's text.
    std::wstring LogSettingsPageText();
    // A text's translation, the text itself without one.
    std::wstring Localized(const std::wstring& text) const;
    // A message box owned by the main window.
    int Message(const std::wstring& text, unsigned type);
    // The test mail's work, on the worker: its result shown, the loading dialog closed.
    void TestEmailThreadProc(std::wstring request);
    // The test mail's checks and sending with the worker's copies.
    bool RunTestMail(const std::wstring& request, std::wstring& result);
    // The worker's copies, made on the UI thread.
    void PrepareTestMail();
    // A prepared translation while a test mail runs, else Localized.
    std::wstring Tr(const std::wstring& text) const;

    std::wstring testRequest_;
    std::wstring settingsPagePath_;
    std::wstring logPagePath_;
    std::wstring configFilePath_;
    IConfig* uiConfig_ = nullptr;
    ILocalize* localize_ = nullptr;
    std::unique_ptr<AlertSettingsRecord> record_;
    bool historyCleared_ = false;
    // The worker's copies: translations, the body with its pictures and the stored log-in for a
    // request that carries no password. Made on the UI thread before the worker starts.
    struct TestMailTexts {
        std::map<std::wstring, std::wstring> translations;
        std::wstring body;
        std::map<std::filesystem::path, std::wstring> contentIds;
        std::wstring storedUserId;
        std::wstring storedPassword;
        ~TestMailTexts();
    };
    std::unique_ptr<TestMailTexts> testTexts_;
};

// A message and its message-box type: message "~" type.
std::wstring FormatMessageResult(const std::wstring& message, unsigned type);
