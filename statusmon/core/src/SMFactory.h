// The status engine of the status monitor: it owns the printer port of the monitored printer,
// keeps the last device status and what is derived from it (class, toner levels, job conditions,
// status key, displayed message), holds the localized captions, and knows the installation's
// folders, language files and registry places. The main dialog reads its state after each poll.
//
// Its aspects are sibling files: the object and its folders (SMFactory.cpp), port resolution
// (SMFactoryPorts.cpp), the localization server (SMFactoryLocalization.cpp), status decoding
// (SMFactoryDecode.cpp), connection and polling (SMFactoryConnect.cpp), status messages
// (SMFactoryMessages.cpp), captions and language files (SMFactoryCaptions.cpp), and help, web pages
// and companion programs (SMFactoryHelp.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/registry.h"
#include "statusmon/CParser.h"
#include "statusmon/CStrTableList.h"
#include "statusmon/Spooler.h"
#include "statusmon/StatusEngine.h"
#include "statusmon/StatusMsgManager.h"

class IniFile;
class PrinterPort;
class USBPrinterPort;
class IPv4NetworkPrinterPort;
class IPv6NetworkPrinterPort;
class NetworkPrinterPort;

class SMFactory : public StatusMsgManager, public StatusEngine {
public:
    // Address kinds of SelectIPAddress.
    static constexpr int kIPv4 = 2;
    static constexpr int kIPv6 = 23;
    // Text capacities, terminator included.
    static constexpr std::size_t kPathLength = 512;
    static constexpr std::size_t kStatusTextLength = 128;
    static constexpr std::size_t kLocalizedLength = 256;
    static constexpr std::size_t kKeyLength = 256;

    SMFactory();
    // Deletes the received document, then the ports; the base releases the servers.
    ~SMFactory() override;

    // --- Port resolution ---
    // 1 for a name handled as a local USB port ("USB" in it, no ":\" and no "LPT").
    int IsUSBPort(const std::wstring& portName) override;
    // Takes the spooler's printers and ports; 1 when both lists were read.
    int FindPrinters();
    // The first IPv4 address of a name, else its first IPv6 address; 1 when one was found.
    static int GetIPAddressFromHostName(const std::wstring& name, std::wstring& address);
    // 2 when the text resolves to an IPv4 address, 23 when only to IPv6, 0 otherwise.
    static int SelectIPAddress(const std::wstring& text);
    const std::vector<Spooler::Printer>& Printers() const { return m_ppi; }
    const std::vector<Spooler::Port>& Ports() const { return m_pti; }

    // --- The object and its folders ---
    // The program's folder, also kept in m_szModuleDir.
    const std::wstring& GetModuleFolder();
    // The program's file name up to its first ".".
    std::wstring GetModuleBaseName() const;
    // The folder where the model's help is looked for: the option file's folder in universal-driver
    // mode with a user guide, else the program's folder.
    void SetCurrentModelDirectory(const std::wstring& modelName);
    // The option file's folder of the panel program's key, whatever the mode.
    void ReadOptionPath(const std::wstring& modelName) override;
    void SetMakerKey(const std::wstring& makerWord) override;
    // The access of every machine read: KEY_READ (one registry view).
    static REGSAM GetRegistryAccessMask();
    // Kept when 1 to 127 characters long.
    void SetStatusText(const std::wstring& text) override;
    // Deletes the received status-monitor document.
    void DeleteReceivedXml() override;

    // --- The localization server ---
    // Creates and initialises the build's server; 0 for an unknown OEM name or a failed marshalling.
    int InitializeStatusMsgManager(int oemFlag, const std::wstring& oemName,
                                   const std::wstring& language) override;

    // --- Status decoding ---
    // 1, 2 or 4 by the lowest class bit of byte 0, else 0.
    static std::uint8_t ClassifyStatusBytes(const std::uint8_t (&status)[8]);
    // The port's last status, class and toner levels; a network poll zeroes the four bytes after.
    void TakePortStatus(const PrinterPort& port, bool network) override;
    // Reads the received document and decodes the current status; 1, or 0 (also for a cable-off key).
    int LoadStatusFromXml() override;
    // Decodes the current status against the document read before; 1 when an entry matched.
    int RefreshStatusLocalizedMessage();
    // Paper sizes and tray names of the 8-byte size answer of part 1 or 2 into the USB port's trays.
    int SetTraySizeFromXml(const std::uint8_t* answer, int part);
    // The tray queries of a USB poll and the copy of the port's trays.
    void ReadUSBTrays();
    // 1 when status byte 1 is 1 and byte 2 is 5.
    int IsJobPrinting() const override;
    // The English text of the current status key's entry.
    std::wstring GetStatusXmlValue() const override;

