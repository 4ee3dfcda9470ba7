// A job turned into a running status monitor: the printer chosen, the monitor started with
// "/jobin", the default printer saved and the job's two records handed to the monitor's window.
#include "CMainFrame.h"

#include "CDataManager.h"
#include "CDefPrnNameMgr.h"
#include "CLiveUpdate.h"
#include "CMessageDlg.h"
#include "COldwatchApp.h"
#include "Oldwatch.h"
#include "launch/OpenerWatch.h"
#include "launch/ProgramLaunch.h"
#include "plat/process.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "statusmon/Spooler.h"

namespace oldwatch {

namespace {

constexpr int kMonitorSendMs = 5000;

} // namespace

bool CMainFrame::StartProgram(const std::wstring& program, const std::vector<std::wstring>& args) const
{
    std::vector<std::string> argv;
    for (const std::wstring& a : args)
        argv.push_back(plat::toUtf8(a));
    plat::Process process;
    if (!process.start(plat::toUtf8(program), argv)) {
        plat::trace("Oldwatch: a program did not start");
        return false;
    }
    return true;
}

bool CMainFrame::OpenDocument(const std::wstring& target) const
{
    // The menu goes on at once; a failure the opener reports later is told in a box.
    if (!OpenerWatch::Open(plat::toUtf8(target), nullptr,
                           [](const std::wstring& text) { ShowManagerText(text); })) {
        plat::trace("Oldwatch: a page or document did not open");
        return false;
    }
    return true;
}

BOOL CMainFrame::SaveDefaultPrinter(const std::wstring& printer)
{
    if (App() == nullptr)
        return FALSE;
    plat::RegKey key;
    if (key.open(HKEY_LOCAL_MACHINE, App()->ProductKey(), KEY_WRITE) != ERROR_SUCCESS ||
        key.setString(L"Default", printer) != ERROR_SUCCESS)
        return FALSE;
    if (m_tray)
        m_tray->SetTooltipText(printer);
    return TRUE;
}

void CMainFrame::ShowFatalError()
{
    if (gDataMgr.GetFatalError() != 0)
        ShowManagerMessage(L"FATAL_ERR_TITLE", L"FATAL_ERR_MSG", L"OK_BUTTON");
}

void CMainFrame::OnJobStarted()
{
    if (App() == nullptr)
        return;
    const int version = VersionCode();
    if (version == 1)
        gDefPrnMgr.Refresh();
    if (gDefPrnMgr.GetSizeOfPrinter() >= 1 && gDataMgr.GetFatalError() != 0) {
        gDataMgr.SetFatalError(0);
        ReloadSelectedModel();
    }
    if (m_monitorStatus == 0) {
        gDefPrnMgr.SetDefaultByPrinterName(m_currentPrinter);
        ReloadSelectedModel();
    }
    if (gDefPrnMgr.HasPrinterName(m_currentPrinter) == 0) {
        if (version == 1)
            gDefPrnMgr.Refresh();
        if (gDefPrnMgr.GetSizeOfPrinter() == 0) {
            gDataMgr.SetFatalError(1);
            ShowFatalError();
            return;
        }
        if (gDefPrnMgr.HasPrinterName(m_currentPrinter) == 0)
            return;
    }
    if (plat::equalsNoCaseAscii(App()->VendorName(), L"Veltor") && m_jobW.jobId == 0) {
        std::wstring monitor;
        gDefPrnMgr.PrinterInfo().GetMonitorNameByPort(m_currentPort, monitor);
        const bool network = monitor.rfind(Spooler::kTcpMonitor, 0) == 0;
        const bool usb = m_currentPort.find(L"USB") != std::wstring::npos ||
                         monitor.rfind(L"Dynamic Print Monitor", 0) == 0;
        if (network || usb) {
            std::wstring model;
            GetDefaultModelNameOnNovrel(m_currentPrinter, model);
            SetLiveUpdateRegValue(model, m_currentPort);
        }
    }
    const std::wstring selected = gDefPrnMgr.GetDefaultPrinterName();
    if (!m_szCurrentRunningPrinter.empty() ? m_szCurrentRunningPrinter != m_currentPrinter
                                           : selected != m_currentPrinter)
        return;
    std::wstring path;
    if (!ModelValue(L"SMPath", path))
        return;
    std::vector<std::wstring> args{L"/jobin"};
    if (m_jobW.jobId == kUserJobId)
        args.push_back(L"/byuser");
    StartProgram(path, args);
    SaveDefaultPrinter(selected);
    if (m_szCurrentRunningPrinter.empty())
        m_szCurrentRunningPrinter = Cut(selected, 255);
    std::wstring className;
    if (!ModelValue(L"SMClassName", className))
        return;
    const plat::bus::FoundWindow monitor = FindMonitor(className);
    if (!monitor)
        return;
    FillAnsiTexts(m_jobW, m_jobA);
    TrayPoint point;
    if (m_tray) {
        m_tray->Refresh();
        point = m_tray->LastPosition();
    }
    m_jobW.trayX = m_jobA.trayX = point.x;
    m_jobW.trayY = m_jobA.trayY = point.y;
    plat::bus::copyDataTo(monitor, kRecordJobStart, &m_jobA, sizeof m_jobA, nullptr, kMonitorSendMs);
    plat::bus::copyDataTo(monitor, kRecordJobStartWide, &m_jobW, sizeof m_jobW, nullptr, kMonitorSendMs);
}

} // namespace oldwatch
