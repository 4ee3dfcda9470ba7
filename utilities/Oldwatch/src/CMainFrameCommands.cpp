// The frame's commands for the selected printer: its status monitor, the options, the job monitor,
// the driver's settings, another printer of the list, the help and the user's guide, the device's
// page, the supplies' ordering and the scan program. Programs start with an argument vector (each
// name and address one argument, whatever it holds); pages and documents open in the desktop's
// application for them.
#include "CMainFrame.h"

#include <QUrl>

#include <cstdlib>
#include <filesystem>

#include "CDataManager.h"
#include "CDefPrnNameMgr.h"
#include "CMessageDlg.h"
#include "COldwatchApp.h"
#include "Oldwatch.h"
#include "OptionRoutines.h"
#include "SMgrOptDlg.h"
#include "plat/folders.h"
#include "plat/text.h"
#include "plat/trace.h"

namespace oldwatch {

namespace {

bool fileExists(const std::wstring& path)
{
    std::error_code e;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(plat::toUtf8(path)), e);
}

std::wstring joinPath(const std::wstring& folder, const std::wstring& name)
{
    if (folder.empty())
        return name;
    return folder.back() == L'/' ? folder + name : folder + L"/" + name;
}

// An address as a URL's host: an IPv6 one in brackets without its zone.
std::wstring urlHost(const std::wstring& address)
{
    const bool v6 =
        address.find(L':') != std::wstring::npos || PrinterInfoManager::Is_IPv4_IPv6(address) == 23;
    if (!v6)
        return address;
    return L"[" + address.substr(0, address.find(L'%')) + L"]";
}

// The scheduler's web address: the one CUPS_SERVER names, else the local one.
std::wstring schedulerAddress()
{
    const char* server = std::getenv("CUPS_SERVER");
    std::string s = server != nullptr ? server : "";
    if (s.empty() || s[0] == '/')
        s = "localhost:631";
    else if (s.find(':') == std::string::npos)
        s += ":631";
    return plat::fromUtf8(s);
}

void busyMessage()
{
    ShowManagerMessage(L"BUSY_ERR_TITLE", L"BUSY_ERR_MSG", L"OK_BUTTON");
}

} // namespace

void CMainFrame::OnCommand(UINT id)
{
    switch (id) {
    case kCmdOpen:
        OnSMOpen();
        return;
    case kCmdOptions:
        OnSMSetting();
        return;
    case kCmdJobMonitor:
        OnLaunchJobMonitor();
        return;
    case kCmdDriverProperty:
        OnShowPrinterDriverProperty();
        return;
    case kCmdHelp:
        OnHelp();
        return;
    case kCmdDevicePage:
        OnDevicePage();
        return;
    case kCmdOrderSupplies:
        OnOrderSupplies();
        return;
    case kCmdTarkinOrder:
        OnTarkinOrderSupplies();
        return;
    case kCmdScanManager:
        OnScanManager();
        return;
    case kCmdOssinOrder:
        OnOssinOrderSupplies();
        return;
    default:
        if (id >= kCmdPrinterFirst && id <= kCmdPrinterLast)
            OnTrayAppendMenu(id);
        return;
    }
}

void CMainFrame::OnSMOpen()
{
    const COldwatchApp* app = App();
    if (app == nullptr)
        return;
    if (app->SmMode() != 0 && !app->IsOssin()) {
        OnHelp();
        return;
    }
    if (VersionCode() == 1)
        gDefPrnMgr.Refresh();
    if (gDefPrnMgr.GetSizeOfPrinter() == 0) {
        gDataMgr.SetFatalError(1);
        ShowFatalError();
        return;
    }
    if (gDataMgr.GetFatalError() != 0) {
        gDataMgr.SetFatalError(0);
        ReloadSelectedModel();
    }
    if (app->SmMode() != 0 && gDataMgr.Values().IsTroubleShooting == 0)
        return;
    const std::wstring selected = gDefPrnMgr.GetDefaultPrinterName();
    if (!m_szCurrentRunningPrinter.empty() && m_szCurrentRunningPrinter != selected) {
        ShowManagerMessage(L"FATAL_ERR_TITLE", L"SM_OTHERPORT", L"OK_BUTTON");
        return;
    }
    PrinterInfoManager& info = gDefPrnMgr.PrinterInfo();
    info.SetPrinterKey(selected);
    m_jobW = SMJobRecordW{};
    SetField(m_jobW.longPrinterName, Cut(selected, 220));
    SetField(m_jobW.printerName, Cut(selected, kShortNameMax));
    m_currentPrinter = PrinterNameOf(m_jobW);
    std::wstring port;
    if (!info.GetPortName(port))
        return;
    SetField(m_jobW.portName, port);
    m_currentPort = FieldText(m_jobW.portName);
    SetField(m_jobW.vendor, Cut(app->DataFilePath(), kShortNameMax));
    m_jobW.jobId = m_jobW.generatedJobId = kUserJobId;
    m_jobA.jobId = m_jobA.generatedJobId = kUserJobId;
    plat::postMessage(handle(), kMsgJobStarted, 0, 0);
}