    // --- Connection and polling ---
    // Chooses and creates the port for the record and runs the first full poll.
    int ConnectPort(const ModelInfo& info) override;
    // The re-poll with the document fetched again.
    int RefreshPortStatus(const ModelInfo& info) override;
    // The job-monitoring poll: status and job table only.
    int StartJobMonitoring(const ModelInfo& info) override;
    // The power-save check: 1 USB (port name) or 0 network (address and community).
    int CheckPwrnapMode(int usb, const std::wstring& portOrAddress, const std::wstring& community = {});
    // Wakes a sleeping USB printer and waits for it; 1 when it woke.
    int WakeUpNWaitOnUSB(const std::wstring& portName);

    // --- Status messages ---
    int SetLocalizedMessage(const std::wstring& nation);
    // The translation of the entry's English text by that text (or its key form) in the section of
    // the language file; 1 when found. `out` gets the translation or the English text, cut to `size` - 1.
    int GetLocalizedMessageInNotGMMode(const std::wstring& statusKey, const std::wstring& section,
                                       std::wstring& out, std::size_t size);
    // The text to show for the status: a driver, server or general-message translation, else English.
    std::wstring GetLocalizedStatusText(const std::wstring& statusKey, const std::wstring& nation);
    int IsUniversalDriverInstalled() override;
    int IsWexInstalled() override;
    int FindDriverTranslationFile(const std::wstring& nation) override;
    int TranslateByLocalizationServer(const std::wstring& statusKey) override;
    int HasGeneralMessage() override;
    int FindGeneralMessageFile() override;
    int CheckStringExistedInDriverTrs(const std::wstring& statusKey, const std::wstring& nation) override;
    int CheckStringExistedInGMTrs(const std::wstring& statusKey, const std::wstring& nation) override;

    // --- Captions and language files ---
    // Reads the mode and every caption of the nation; 0 when the language file is missing.
    int SetLocalizedStringToControl(const std::wstring& nation) override;
    // The nation's translation of the key, or the key itself; empty when the file is missing.
    std::wstring GetGeneralMessageText(const std::wstring& nation, const std::wstring& key) override;
    // The caption of a tray identifier ("Tray 1" ... "Tray 5 (HCF)"); empty for any other.
    std::wstring GetTrayDisplayName(const std::wstring& trayId) const override;
    // The supplies site's name of a language ("english" for an unknown code).
    const std::wstring& GetLanguageName(const std::wstring& nation);
    const std::wstring& Caption(SMCaption caption) const override
    {
        return m_captions[static_cast<int>(caption)];
    }
    // The key a caption is read under (the window title's depends on the build).
    std::wstring CaptionKey(SMCaption caption) const;

    // --- Help, web pages and companion programs ---
    int GetUserGuidePath(const std::wstring& makerWord, const std::wstring& modelName);
    void CheckUserGuideInstalled(const std::wstring& modelName) override;
    int CheckPrinterImageExisted() override;
    int GetPrinterImageFile(int networkType) override;
    void FindHelpRedirect() override;
    int GetHelpFilePath() override;
    const std::wstring& GetHelpURL();
    void CheckTroubleshootingSupport();
    int OpenInBrowser() override;
    int ShowHelpInHtmlHelp() override;
    // The default web browser's program for the path; unchanged when none is registered.
    void GetDefaultBrowser(std::wstring& path);
    int WriteRedirectPage(const std::wstring& address);
    void ShowTonerOrderWebSite(const std::wstring& modelName, const std::wstring& portName) override;
    int GetTonerOrderPath(const std::wstring& makerWord, const std::wstring& modelName);
    // No zones here: nothing changes and the flag is 0.
    void AddSetupSiteToTrustedZone(int& trustedZoneLow) override;
    void ShowWebTroubleshooting(const std::wstring& address) override;
    int GetSerialNumber(std::wstring& serial) override;
    int IsInsatlledGlintpad(const std::wstring& modelName) override;
    void BlockBalloonOnWex(int block) override;
    int CheckPDFInstalled();
    static std::wstring RemoveAnchor(const std::wstring& text);

