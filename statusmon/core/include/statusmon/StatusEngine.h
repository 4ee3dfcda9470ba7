// The status engine as the status monitor's windows and other callers see it: the connection and
// the polls of the monitored printer, what the last poll found (class, status bytes, toner levels,
// job conditions, trays, the displayed message), the captions of the language file, and the help,
// web pages and companion programs. The engine itself (SMFactory, its ports and its tables) stays
// inside the core's folder.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "statusmon/CParser.h"

class PrinterPort;

// The main dialog's record of the monitored printer, handed to every poll.
struct ModelInfo {
    std::wstring szPrinterName;  // 255 characters
    std::wstring szModelName;    // 255
    std::uint8_t byPortKind = 0; // 1 USB, 0 network
    std::wstring szAddress;      // 255: IPv4, IPv6 (maybe with a zone) or a host name
    std::wstring szNation;       // 2: the language's nation code
    std::wstring szPortName;     // 255
};

// One tray row of a USB device: capacity and level as the port keeps them, paper size, name.
struct SMTrayEntry {
    std::int32_t nCapacity = 0;
    std::int32_t nLevel = 0;
    std::wstring szPaperSize; // 63 characters
    std::wstring szTrayName;  // 191
};

// The captions of the language file, in the order they are read.
enum class SMCaption {
    Close,
    UsersGuide,
    Troubleshooting,
    OrderSupplies,
    Option,
    Black,
    Cyan,
    Magenta,
    Yellow,
    NotAvailable,
    Tray,
    PaperSize,
    Capacity,
    PaperLevel,
    Tray1,
    Tray2,
    Tray3,
    Tray4,
    Tray5,
    MPTray,
    Tray1HCF,
    Tray2HCF,
    Tray3HCF,
    Tray4HCF,
    Tray5HCF,
    DisplayPrintingStatus,
    OK,
    Cancel,
    SettingsOption,
    PrintingJobAlert,
    WebTroubleshooting,
    PortNotConnected,
    CommunicationFailure,
    PleaseWait,
    Preparing,
    Printing,
    Completed,
    CanceledByOperator,
    WindowTitle,
    PrinterStatus,
    Exit,
    EstimatedValue,
    JobAccountingFailed,
    StatusNotAvailable,
    JobPending,
    OtherPrinterMonitored,
    ChangeMonitoredPrinter,
    OssinServiceTag,
    Count
};

class StatusEngine {
public:
    static constexpr int kTrays = 6;

    // A new engine.
    static std::unique_ptr<StatusEngine> Create();
    virtual ~StatusEngine() = default;

    // The address of the port's TCP/IP configuration (host name first), resolved; 1 when it
    // resolved (then `resolved` is 1 too).
    static int GetIPAddressFromReg(const std::wstring& portName, std::wstring& address, int& resolved);
    // 1 or 2 as the toner colour table has it, else -1.
    static int GetDeviceKindFromXml();