void CMainFrame::OnSMSetting()
{
    if (gDataMgr.GetFatalError() != 0) {
        ShowFatalError();
        return;
    }
    std::wstring path;
    if (App() == nullptr || !ModelValue(L"SMOptionPath", path))
        return;
    if (App()->VendorName() == L"Veltor") {
        if (m_options == nullptr) {
            m_options = new SMgrOptDlg(handle());
            m_options->Open();
        } else {
            m_options->show();
            m_options->raise();
            m_options->activateWindow();
        }
        return;
    }
    if (!path.empty())
        StartProgram(path, {L"/option"});
}

void CMainFrame::OnLaunchJobMonitor()
{
    if (gDataMgr.GetFatalError() != 0) {
        ShowFatalError();
        return;
    }
    std::wstring jobMonitor;
    if (!ModelValue(L"JobMonPath", jobMonitor))
        return;
    PrinterInfoManager& info = gDefPrnMgr.PrinterInfo();
    const std::wstring selected = gDefPrnMgr.GetDefaultPrinterName();
    std::wstring address;
    const bool found = info.GetIPAddress(selected, address);
    if (gDataMgr.LoadJobStatusURL() != 0) {
        info.SetPrinterKey(selected);
        std::wstring port;
        if (!info.GetPortName(port))
            return;
        if (info.IsSupportedNetworkPort(port) && found)
            OpenDocument(L"http://" + urlHost(address) + L"/" + gDataMgr.JobStatusURL());
        return;
    }
    if (found && !jobMonitor.empty())
        StartProgram(jobMonitor, {L"#" + address + L"#", L"%" + gDefPrnMgr.GetDefaultDriverName() + L"%"});
}

// The scheduler's page of the queue; a 32-bit manager on a 64-bit system had no caller for it.
void CMainFrame::OnShowPrinterDriverProperty()
{
    if (gDataMgr.GetFatalError() != 0) {
        ShowFatalError();
        return;
    }
    if (App() != nullptr && App()->Is64Bit()) {
        plat::trace("Oldwatch: no 64-bit caller for the driver's settings");
        return;
    }
    const QString name = QString::fromStdWString(Cut(gDefPrnMgr.GetDefaultPrinterName(), 1023));
    if (name.isEmpty())
        return;
    OpenDocument(L"http://" + schedulerAddress() + L"/printers/" +
                 QString::fromLatin1(QUrl::toPercentEncoding(name)).toStdWString());
}

void CMainFrame::OnTrayAppendMenu(UINT command)
{
    const std::size_t index = command - kCmdPrinterFirst;
    if (index >= gDefPrnMgr.GetSizeOfPrinter())
        return;
    gDefPrnMgr.SelectByIndex(index);
    m_currentPrinter = gDefPrnMgr.GetDefaultPrinterName();
    if (m_tray)
        m_tray->SetTooltipText(m_currentPrinter);
    if (gDataMgr.GetFatalError() != 0 || gDataMgr.Values().ModelName != gDefPrnMgr.GetDefaultModelName()) {
        gDataMgr.SetFatalError(0);
        ReloadSelectedModel();
    }
}