    // The installation flags and the servers' release, the base's.
    void SetUniversalDriverInstalled(int flag) override
    {
        StatusMsgManager::SetUniversalDriverInstalled(flag);
    }
    int GetUniversalDriverInstalled() const override
    {
        return StatusMsgManager::GetUniversalDriverInstalled();
    }
    void SetIsWexInstalled(int flag) override { StatusMsgManager::SetIsWexInstalled(flag); }
    int GetIsWexInstalled() const override { return StatusMsgManager::GetIsWexInstalled(); }
    void Release() override { StatusMsgManager::Release(); }

    // --- Accessors ---
    const std::wstring& GetModuleDir() const { return m_szModuleDir; }
    const std::wstring& GetModelDir() const { return m_szModelDir; }
    const std::wstring& GetGlintpadModelDir() const { return m_szGlintpadModelDir; }
    std::uint8_t GetStatusClass() const override { return m_byStatusClass; }
    void SetStatusClass(std::uint8_t c) override { m_byStatusClass = c; }
    // Copies of the texts the polls write under the status-text lock.
    std::wstring GetStatusText() const override;
    std::wstring GetLocalizedStatus() const override;
    void SetLocalizedStatus(const std::wstring& text) override;
    std::wstring GetGeneralTag() const override;
    const std::uint8_t* GetTonerLevels() const override { return m_byTonerLevel; }
    const std::uint8_t* GetStatusBytes() const { return m_byStatus; }
    const std::uint8_t* GetStatusLookupBytes() const { return m_byStatusLookup; }
    int GetUserGuideInstalled() const { return m_bUserGuideInstalled; }
    void SetUserGuideInstalled(int flag) { m_bUserGuideInstalled = flag; }
    const std::wstring& GetPrinterImage() const override { return m_szPrinterImage; }
    const std::wstring& GetReceivedXml() const { return m_szReceivedXml; }
    void SetReceivedXml(const std::wstring& path) override { m_szReceivedXml = path; }
    const std::wstring& GetGMTrsPath() const { return m_szGMTrsPath; }
    const std::wstring& GetDriverTrsPath() const { return m_szDriverTrsPath; }
    const std::wstring& GetMakerKey() const override { return m_szMakerKey; }
    int GetHelpRedirect() const { return m_bHelpRedirect; }
    int GetHelpFileFound() const { return m_bHelpFileFound; }
    std::wstring GetUserGuideDir() const override
    {
        std::lock_guard<std::mutex> l(m_userGuideLock);
        return m_strUserGuideDir;
    }
    std::wstring GetUserGuideFile() const override
    {
        std::lock_guard<std::mutex> l(m_userGuideLock);
        return m_strUserGuideFile;
    }
    const std::wstring& GetRedirectPage() const { return m_strRedirectPage; }
    const std::wstring& GetNation() const { return m_szNation; }
    void SetNation(const std::wstring& nation);
    const std::wstring& GetGMText() const { return m_szGMText; }
    int GetHasTrayList() const override { return m_bHasTrayList; }
    int GetTrayCount() const override { return m_nTrayCount; }
    int GetIsPreparing() const override { return m_bIsPreparing; }
    int GetIsPrinting() const override { return m_bIsPrinting; }
    int GetIsCompleted() const override { return m_bIsCompleted; }
    int GetIsDisconnected() const override { return m_bIsDisconnected; }
    void SetIsDisconnected(int flag) override { m_bIsDisconnected = flag; }
    int GetIsJobAccountErrorEnd() const override { return m_bIsJobAccountErrorEnd; }
    int GetIsSpoolerPending() const override { return m_bIsSpoolerPending; }
    int GetIsCancel() const override { return m_bIsCancel; }
    void SetIsCancel(int flag) override { m_bIsCancel = flag; }
    int GetIsMultipleJobs() const override { return m_bIsMultipleJobs; }
    int GetIsNoJob() const override { return m_bIsNoJob; }
    USBPrinterPort* GetUSBPrinterPort() const { return m_pUSBPrinterPort.get(); }
    IPv4NetworkPrinterPort* GetIPv4PrinterPort() const { return m_pIPv4PrinterPort.get(); }
    IPv6NetworkPrinterPort* GetIPv6PrinterPort() const { return m_pIPv6PrinterPort.get(); }
    int GetXmlRead() const { return m_bXmlRead; }
    int GetLowTonerStatus() const override { return m_bLowTonerStatus; }
    void SetLowTonerStatus(int flag) override { m_bLowTonerStatus = flag; }
    int GetIgnorePrintingStatus() const override { return m_bIgnorePrintingStatus; }
    int GetRefreshed() const override { return m_bRefreshed; }
    const std::wstring& GetStatusCode() const override { return m_szStatusCode; }
    const std::wstring& GetGMLookup() const { return m_szGMLookup; }
    int GetNetworkType() const override { return m_nNetworkType; }
    int GetPwrnapMode() const override { return m_bPwrnapMode; }
    void SetSharedPrinter(int flag, const std::wstring& server) override;
    int GetTranslated() const override { return m_bTranslated; }
    void SetTranslated(int flag) override { m_bTranslated = flag; }
    const std::wstring& GetDeviceID() const override { return m_szDeviceID; }
    int GetNotGMMode() const { return m_bNotGMMode; }
    void SetNotGMMode(int flag) { m_bNotGMMode = flag; }
    const std::wstring& GetTonerOrderPathValue() const { return m_strTonerOrderPath; }
    const std::wstring& GetCommunity() const override { return m_szCommunity; }
    void SetCommunity(const std::wstring& community) override;
    CParser& Parser() override { return m_parser; }
    const CParser& Parser() const override { return m_parser; }
    int GetShowTonerLevel() const override { return m_bShowTonerLevel; }
    void SetShowTonerLevel(int flag) override { m_bShowTonerLevel = flag; }
    int GetIsOEM() const override { return m_bIsOEM; }
    void SetIsOEM(int flag) override { m_bIsOEM = flag; }
    const std::wstring& GetOEMName() const { return m_strOEMName; }
    void SetOEMName(const std::wstring& name) override { m_strOEMName = name; }
    const std::wstring& GetServiceTag() const override { return m_strServiceTag; }
    const std::array<SMTrayEntry, kTrays>& GetTrays() const override { return m_trays; }

private:
    // The job conditions of port P after its job table was read (or skipped).
    void JobConditionStep(PrinterPort& port, const wchar_t* name, bool usbMonitoring);
    // The message of a successful decode: the record's nation, then "EN".
    void MessageStep(const std::wstring& nation);
    // The connection's USB and network halves.
    int ConnectUSB(const ModelInfo& info);
    int ConnectNetwork(const ModelInfo& info);
    // The service tag behind its caption (OSSIN builds).
    void ReadServiceTag(PrinterPort& port);
    // The network port the address selects (23 IPv6, 2 IPv4); null for another kind or none made.
    NetworkPrinterPort* SelectedNetworkPort(int kind) const;
    // The port of the record's address for a re-poll or job poll; null when there is none.
    NetworkPrinterPort* PolledNetworkPort(const ModelInfo& info, int& kind);
    // Wakes a sleeping USB printer; 0 when it stays asleep.
    int WakeIfAsleep(const std::wstring& portName);
    // Fails the poll (0) when the device does not answer while the queue holds a pending job.
    int SpoolerPendingRule(PrinterPort& port, const wchar_t* failure);
    // The spooler's pending flag of a job poll.
    void TakeSpoolerPending(PrinterPort& port);
    // The port's document path when it fits.
    void TakeDocumentPath(const PrinterPort& port);
    // The job table unless in power-save mode; 0 when it failed and that is fatal.
    int ReadJobTable(PrinterPort& port, bool fatal, const wchar_t* failure);
    // Status, document, job table and job conditions of a network connection or re-poll.
    int NetworkDocumentAndJobs(NetworkPrinterPort& port, int kind, const wchar_t* name);
    // The decode of the received document and its message.
    int DecodeWithMessage(const ModelInfo& info);
    // The matched entry's key into the status key and code, and its flags.
    void ApplyStatusEntry(const std::wstring& key);
    // Fills the lookup bytes and finds the matching entry.
    std::optional<std::wstring> LookUpStatus();
    // The language file, read again when it changed; null when it is missing.
    const IniFile* LanguageFile();
    // The nation section's value of the key in the language file, cut to `size` - 1; empty when none.
    std::wstring ProfileString(const std::wstring& section, const std::wstring& key, std::size_t size);
    // The maker's or build's localization interface for the OEM; null for another OEM name.
    IQVRLocalize_CALDER* ChosenServer(int& build) const;
    // Starts a program with arguments; true when it started.
    bool StartProgram(const std::wstring& program, const std::vector<std::wstring>& arguments);

