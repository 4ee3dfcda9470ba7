// The manager's knowledge of the installed printer model: the values of OPTS.DAT, the paths made
// from them, the language code and its tables, the two string tables, the supplies status lists,
// the network port list and the fatal-error flag. One instance, gDataMgr.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "COptionValue.h"
#include "CStrTableList.h"
#include "plat/types.h"

class IniFile;

namespace oldwatch {

// One record of the [Bar] section.
struct BarRecord {
    int a = 0, b = 0, c = 0;
    std::wstring first;
    int d = 0, e = 0, f = 0, g = 0;
    std::wstring second;
    int h = 0;
};

// The values of OPTS.DAT, named by their keys.
struct OptsValues {
    // [Model]
    std::wstring ModelName, MDL, CompanyName, RegKey;
    int SmMode = 0, TarkinCustomMode = 0, IsHosaTarkin = 0, ManagerJobDetectMode = 0;
    // [Language]
    std::wstring LangKey, DefaultLang, LangRegKey, LangRegValue;
    // [IO] and [DevMon]
    int Polling_DefInterval = 0, IsUSBIOByDeviceMon = 0, SizeOfBuffer = 0;
    std::wstring DevMonFileName;
    unsigned VID = 0, PID = 0;
    // [OPTION]
    int IsJobMonitior = 0, IsRCP = 0, IsNetworkSupported = 1, IsTroubleShooting = 1, IsForceToCheckJobID = 0,
        IsUSBPrintingBit = 0, IsNetworkDeviceID = 1, IsJobAccount = 0, IsDravonMode = 0, IsBlackOnlyMode = 0;
    std::wstring TSGType;
    // [XML]
    int IsXML = 0;
    std::wstring DefaultFile, ReceivedFile, URL, DefaultHTML, XMLOrderURL, UserGuideIndex;
    // [Toner]
    int IsBuyNow = 1, IsTonerStatus = 1, NewTonerLevel = 0, Color = 0;
    std::wstring TonerLowStatus, TonerErrStatus, ModelID, OrderURL;
    // [Image], [PSU]
    std::wstring imagename, psuname;
    // [TrayIcon]
    int IsFindPosition = 1, PosValueToIgnoreTray = 0;
};

class CDataManager {
public:
    CDataManager();
    virtual ~CDataManager();
    CDataManager(const CDataManager&) = delete;
    CDataManager& operator=(const CDataManager&) = delete;

    // The base folder from the model key's "SMOptionPath" (the folder before its "SMOption" file);
    // unchanged when the value cannot be read. `regKey` is the product key.
    void SetCustomDirectory(const std::wstring& regKey, const std::wstring& name);
    // The product key the fatal-error language choice and the option values read.
    void SetProductKey(const std::wstring& key) { m_productKey = key; }
    // Loads everything again; 0 (and nothing done) while the fatal-error flag is set.
    int Initialize();
    int GetFatalError() const { return m_fatalError; }
    // Sets the flag and chooses the language again.
    void SetFatalError(int value);
    // [Toner] ModelID and [XML] XMLOrderURL read again from the file.
    std::wstring ReadModelID();
    std::wstring ReadXMLOrderURL();
    // The manager's language file beside the program: MgrMLang/Mgr_<code>.trs, Mgr_en.trs without a
    // code.
    std::wstring ManagerLanguageFile() const;
    // The manager table's text of a key (at most 255 characters).
    int GetMgrString(const std::wstring& key, std::wstring& out) const;
    int GetPanelString(const std::wstring& key, std::wstring& out) const;

    // Language.
    int GetNationForFatal();
    int ReadLanguageFromRegistry();
    int IsRightToLeft() const;
    std::wstring GetLanguageName() const;
    static int GetCodePage(const std::wstring& code);
    const std::wstring& LanguageCode() const { return m_languageCode; }
    int LibraryFlag() const { return m_libraryFlag; }

    // Supplies, network ports, help links and registry reads.
    void ParseTonerStatus();
    void ParseCartErrorStatus();
    int QueryTonerLow(const std::wstring& status) const;
    int QueryTonerError(const std::wstring& status) const;
    int QuerySupportedNetworkPort(const std::wstring& portName) const;
    void LoadUserGuideInfo();
    int LoadJobStatusURL();
    static int GetRegString(const std::wstring& key, const std::wstring& valueName, std::wstring& out);
    static int GetRegStringHKCU(const std::wstring& key, const std::wstring& valueName, std::wstring& out);
    // The first subkey of the key whose name occurs inside the pattern; the program ends when the key
    // cannot be opened.
    int FindRegSubKey(const std::wstring& key, const std::wstring& pattern, std::wstring& out);

