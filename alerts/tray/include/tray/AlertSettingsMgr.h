// The user's alert settings as the tray configurator and the alert mailer read them: the alert
// settings file, with the alert configuration library's settings put over five of its values.
#pragma once

#include <string>

class AlertSettingsMgr {
public:
    // The process-wide record, made and loaded on the first call.
    static AlertSettingsMgr* Instance();

    // Empty texts; the settings file of the suite's data folder; the defaults.
    AlertSettingsMgr();
    ~AlertSettingsMgr();
    AlertSettingsMgr(const AlertSettingsMgr&) = delete;
    AlertSettingsMgr& operator=(const AlertSettingsMgr&) = delete;

    // Reads everything again: the file, the library's settings and the SMTP login.
    void Load();
    // The values of a fresh record.
    void SetDefaults();
    // Reads the file's values from its document text (the SMTP login excepted).
    void ReadAlertSettings(const std::wstring& xml);
    // Puts the library's current settings over the file's; none when the library cannot be made.
    void ApplyLibrarySettings();
    // Reads the user id and the (opened) password from the text of the file's "smtp" element.
    void ReadSmtpCredentials(const std::wstring& xml);

    // The minutes of a predefined mail interval (6: custom hours).
    static int IntervalMinutes(const std::wstring& predefined, const std::wstring& custom);

    std::wstring howOften;
    bool onPrinting = false;
    bool onErrorCanContinue = false;
    bool onError = false;
    int emailIntervalMinutes = 180;
    bool emailEnabled = false;
    std::wstring smtpServer;
    std::wstring email1;
    bool email1Enabled = false;
    std::wstring email2;
    bool email2Enabled = false;
    bool smtpAuthRequired = false;
    std::wstring smtpUserId;
    std::wstring smtpPassword; // open; wiped when replaced and at the end
    bool alertLogEnabled = true;
    std::wstring alertLogFileSize;
    std::wstring alertLogDeleteMethod;
    std::wstring emailTitle;
    std::wstring emailIntroduction;
    std::wstring emailConclusion;
    bool includeHostName = true;
    bool includeIpAddress = true;
    bool includeUserName = true;
    std::wstring settingsFile;
};
