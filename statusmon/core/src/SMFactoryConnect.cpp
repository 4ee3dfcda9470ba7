// Connection and polling: the port of the monitored printer created and polled, the job
// conditions of each poll, and the power-save check and wake-up before a poll. Each poll reads the
// printer's queue and its jobs once (the port's spooler snapshot), however often its steps ask.
#include "EngineText.h"
#include "SMFactory.h"
#include "UserLog.h"
#include "statusmon/IPv4NetworkPrinterPort.h"
#include "statusmon/IPv6NetworkPrinterPort.h"
#include "statusmon/USBControlPort.h"
#include "statusmon/USBPrinterPort.h"

using enginetext::cut;

namespace {

// The longest document path taken from a port.
constexpr std::size_t kMaxDocumentPath = 512;

// The address without its zone index.
std::wstring withoutZone(const std::wstring& address)
{
    std::wstring out;
    RemoveIPv6ZoneIndex(out, address);
    return out;
}

} // namespace

// No-job, preparing, printing, completion (with the cancel indication) and account-error end.
void SMFactory::JobConditionStep(PrinterPort& port, const wchar_t* name, bool usbMonitoring)
{
    m_bIsNoJob = port.CheckNoJob();
    SMLOG(L"m_bIsNoJob in %ls >> %d", name, m_bIsNoJob);
    const bool preparing =
        port.CheckConditionPreparing() || port.GetSpoolerStatus() == PrinterPort::SPOOLER_JOB_SPOOLING;
    m_bIsPreparing = preparing && !port.IsPrinting() ? 1 : 0;
    SMLOG(m_bIsPreparing ? L"********************************!!!!!preparing..."
                         : L"********************************!!!!!preparing not yet");
    m_bIsPrinting = port.IsPrinting();
    SMLOG(m_bIsPrinting ? L"********************************!!!!!printing..."
                        : L"********************************!!!!!printing not yet");
    int cancel = 0;
    if (port.CheckConditionComplete(cancel) || cancel != 0) {
        m_bIsCompleted = 1;
        SMLOG(L"[%d]CheckConditionComplete********************************!!!!!completed...=========== "
              L"bIsCancel = %d",
              __LINE__, cancel);
        m_bIsMultipleJobs = port.IsMultipleJobs();
        if (m_bIsMultipleJobs)
            SMLOG(L"[%d] IsMultipleJobs() TRUE", __LINE__);
        else if (usbMonitoring)
            SMLOG(L"[%d] IsMultipleJobs() FALSE", __LINE__);
    } else {
        m_bIsCompleted = 0;
        SMLOG(
            L"[%d]CheckConditionComplete********************************!!!!!completed not yet...=========== "
            L"bIsCancel = %d",
            __LINE__, cancel);
    }
    if (cancel != 0)
        m_bIsCancel = cancel;
    m_bIsJobAccountErrorEnd = port.IsCurrentJobAccountError();
    if (m_bIsJobAccountErrorEnd)
        SMLOG(L"********************************!!!!!m_bIsJobAccountErrorEnd occurs");
}

// The message of the record's nation, else English.
void SMFactory::MessageStep(const std::wstring& nation)
{
    if (SetLocalizedMessage(nation))
        return;
    SMLOG(L"current nation : %ls", nation.c_str());
    if (!SetLocalizedMessage(L"EN"))
        SMLOG(L"Failed to set status localized message.");
    SMLOG(L"EN string displays");
}

// The caption and the tag, at most 7 characters of it.
void SMFactory::ReadServiceTag(PrinterPort& port)
{
    if (!enginetext::sameWord(m_strOEMName, "OSSIN"))
        return;
    std::wstring tag;
    port.GetServiceTag(tag);
    m_strServiceTag = Caption(SMCaption::OssinServiceTag) + L" : " + cut(tag, 7);
}

// The network port of the address kind.
NetworkPrinterPort* SMFactory::SelectedNetworkPort(int kind) const
{
    if (kind == kIPv6)
        return m_pIPv6PrinterPort.get();
    if (kind == kIPv4)
        return m_pIPv4PrinterPort.get();
    return nullptr;
}

// A sleeping USB printer woken and waited for; 0 when it does not wake.
int SMFactory::WakeIfAsleep(const std::wstring& portName)
{
    if (CheckPwrnapMode(1, portName) != 1)
        return 1;
    SMLOG(L"Pwrnap Mode Pwrnap Mode Pwrnap Mode Pwrnap Mode Pwrnap Mode");
    if (WakeUpNWaitOnUSB(portName) != 1) {
        SMLOG(L"Failed to WakeUpNWaitOnUSB");
        return 0;
    }
    SMLOG(L"Succeed to WakeUpNWaitOnUSB");
    m_bPwrnapMode = 0;
    return 1;
}

