// The user's PC-fax settings in "FaxConfig/pcfaxconfig.xml" under the suite's per-user data folder:
// sender, save and after-receipt settings, the applications offered for opening faxes and the devices
// that forward received faxes to this PC. It also knows the device on the screen (or the one the
// configuration server is asked about), and for it whether it is the default device and whether
// receiving is on. The settings page and the configuration server both read and write the file
// through it; their first-start values differ.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "FaxApplicationEntry.h"

class IConfig;

class RaDorConfig {
public:
    // The first-start values where the settings page and the configuration server differ.
    struct Defaults {
        // Received faxes go to the pictures folder, not to "FAX" in the documents folder.
        bool picturesFolder = false;
        std::wstring prefix = L"FAX";
        // The first start also switches off opening a fax and doing nothing.
        bool clearsActions = true;
    };

    // The settings of the user, the callback class from the configuration when one is given; the
    // settings page's first-start values unless others are given.
    explicit RaDorConfig(IConfig* config = nullptr);
    RaDorConfig(IConfig* config, const Defaults& defaults);

    // The file's settings, defaults for a part it lacks; the callback class from the configuration.
    bool Load();
    // The whole file written from the settings, atomically; false leaves the old file.
    bool Save();
    void SetDefaults();
    void SetCurrentDevice(const std::wstring& key);
    void RefreshDeviceFlags();
    void ApplyDeviceFlags();
    bool IsReceivingDevice(const std::wstring& key) const;
    std::wstring BuildApplicationListXml() const;
    void ApplyApplicationList(const std::wstring& xml);
    std::wstring GetSupportedAppList(const std::wstring& fileType) const;

    // The file's text as Save writes it (declaration and document element).
    std::wstring BuildFileText();
    // Reads a file's text into the settings as Load does; false when it does not parse.
    bool ReadFileText(const std::string& bytes);
    const std::wstring& FilePath() const { return filePath_; }

    std::wstring fromName_;
    std::wstring fromNumber_;
    int skipCoverPage_ = 0;
    std::wstring addressBook_;
    std::wstring defaultDevice_;
    int currentIsDefault_ = 0;
    int currentReceiving_ = 0;
    std::wstring imageType_;
    std::wstring saveFolder_;
    std::wstring prefix_;
    std::wstring nameFormat_;
    int printFax_ = 0;
    int alertOnFax_ = 0;
    int openOnFax_ = 0;
    int doNothing_ = 0;
    std::wstring openWithAppId_ = L"Default_Item";
    std::wstring currentDevice_;
    std::wstring callbackClassId_;
    std::vector<FaxApplicationEntry> applications_;
    // The file's "applicationlist" element as it stands, for readers that pass it on; empty without one.
    std::wstring applicationListXml_;
    std::list<std::wstring> receivingDevices_;

private:
    void ParseCommon(const std::wstring& xml);
    void ParseReceivingInfo(const std::wstring& xml);
    void ParseApplicationList(const std::wstring& xml);

    std::wstring filePath_;
    IConfig* config_;
    Defaults defaults_;
};