    // --- Port resolution ---
    // 1 for a name handled as a local USB port ("USB" in it, no ":\" and no "LPT").
    virtual int IsUSBPort(const std::wstring& portName) = 0;
    // The option file's folder of the panel program's key, whatever the mode.
    virtual void ReadOptionPath(const std::wstring& modelName) = 0;
    virtual void SetMakerKey(const std::wstring& makerWord) = 0;
    // Kept when 1 to 127 characters long.
    virtual void SetStatusText(const std::wstring& text) = 0;
    // Deletes the received status-monitor document.
    virtual void DeleteReceivedXml() = 0;
    // --- The localization server ---
    // Creates and initialises the build's server; 0 for an unknown OEM name or a failed marshalling.
    virtual int InitializeStatusMsgManager(int oemFlag, const std::wstring& oemName, const std::wstring& language) = 0;
    // The port's last status, class and toner levels; a network poll zeroes the four bytes after.
    virtual void TakePortStatus(const PrinterPort& port, bool network) = 0;
    // Reads the received document and decodes the current status; 1, or 0 (also for a cable-off key).
    virtual int LoadStatusFromXml() = 0;
    // 1 when status byte 1 is 1 and byte 2 is 5.
    virtual int IsJobPrinting() const = 0;
    // The English text of the current status key's entry.
    virtual std::wstring GetStatusXmlValue() const = 0;
    // --- Connection and polling ---
    // Chooses and creates the port for the record and runs the first full poll.
    virtual int ConnectPort(const ModelInfo& info) = 0;
    // The re-poll with the document fetched again.
    virtual int RefreshPortStatus(const ModelInfo& info) = 0;
    // The job-monitoring poll: status and job table only.
    virtual int StartJobMonitoring(const ModelInfo& info) = 0;
    // --- Captions and language files ---
    // Reads the mode and every caption of the nation; 0 when the language file is missing.
    virtual int SetLocalizedStringToControl(const std::wstring& nation) = 0;
    // The nation's translation of the key, or the key itself; empty when the file is missing.
    virtual std::wstring GetGeneralMessageText(const std::wstring& nation, const std::wstring& key) = 0;
    // The caption of a tray identifier ("Tray 1" ... "Tray 5 (HCF)"); empty for any other.
    virtual std::wstring GetTrayDisplayName(const std::wstring& trayId) const = 0;
    virtual const std::wstring& Caption(SMCaption caption) const = 0;
    virtual void CheckUserGuideInstalled(const std::wstring& modelName) = 0;
    virtual int CheckPrinterImageExisted() = 0;
    virtual int GetPrinterImageFile(int networkType) = 0;
    virtual void FindHelpRedirect() = 0;
    virtual int GetHelpFilePath() = 0;
    virtual int OpenInBrowser() = 0;
    virtual int ShowHelpInHtmlHelp() = 0;
    virtual void ShowTonerOrderWebSite(const std::wstring& modelName, const std::wstring& portName) = 0;
    // No zones here: nothing changes and the flag is 0.
    virtual void AddSetupSiteToTrustedZone(int& trustedZoneLow) = 0;
    virtual void ShowWebTroubleshooting(const std::wstring& address) = 0;
    virtual int GetSerialNumber(std::wstring& serial) = 0;
    virtual int IsInsatlledGlintpad(const std::wstring& modelName) = 0;
    virtual void BlockBalloonOnWex(int block) = 0;
    virtual std::uint8_t GetStatusClass() const = 0;
    virtual void SetStatusClass(std::uint8_t c) = 0;
    // Copies of the texts the polls write under the status-text lock.
    virtual std::wstring GetStatusText() const = 0;
    virtual std::wstring GetLocalizedStatus() const = 0;
    virtual void SetLocalizedStatus(const std::wstring& text) = 0;
    virtual std::wstring GetGeneralTag() const = 0;
    virtual const std::uint8_t* GetTonerLevels() const = 0;
    virtual const std::wstring& GetPrinterImage() const = 0;
    virtual void SetReceivedXml(const std::wstring& path) = 0;
    virtual const std::wstring& GetMakerKey() const = 0;
    // Copies: the connection thread may read the guide's key while a button asks for it.
    virtual std::wstring GetUserGuideDir() const = 0;
    virtual std::wstring GetUserGuideFile() const = 0;
    virtual int GetHasTrayList() const = 0;
    virtual int GetTrayCount() const = 0;
    virtual int GetIsPreparing() const = 0;
    virtual int GetIsPrinting() const = 0;
    virtual int GetIsCompleted() const = 0;
    virtual int GetIsDisconnected() const = 0;
    virtual void SetIsDisconnected(int flag) = 0;
    virtual int GetIsJobAccountErrorEnd() const = 0;
    virtual int GetIsSpoolerPending() const = 0;
    virtual int GetIsCancel() const = 0;
    virtual void SetIsCancel(int flag) = 0;
    virtual int GetIsMultipleJobs() const = 0;
    virtual int GetIsNoJob() const = 0;
    virtual int GetLowTonerStatus() const = 0;
    virtual void SetLowTonerStatus(int flag) = 0;
    virtual int GetIgnorePrintingStatus() const = 0;
    virtual int GetRefreshed() const = 0;
    virtual const std::wstring& GetStatusCode() const = 0;
    virtual int GetNetworkType() const = 0;
    virtual int GetPwrnapMode() const = 0;
    virtual void SetSharedPrinter(int flag, const std::wstring& server) = 0;
    virtual int GetTranslated() const = 0;
    virtual void SetTranslated(int flag) = 0;
    virtual const std::wstring& GetDeviceID() const = 0;
    virtual const std::wstring& GetCommunity() const = 0;
    virtual void SetCommunity(const std::wstring& community) = 0;
    virtual CParser& Parser() = 0;
    virtual const CParser& Parser() const = 0;
    virtual int GetShowTonerLevel() const = 0;
    virtual void SetShowTonerLevel(int flag) = 0;
    virtual int GetIsOEM() const = 0;
    virtual void SetIsOEM(int flag) = 0;
    virtual void SetOEMName(const std::wstring& name) = 0;
    virtual const std::wstring& GetServiceTag() const = 0;
    virtual const std::array<SMTrayEntry, kTrays>& GetTrays() const = 0;
    // The installation flags: the universal driver drives the queue, Wex is installed.
    virtual void SetUniversalDriverInstalled(int flag) = 0;
    virtual int GetUniversalDriverInstalled() const = 0;
    virtual void SetIsWexInstalled(int flag) = 0;
    virtual int GetIsWexInstalled() const = 0;
    // Releases the localization server's references.
    virtual void Release() = 0;
};

// A network configuration of a TCP/IP port: the community, and its IP address (else its host name,
// with the host-name flag 1). `serverName`, when given, is the print server whose spooler has the
// port. 1 when an address or host name was obtained.
int GetNetworkPortInformation(const std::wstring& portName, const std::wstring& serverName,
                              std::wstring& community, std::wstring& address, int& hostNameFlag);