    const OptsValues& Values() const { return m_values; }
    const std::wstring& BaseFolder() const { return m_baseFolder; }
    const std::wstring& DataFilePath() const { return m_dataFilePath; }
    const std::wstring& ModelRegistryPath() const { return m_modelRegPath; }
    const std::wstring& CodeFilePath() const { return m_codeFilePath; }
    const std::wstring& ImagePath() const { return m_imagePath; }
    const std::wstring& PanelStringFilePath() const { return m_panelFilePath; }
    const std::wstring& JobMonitorPath() const { return m_jobMonitorPath; }
    const std::wstring& RedirectPagePath() const { return m_redirectPagePath; }
    const std::wstring& LangRegKey() const { return m_szLangRegKey; }
    const std::wstring& LangRegValue() const { return m_szLangRegValue; }
    bool IsOssin() const { return m_ossin; }
    int LocalHelp() const { return m_localHelp; }
    int UserGuide() const { return m_userGuide; }
    const std::wstring& GlintpadName() const { return m_glintpadName; }
    const std::wstring& OptionName() const { return m_optionName; }
    const std::wstring& ServiceName() const { return m_serviceName; }
    const std::wstring& PanelMgrName() const { return m_panelMgrName; }
    const std::wstring& TonerRawString() const { return m_szTonerRawString; }
    const std::wstring& CartErrRawString() const { return m_szCartErrRawString; }
    const std::vector<std::wstring>& TonerLowList() const { return m_tonerLow; }
    const std::vector<std::wstring>& CartErrorList() const { return m_cartError; }
    // The [NetworkPort] lists: port name, first and second registry path, host value.
    const std::vector<std::wstring>& NetworkPortNames() const { return m_networkPort_value[0]; }
    const std::vector<std::wstring>& NetworkPortList(int which) const { return m_networkPort_value[which]; }
    const CStrTableList& PanelTable() const { return m_panelTable; }
    const CStrTableList& ManagerTable() const { return m_managerTable; }
    const COptionValue* OptionValue() const { return m_optionValue.get(); }
    DWORD PanelType() const { return m_panelType; }
    const std::wstring& JobStatusURL() const { return m_jobStatusURL; }
    const std::wstring& HTMLUserGuidePath() const { return m_szHTMLUserGuidePath; }
    const std::wstring& HTMLUserGuideIndexFile() const { return m_szHTMLUserGuideIndexFile; }
    const std::vector<BarRecord>& Bars() const { return m_bars; }

private:
    int LoadDataFile();
    void ChooseLanguage(const IniFile& file);
    // Calls the language library; false when it or its entry is missing.
    bool CodeFromLanguageLibrary(std::wstring& code) const;
    void ReadNetworkPorts(const IniFile& file);
    void ReadBars(const IniFile& file);
    // A path below the base folder; empty (no file) while there is no base folder.
    std::wstring BasePath(const std::wstring& relative) const;

    OptsValues m_values;
    std::wstring m_baseFolder;
    std::wstring m_productKey;
    std::wstring m_dataFilePath;
    std::wstring m_modelRegPath;
    std::wstring m_codeFilePath;
    std::wstring m_imagePath;
    std::wstring m_panelFilePath;
    std::wstring m_jobMonitorPath;
    std::wstring m_redirectPagePath;
    std::wstring m_szLangRegKey;
    std::wstring m_szLangRegValue;
    std::wstring m_languageCode;
    int m_libraryFlag = 0;
    bool m_ossin = false;
    int m_localHelp = 0;
    int m_userGuide = 0;
    int m_fatalError = 0;
    std::wstring m_glintpadName, m_optionName, m_serviceName, m_panelMgrName;
    std::wstring m_szTonerRawString;
    std::wstring m_szCartErrRawString;
    std::vector<std::wstring> m_tonerLow;
    std::vector<std::wstring> m_cartError;
    std::vector<std::wstring> m_networkPort_value[4];
    CStrTableList m_panelTable;
    CStrTableList m_managerTable;
    std::unique_ptr<COptionValue> m_optionValue;
    DWORD m_panelType = 0;
    std::wstring m_jobStatusURL;
    std::wstring m_szHTMLUserGuidePath;
    std::wstring m_szHTMLUserGuideIndexFile;
    std::vector<BarRecord> m_bars;
};

// The manager's data.
extern CDataManager gDataMgr;

} // namespace oldwatch
