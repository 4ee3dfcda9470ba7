// The alert settings plug-in's record: every value of the alert settings document (settings file,
// page document and the page's answer share one layout rooted at "alertsettings"), the product
// texts, the devices of the main window and the state the page builder keeps between builds.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Localization/MUIHelper.h"
#include "common/DeviceData.h"

class IUIManager;

class AlertSettingsRecord {
public:
    using DeviceMap = std::map<std::wstring, std::wstring>;

    // Empty texts and maps, the locale converters loaded and the product texts read.
    AlertSettingsRecord();
    ~AlertSettingsRecord();
    AlertSettingsRecord(const AlertSettingsRecord&) = delete;
    AlertSettingsRecord& operator=(const AlertSettingsRecord&) = delete;

    // Every settings value back to its default; the template, devices, snapshots, pending
    // content, filters and tab are kept.
    void SetDefaults();
    // Reads a settings document's text; a text that does not parse changes nothing. Always false.
    bool ReadFromXml(const std::wstring& xml);
    // Reads the trailing credentials block ("smtp" with "userid" and "password"); absent elements
    // leave their field. Always true.
    bool ReadSmtpCredentials(const std::wstring& xml);
    // The credentials block with the password in its stored (protected) form, StoredPassword's.
    std::wstring BuildSmtpBlock(const std::wstring& storedPassword) const;
    // Reads the product code, name and title of the OEM description.
    void LoadProductProperties();

    // The stored form of the password: protected, empty when it is empty; nothing when it cannot be
    // kept protected (no key can be made or read, as in a configuration folder on FAT or exFAT).
    std::optional<std::wstring> StoredPassword() const;
    // The password behind a stored text (a plain text of an older version as it is).
    static std::wstring DecodePassword(const std::wstring& stored);

    std::wstring templateXml;
    DeviceData selectedDevice;
    // Copies of the main window's devices as the UI manager last gave them.
    std::vector<DeviceData> deviceList;
    DeviceMap previousDevices;
    DeviceMap currentDevices;
    DeviceMap removedDevices;
    // Devices missing from the latest build; purged only when still missing at the next one.
    DeviceMap missingDevices;
    std::unique_ptr<MUIHelper> dateTimeConverter;
    std::wstring productCode;
    std::wstring productName;
    std::wstring productTitle;
    IUIManager* uiManager = nullptr;

    std::wstring howOften = L"0";
    bool alertOnPrinting = false;
    bool alertOnWarning = false;
    bool alertOnError = false;
    // The choices "Enable printer alerts" put aside when it was unticked, for its tick again.
    struct PutAside {
        bool printing = false;
        bool warning = false;
        bool error = false;
        bool email = false;
    };
    std::optional<PutAside> choicesPutAside;
    std::uint32_t emailIntervalChoice = 2;
    std::uint32_t printerIntervalChoice = 1;
    std::int32_t emailIntervalMinutes = 180;
    std::int32_t printerInterval = 3;
    bool emailAlertEnabled = false;
    std::wstring smtpServer;
    std::wstring email1Address;
    bool email1Enabled = false;
    std::wstring email2Address;
    bool email2Enabled = false;
    bool smtpAuthRequired = false;
    std::wstring smtpUserId;
    std::wstring smtpPassword;
    bool alertLogEnabled = true;
    std::wstring alertLogFileSize = L"100";
    std::wstring alertLogDeleteMethod = L"0";
    std::wstring pendingEmailContent;
    std::wstring emailTitle;
    std::wstring emailIntroduction;
    std::wstring emailConclusion;
    bool includeHostName = true;
    bool includeIpAddress = true;
    bool includeUserName = true;
    std::wstring historyTypeFilter = L"All";
    std::wstring historyDeviceFilter = L"All";
    std::wstring selectedTab = L"printer";
};

// "&", "<", ">" and the quotation mark as entities, in that order; the apostrophe stays.
std::wstring EscapeXmlText(const std::wstring& text);
// The e-mail interval in minutes of a choice (6 is the custom one, read by the caller).
std::int32_t EmailIntervalMinutes(std::uint32_t choice);
// The printer interval of a choice (5 is the custom one, read by the caller).
std::int32_t PrinterIntervalValue(std::uint32_t choice);
// A number as C's _wtoi reads it: leading blanks, a sign and digits; 0 without digits.
std::int32_t WideToInt(const std::wstring& text);
// As above, the number at the start of the text (its leading digits).
std::int32_t WideToInt(const wchar_t* text);