// A device that does not answer while the queue holds a pending job fails the poll; a device that
// answers leaves the spooler's pending flag.
int SMFactory::SpoolerPendingRule(PrinterPort& port, const wchar_t* failure)
{
    if (!port.GetStatus() && port.GetSpoolerStatus() == PrinterPort::SPOOLER_JOB_PENDING) {
        SMLOG(failure);
        m_bIsSpoolerPending = 1;
        m_bIsDisconnected = 1;
        return 0;
    }
    m_bIsSpoolerPending = port.GetSpoolerStatus() == PrinterPort::SPOOLER_JOB_PENDING ? 1 : 0;
    return 1;
}

// The port's document path when it fits.
void SMFactory::TakeDocumentPath(const PrinterPort& port)
{
    if (port.GetXmlFilePath().size() <= kMaxDocumentPath)
        m_szReceivedXml = port.GetXmlFilePath();
}

// The job table and its dump, skipped in power-save mode; 0 only when a failure is fatal.
int SMFactory::ReadJobTable(PrinterPort& port, bool fatal, const wchar_t* failure)
{
    if (m_bPwrnapMode == 1)
        return 1;
    if (!port.GetJobTable()) {
        SMLOG(failure);
        if (fatal)
            return 0;
    }
    port.DumpJobTable();
    return 1;
}

// The decode of the received document, then the message of the record's nation.
int SMFactory::DecodeWithMessage(const ModelInfo& info)
{
    if (!LoadStatusFromXml()) {
        SMLOG(L"Failed to set status message.");
        return 0;
    }
    // A status the document has no entry for reads as such, never as the last one found.
    if (m_bStatusFound == 0)
        SetLocalizedStatus(Caption(SMCaption::StatusNotAvailable));
    else
        MessageStep(info.szNation);
    return 1;
}

// The spooler's pending flag of a job poll.
void SMFactory::TakeSpoolerPending(PrinterPort& port)
{
    m_bIsSpoolerPending = port.GetSpoolerStatus() == PrinterPort::SPOOLER_JOB_PENDING ? 1 : 0;
    if (m_bIsSpoolerPending)
        SMLOG(L"********************************!!!!!spooler pending...");
}

// The spooler snapshot and the model folder, then the port of the record's kind.
int SMFactory::ConnectPort(const ModelInfo& info)
{
    if (!FindPrinters()) {
        SMLOG(L"Failed to FindPrinters.");
        return 0;
    }
    SetCurrentModelDirectory(info.szModelName);
    SMLOG(L"current model directory = %ls", m_szModelDir.c_str());
    if (info.byPortKind == 1)
        return ConnectUSB(info);
    if (info.byPortKind == 0)
        return ConnectNetwork(info);
    SMLOG(L"Failed to connect port on SMFactory::ConnectPort().");
    return 0;
}

// A sleeping printer woken first; then the port, its status, document, job table and decode.
int SMFactory::ConnectUSB(const ModelInfo& info)
{
    if (!WakeIfAsleep(info.szPortName))
        return 0;
    m_pUSBPrinterPort =
        std::make_unique<USBPrinterPort>(info.szPortName, info.szPrinterName, info.szModelName);
    USBPrinterPort& port = *m_pUSBPrinterPort;
    const SpoolerSnapshotScope snapshot(&port);
    if (port.CheckResolveControlPort() == 1 &&
        !SpoolerPendingRule(port, L"Failed to get Device connection with USB and spooler job pending."))
        return 0;
    m_szDeviceID = cut(port.GetUSBDeviceId(), kPathLength - 1);
    ReadServiceTag(port);
    TakePortStatus(port, false);
    if (!port.GetXmlFile()) {
        SMLOG(L"Failed to m_pUSBPrinterPort->GetXmlFile().");
        return 0;
    }
    TakeDocumentPath(port);
    if (!ReadJobTable(port, true, L"Failed to m_pUSBPrinterPort->GetJobTable()."))
        return 0;
    JobConditionStep(port, L"m_pUSBPrinterPort", false);
    m_bIsNoJob = port.CheckNoJob();
    if (!DecodeWithMessage(info))
        return 0;
    CheckUserGuideInstalled(info.szModelName);
    ReadUSBTrays();
    return 1;
}