void CMainFrame::OnHelp()
{
    if (gDataMgr.GetFatalError() != 0) {
        ShowFatalError();
        return;
    }
    if (gDataMgr.LocalHelp() != 0) {
        const std::wstring code = gDataMgr.LanguageCode().empty() ? L"en" : gDataMgr.LanguageCode();
        std::wstring help = joinPath(gDataMgr.BaseFolder(), L"help/help_" + code + L".chm");
        if (!fileExists(help))
            help = joinPath(gDataMgr.BaseFolder(), L"help/help_EN.chm");
        if (!fileExists(help))
            return;
        OpenDocument(help);
        return;
    }
    gDataMgr.LoadUserGuideInfo();
    if (gDataMgr.UserGuide() == 0)
        return;
    std::wstring guide = Cut(joinPath(gDataMgr.HTMLUserGuidePath(), gDataMgr.HTMLUserGuideIndexFile()), 511);
    if (!fileExists(guide))
        guide = joinPath(gDataMgr.HTMLUserGuidePath(), gDataMgr.Values().UserGuideIndex);
    if (!fileExists(guide)) {
        ShowManagerMessage(L"FATAL_ERR_TITLE", L"GUIDE_ERROR", L"OK_BUTTON");
        return;
    }
    OpenDocument(guide);
}

void CMainFrame::OnDevicePage()
{
    if (gDataMgr.GetFatalError() != 0) {
        busyMessage();
        ShowFatalError();
        return;
    }
    PrinterInfoManager& info = gDefPrnMgr.PrinterInfo();
    const std::wstring selected = gDefPrnMgr.GetDefaultPrinterName();
    std::wstring address;
    const bool found = info.GetIPAddress(selected, address);
    info.SetPrinterKey(selected);
    std::wstring port;
    if (!info.GetPortName(port))
        return;
    if (info.IsSupportedNetworkPort(port) && found) {
        OpenDocument(L"http://" + urlHost(address) + L"/");
        return;
    }
    if (!info.IsUSB(port) && !PrinterInfoManager::IsLPT(port))
        return;
    if (m_monitorPrinting) {
        busyMessage();
        return;
    }
    StartProgram(joinPath(gDataMgr.BaseFolder(), gDataMgr.Values().psuname), {});
}

// A 32-bit manager on a 64-bit system had no caller for the page.
void CMainFrame::OnOrderSupplies()
{
    if (gDataMgr.GetFatalError() != 0) {
        ShowFatalError();
        return;
    }
    const OptsValues& v = gDataMgr.Values();
    const std::wstring url =
        v.IsXML != 0 ? v.XMLOrderURL : Cut(v.OrderURL, 1023) + L"?ModelCode=" + v.ModelID + L"&TonerCode=";
    if (App() != nullptr && App()->Is64Bit()) {
        plat::trace("Oldwatch: no 64-bit caller for the order page");
        return;
    }
    OpenDocument(url);
}

// The launcher gets its items as one comma-separated argument.
void CMainFrame::OnTarkinOrderSupplies()
{
    if (gDefPrnMgr.SelectedIndex() >= gDefPrnMgr.GetSizeOfPrinter())
        return;
    const OptsValues& v = gDataMgr.Values();
    if (v.IsHosaTarkin != 0) {
        OpenDocument(Cut(v.OrderURL, 1023));
        return;
    }
    std::wstring items = gDataMgr.PanelMgrName() + L"," + v.MDL + L"," + v.ModelName + L"," +
                         gDefPrnMgr.GetDefaultPrinterName() + L"," + gDataMgr.LanguageCode();
    std::wstring address;
    if (gDefPrnMgr.PrinterInfo().GetIPAddressByName(address, gDefPrnMgr.GetDefaultPortName()) &&
        !address.empty())
        items += L"," + address;
    StartProgram(joinPath(gDataMgr.BaseFolder(), L"OrderSup/Launcher.exe"), {items});
}

void CMainFrame::OnOssinOrderSupplies()
{
    if (gDefPrnMgr.SelectedIndex() >= gDefPrnMgr.GetSizeOfPrinter())
        return;
    StartProgram(joinPath(gDataMgr.BaseFolder(), L"Qorder.exe"), {});
}

void CMainFrame::OnScanManager()
{
    const std::wstring folder = plat::fromUtf8(plat::programFilesDir().string());
    if (folder.empty() || App() == nullptr)
        return;
    StartProgram(joinPath(folder, L"Twain_32/" + App()->VendorName() + L"/Tolvane.exe"), {});
}

} // namespace oldwatch