    std::wstring m_szModuleDir;
    std::wstring m_szModelDir;
    std::wstring m_szGlintpadModelDir;
    std::uint8_t m_byStatusClass = 0;
    mutable std::mutex m_statusTextLock;
    std::wstring m_szStatusText;
    std::wstring m_szLocalizedStatus;
    std::uint8_t m_byTonerLevel[8] = {};
    int m_bUserGuideInstalled = 0;
    std::wstring m_szPrinterImage;
    std::vector<Spooler::Printer> m_ppi;
    std::vector<Spooler::Port> m_pti;
    std::uint8_t m_byStatus[8] = {};
    std::uint8_t m_byStatusLookup[8] = {};
    std::wstring m_szReceivedXml;
    std::wstring m_szGMTrsPath;
    std::wstring m_szDriverTrsPath;
    std::wstring m_szMakerKey;
    CStrTableList m_driverStrings;
    int m_bHelpRedirect = 0;
    int m_bHelpFileFound = 0;
    mutable std::mutex m_userGuideLock;
    std::wstring m_strUserGuideDir;
    std::wstring m_strUserGuideFile;
    std::wstring m_szHelpURL;
    std::wstring m_strRedirectPage;
    std::array<std::wstring, static_cast<int>(SMCaption::Count)> m_captions;
    std::wstring m_szNation;
    std::wstring m_szGMText;
    int m_bHasTrayList = 0;
    int m_nTrayCount = 0;
    int m_bIsPreparing = 0;
    int m_bIsPrinting = 0;
    int m_bIsCompleted = 0;
    int m_bIsDisconnected = 1;
    int m_bIsJobAccountErrorEnd = 0;
    int m_bIsSpoolerPending = 0;
    int m_bIsCancel = 0;
    int m_bIsMultipleJobs = 0;
    std::unique_ptr<USBPrinterPort> m_pUSBPrinterPort;
    std::unique_ptr<IPv4NetworkPrinterPort> m_pIPv4PrinterPort;
    std::unique_ptr<IPv6NetworkPrinterPort> m_pIPv6PrinterPort;
    int m_bXmlRead = 0;
    int m_bLowTonerStatus = 0;
    int m_bIgnorePrintingStatus = 0;
    int m_bRefreshed = 0;
    // Whether the last decode found the status's entry; whether the status answer was short.
    int m_bStatusFound = 0;
    bool m_bStatusShort = false;
    std::wstring m_szStatusCode;
    std::wstring m_szGeneralTag;
    std::wstring m_szGMLookup;
    int m_nNetworkType = 0;
    int m_bPwrnapMode = 0;
    int m_bSharedPrinter = 0;
    std::wstring m_szSharedServer;
    int m_bTranslated = 0;
    std::wstring m_szDeviceID;
    int m_bNotGMMode = 1;
    std::wstring m_szLanguageName;
    std::wstring m_strTonerOrderPath;
    std::wstring m_szCommunity;
    CParser m_parser;
    int m_bShowTonerLevel = 0;
    int m_bIsNoJob = 0;
    int m_bIsOEM = 0;
    std::wstring m_strOEMName;
    std::wstring m_strServiceTag;
    std::array<SMTrayEntry, kTrays> m_trays{};
    // The language file as last read, with its path and time.
    std::unique_ptr<IniFile> m_languageFile;
    std::wstring m_languageFilePath;
    long long m_languageFileTime = 0;
};

// The community of a TCP/IP port; "public" when it has none or the port is none.
void GetCommunityNameFromPortName(std::wstring& community, const std::wstring& portName);
// The address without its IPv6 zone index (the part before the first "%").
void RemoveIPv6ZoneIndex(std::wstring& out, const std::wstring& address);
// 1 when a file or folder of that name exists.
int NarrowFileExists(const std::wstring& path);