// The community, the power-save flag, the port of the address kind, then the first poll.
int SMFactory::ConnectNetwork(const ModelInfo& info)
{
    const std::wstring& address = info.szAddress;
    const int kind = SelectIPAddress(address);
    if (kind == kIPv6 && m_szCommunity.empty())
        GetCommunityNameFromPortName(m_szCommunity, withoutZone(address));
    else if (kind == kIPv4 && m_szCommunity.empty())
        GetCommunityNameFromPortName(m_szCommunity, info.szPortName);
    else if (kind != kIPv6 && kind != kIPv4)
        m_szCommunity = L"public";
    if (CheckPwrnapMode(0, address, m_szCommunity) == 1)
        SMLOG(L"Pwrnap Mode Pwrnap Mode Pwrnap Mode Pwrnap Mode Pwrnap Mode");

    NetworkPrinterPort* port = nullptr;
    if (kind == kIPv6) {
        const std::wstring bare = withoutZone(address);
        m_pIPv6PrinterPort = std::make_unique<IPv6NetworkPrinterPort>(bare, info.szPrinterName,
                                                                      info.szModelName, bare, m_szCommunity);
        m_nNetworkType = 6;
        port = m_pIPv6PrinterPort.get();
    } else if (kind == kIPv4) {
        m_pIPv4PrinterPort = std::make_unique<IPv4NetworkPrinterPort>(
            info.szPortName, info.szPrinterName, info.szModelName, address, m_szCommunity);
        m_nNetworkType = 4;
        port = m_pIPv4PrinterPort.get();
    } else {
        SMLOG(L"Invalid IP address for Is_IPv4_IPv6.");
        return 0;
    }
    const SpoolerSnapshotScope snapshot(port);
    if (m_bSharedPrinter == 1) {
        port->SetSharedPrinterMode(1);
        port->SetSharedPrinterServerName(m_szSharedServer);
    }
    if (kind == kIPv6 && port->GetSpoolerStatus() == PrinterPort::SPOOLER_JOB_PENDING) {
        SMLOG(L"********************************!!!!!spooler pending...");
        m_bIsDisconnected = 1;
        return 0;
    }
    if (!SpoolerPendingRule(*port, L"Failed to get Device connection with Network and spooler job pending."))
        return 0;
    m_szDeviceID = cut(port->GetDeviceId(), kPathLength - 1);
    port->CheckP2Mode();
    ReadServiceTag(*port);
    if (!NetworkDocumentAndJobs(*port, kind, kind == kIPv6 ? L"IPv6" : L"IPv4") || !DecodeWithMessage(info))
        return 0;
    CheckUserGuideInstalled(info.szModelName);
    return 1;
}

// A network poll's status, document (its failure fails the poll), job table and job conditions.
int SMFactory::NetworkDocumentAndJobs(NetworkPrinterPort& port, int kind, const wchar_t* name)
{
    TakePortStatus(port, true);
    if (!port.GetXmlFile()) {
        SMLOG(kind == kIPv6 ? L"Failed to get XML File through IPv6"
                            : L"Failed to get XML File through IPv4");
        return 0;
    }
    TakeDocumentPath(port);
    ReadJobTable(port, false,
                 kind == kIPv6 ? L"Failed to m_pIPv6PrinterPort->GetJobTable()"
                               : L"Failed to m_pIPv4PrinterPort->GetJobTable()");
    JobConditionStep(port, name, false);
    return 1;
}

// The existing port polled again, its document fetched again.
int SMFactory::RefreshPortStatus(const ModelInfo& info)
{
    if (info.byPortKind == 1) {
        if (!m_pUSBPrinterPort)
            return 0;
        USBPrinterPort& port = *m_pUSBPrinterPort;
        const SpoolerSnapshotScope snapshot(&port);
        if (!WakeIfAsleep(info.szPortName))
            return 0;
        if (port.CheckResolveControlPort() == 1 &&
            !SpoolerPendingRule(port, L"Failed to get Device connection with USB and spooler job pending."))
            return 0;
        TakePortStatus(port, false);
        if (!port.GetXmlFile())
            SMLOG(L"Failed to m_pUSBPrinterPort->GetXmlFile().");
        else
            TakeDocumentPath(port);
        if (!ReadJobTable(port, true, L"Failed to m_pUSBPrinterPort->GetJobTable()."))
            return 0;
        JobConditionStep(port, L"USB", false);
        m_bIsNoJob = port.CheckNoJob();
        if (!DecodeWithMessage(info))
            return 0;
        ReadUSBTrays();
        return 1;
    }
    if (info.byPortKind != 0) {
        SMLOG(L"Failed to connect port on SMFactory::ConnectPort().");
        return 0;
    }
    if (CheckPwrnapMode(0, info.szAddress, m_szCommunity) == 1)
        SMLOG(L"Pwrnap Mode Pwrnap Mode Pwrnap Mode Pwrnap Mode Pwrnap Mode");
    int kind = 0;
    NetworkPrinterPort* port = PolledNetworkPort(info, kind);
    const SpoolerSnapshotScope snapshot(port);
    if (!port ||
        !SpoolerPendingRule(*port,
                            L"Failed to get Device connection with Network and spooler job pending.") ||
        !NetworkDocumentAndJobs(*port, kind, kind == kIPv6 ? L"m_pIPv6PrinterPort" : L"m_pIPv4PrinterPort"))
        return 0;
    m_bIsNoJob = port->CheckNoJob();
    return DecodeWithMessage(info);
}

// The network port the record's address selects; null (logged for another kind of address) when
// there is none.
NetworkPrinterPort* SMFactory::PolledNetworkPort(const ModelInfo& info, int& kind)
{
    kind = SelectIPAddress(info.szAddress);
    if (kind != kIPv4 && kind != kIPv6) {
        SMLOG(L"Invalid IP address for Is_IPv4_IPv6.");
        return nullptr;
    }
    return SelectedNetworkPort(kind);
}

// Status and job table only, decoded against the document read before.
int SMFactory::StartJobMonitoring(const ModelInfo& info)
{
    if (info.byPortKind == 1) {
        if (!m_pUSBPrinterPort)
            return 0;
        USBPrinterPort& port = *m_pUSBPrinterPort;
        const SpoolerSnapshotScope snapshot(&port);
        TakeSpoolerPending(port);
        if (m_bPwrnapMode == 0 && m_bIsDisconnected == 1 && port.CheckResolveControlPort() != 1) {
            SMLOG(L"Failed to CheckResolveControlPort() through USB.");
            return 0;
        }
        if (!port.GetStatus()) {
            SMLOG(L"Failed to get Device connection with USB.");
            return 0;
        }
        TakePortStatus(port, false);
        if (!ReadJobTable(port, true, L"Failed to m_pUSBPrinterPort->GetJobTable()."))
            return 0;
        JobConditionStep(port, L"USB", true);
        RefreshStatusLocalizedMessage();
        ReadUSBTrays();
        return 1;
    }
    if (info.byPortKind != 0) {
        SMLOG(L"Failed to connect port on SMFactory::StartJobMonitoring().");
        return 0;
    }
    int kind = 0;
    NetworkPrinterPort* port = PolledNetworkPort(info, kind);
    if (!port)
        return 0;
    // The queue's question goes out with the snapshot; the device is read while the scheduler
    // answers it.
    const SpoolerSnapshotScope snapshot(port);
    if (!port->GetStatus()) {
        TakeSpoolerPending(*port);
        SMLOG(L"Failed to get Device connection with Network.");
        return 0;
    }
    TakePortStatus(*port, true);
    ReadJobTable(*port, false,
                 kind == kIPv6 ? L"Failed to m_pIPv6PrinterPort->GetJobTable()"
                               : L"Failed to m_pIPv4PrinterPort->GetJobTable()");
    TakeSpoolerPending(*port);
    JobConditionStep(*port, kind == kIPv6 ? L"IPv6" : L"IPv4", false);
    RefreshStatusLocalizedMessage();
    return 1;
}

// USB asks the device's power state over vendor requests, the network one SNMP value.
int SMFactory::CheckPwrnapMode(int usb, const std::wstring& portOrAddress, const std::wstring& community)
{
    if (usb == 1)
        m_bPwrnapMode = isPowerSaveMode_USB(L"", portOrAddress) == 1 ? 1 : 0;
    else if (usb == 0)
        m_bPwrnapMode = isPowerSaveMode_Network(portOrAddress, community) == 1 ? 1 : 0;
    else
        m_bPwrnapMode = 0;
    return m_bPwrnapMode;
}

// Only a printer that woke counts.
int SMFactory::WakeUpNWaitOnUSB(const std::wstring& portName)
{
    return WakeUpAndWaitOnUSB(L"", portName);
}
