// The frame's records and messages from the language monitor, the job watch, a second instance
// and the status monitor: job records, the model request, the service pipe, the job end, the
// monitor's status and the icon's position.
#include "CMainFrame.h"

#include <QTimer>

#include "CDataManager.h"
#include "CDefPrnNameMgr.h"
#include "CMessageDlg.h"
#include "COldwatchApp.h"
#include "Oldwatch.h"
#include "OptionRoutines.h"
#include "plat/pipe.h"
#include "plat/text.h"
#include "plat/trace.h"

namespace oldwatch {

namespace {

// How long a send to a monitor of another process may take.
constexpr int kMonitorSendMs = 5000;
// The service pipe is given up after this many ticks of 100 ms without a record.
constexpr int kServicePipeTicks = 600;

// A UTF-16 text of a record's bytes, up to its first zero, at most `max` characters.
std::wstring recordText(const plat::COPYDATASTRUCT& record, std::size_t from, std::size_t max)
{
    std::u16string units;
    const auto* bytes = static_cast<const unsigned char*>(record.lpData);
    for (std::size_t i = from; bytes != nullptr && units.size() < max && (i + 1) * 2 <= record.cbData; ++i) {
        const char16_t c = static_cast<char16_t>(bytes[i * 2] | (bytes[i * 2 + 1] << 8));
        if (c == 0)
            break;
        units += c;
    }
    return plat::fromUtf16(units);
}

bool isVersionWithSelection(int version)
{
    return version == 2 || version == 4 || version == 5 || version == 6;
}

} // namespace

plat::bus::FoundWindow CMainFrame::FindMonitor(const std::wstring& className)
{
    if (className.empty())
        return {};
    return plat::bus::findWindow(className, L"");
}

bool CMainFrame::ModelValue(const wchar_t* name, std::wstring& out) const
{
    if (App() == nullptr)
        return false;
    return GetRegStringHKLM(App()->ProductKey() + L"\\" + gDataMgr.Values().ModelName, name, out);
}

void CMainFrame::ReloadSelectedModel()
{
    if (App() == nullptr)
        return;
    gDataMgr.SetCustomDirectory(App()->ProductKey(), gDefPrnMgr.GetDefaultModelName());
    gDataMgr.Initialize();
}

plat::LRESULT CMainFrame::OnCopyData(const plat::COPYDATASTRUCT& record)
{
    switch (record.dwData) {
    case COldwatchApp::kRecordHandOver:
        return OnHandOver(record);
    case kRecordMonitorClass:
        m_monitorClassName = recordText(record, 0, 127);
        m_classNameReceived = true;
        return TRUE;
    case kRecordPing:
        return TRUE;
    case COldwatchApp::kRecordModel:
        OnModelRequest(recordText(record, 0, COldwatchApp::kModelUnits));
        return TRUE;
    default:
        return OnJobRecord(record.dwData, record);
    }
}

BOOL CMainFrame::OnHandOver(const plat::COPYDATASTRUCT& record)
{
    std::wstring pipe = recordText(record, 0, COldwatchApp::kPipeUnits);
    std::wstring program = recordText(record, COldwatchApp::kPipeUnits, COldwatchApp::kProgramUnits);
    const bool hasPipe = !pipe.empty();
    if (App() != nullptr)
        App()->SetHandOverNames(std::move(pipe), std::move(program));
    if (hasPipe)
        StartServicePipeTimer();
    return TRUE;
}

BOOL CMainFrame::OnJobRecord(std::uintptr_t kind, const plat::COPYDATASTRUCT& data)
{
    if (data.cbData == 0)
        return TRUE;
    const LMJobRecord record = ReadJobRecord(data.lpData, data.cbData);
    const int version = VersionCode();
    if (version != 1) {
        if (!isVersionWithSelection(version))
            return FALSE;
        if (m_monitorStatus == 0) {
            m_currentPrinter = PrinterNameOf(record);
            if (m_currentPrinter != gDefPrnMgr.GetDefaultPrinterName()) {
                gDefPrnMgr.SetDefaultByPrinterName(m_currentPrinter);
                ReloadSelectedModel();
            }
        }
        if (gDataMgr.Values().ManagerJobDetectMode != 0 && kind != kRecordJobSeen)
            return FALSE;
    }
    m_currentPrinter = PrinterNameOf(record);
    m_currentPort = FieldText(record.portName);
    TakeJob(record, m_currentPrinter, true);
    if (kind == kRecordJobStart || kind == kRecordJobSeen || kind == kRecordJobStartWide)
        plat::postMessage(handle(), kMsgJobStarted, 0, 0);
    return TRUE;
}

// The frame's one job becomes the record's; the long name only where a job record gives it.
void CMainFrame::TakeJob(const LMJobRecord& record, const std::wstring& printer, bool longName)
{
    m_jobW = SMJobRecordW{};
    SetField(m_jobW.printerName, printer);
    if (longName)
        SetField(m_jobW.longPrinterName, printer);
    SetField(m_jobW.portName, FieldText(record.portName));
    SetField(m_jobW.documentName, FieldText(record.documentName));
    SetField(m_jobW.vendor, FieldText(record.vendor));
    SetField(m_jobW.extra, FieldText(record.extra));
    m_jobW.jobId = m_jobA.jobId = record.jobId;
    m_jobW.generatedJobId = m_jobA.generatedJobId = record.generatedJobId;
}

BOOL CMainFrame::OnModelRequest(const std::wstring& model)
{
    if (m_monitorStatus != 0) {
        if (!plat::equalsNoCaseAscii(model, gDefPrnMgr.GetDefaultModelName())) {
            ShowManagerMessage(L"FATAL_ERR_TITLE", L"SM_OTHERPORT", L"OK_BUTTON");
            return TRUE;
        }
    } else if (gDefPrnMgr.SetDefaultByModelName(model) == 0) {
        ShowManagerMessage(L"FATAL_ERR_TITLE", L"SM_INSTALLPRINTER", L"OK_BUTTON");
        return TRUE;
    }
    m_currentPrinter = gDefPrnMgr.GetDefaultPrinterName();
    gDataMgr.SetFatalError(0);
    ReloadSelectedModel();
    OnCommand(kCmdOpen);
    return TRUE;
}

void CMainFrame::StartServicePipeTimer()
{
    if (!m_pipeTimer) {
        m_pipeTimer = std::make_unique<QTimer>();
        const plat::HWND frame = handle();
        QObject::connect(m_pipeTimer.get(), &QTimer::timeout,
                         [frame] { plat::postMessage(frame, WM_TIMER, kTimerServicePipe, 0); });
    }
    m_pipeTicks = 0;
    m_pipeTimer->start(100);
}

void CMainFrame::StopServicePipeTimer()
{
    if (m_pipeTimer)
        m_pipeTimer->stop();
}

bool CMainFrame::ServicePipeTimerActive() const
{
    return m_pipeTimer && m_pipeTimer->isActive();
}

// Only a pipe of this computer is read; one that gives no record for a minute is given up.
void CMainFrame::OnServicePipeTick()
{
    if (!ServicePipeTimerActive())
        return;
    const std::wstring name = App() != nullptr ? App()->PipeName() : std::wstring();
    if (plat::namedPipeSocket(name).empty()) {
        plat::trace("Oldwatch: the service pipe names no pipe of this computer");
        StopServicePipeTimer();
        return;
    }
    if (++m_pipeTicks > kServicePipeTicks) {
        plat::trace("Oldwatch: the service pipe gave no record, it is given up");
        StopServicePipeTimer();
        return;
    }
    plat::PipeConnection pipe;
    if (pipe.connect(name, 0) != ERROR_SUCCESS)
        return;
    std::string bytes;
    if (pipe.receive(bytes, kServiceReadBytes, 50) != ERROR_SUCCESS || bytes.empty())
        return;
    const LMJobRecord record = ReadServiceRecord(bytes.data(), bytes.size());
    TakeJob(record, FieldText(record.printerName), false);
    StopServicePipeTimer();
    m_currentPrinter = FieldText(record.printerName);
    m_currentPort = FieldText(record.portName);
    if (m_monitorStatus == 0 && m_currentPrinter != gDefPrnMgr.GetDefaultPrinterName()) {
        gDefPrnMgr.SetDefaultByPrinterName(m_currentPrinter);
        ReloadSelectedModel();
    }
    if (gDataMgr.Values().ManagerJobDetectMode == 0)
        plat::postMessage(handle(), kMsgJobStarted, 0, 0);
}

void CMainFrame::OnJobEnd()
{
    std::wstring path, className;
    if (!ModelValue(L"SMPath", path) || !ModelValue(L"SMClassName", className))
        return;
    const plat::bus::FoundWindow monitor = FindMonitor(className);
    if (!monitor)
        return;
    const NotifyRect area = GetTrayNotifyRect();
    m_jobW.trayX = area.left;
    m_jobW.trayY = area.top;
    plat::bus::copyDataTo(monitor, kRecordJobEnd, &m_jobW, kJobEndBytes, nullptr, kMonitorSendMs);
}

void CMainFrame::OnMonitorFinished()
{
    m_szCurrentRunningPrinter.clear();
    m_monitorPrinting = false;
    if (m_tray && (App() == nullptr || App()->SmMode() == 0))
        m_tray->SetIconType(0);
    m_monitorStatus = 0;
}

void CMainFrame::OnMonitorStatus(plat::WPARAM status, plat::LPARAM printing)
{
    m_monitorStatus = static_cast<int>(status);
    m_monitorPrinting = printing != 0;
    if (m_tray && (App() == nullptr || App()->SmMode() == 0))
        m_tray->SetIconType(m_monitorStatus);
}

void CMainFrame::OnCalcTray()
{
    TrayPoint point;
    if (m_tray) {
        m_tray->FindIconPosition();
        point = m_tray->LastPosition();
    }
    if (m_classNameReceived) {
        const plat::bus::FoundWindow monitor = FindMonitor(m_monitorClassName);
        if (monitor)
            plat::bus::postTo(monitor, kMsgTrayResponse, static_cast<plat::WPARAM>(point.x),
                              static_cast<plat::LPARAM>(point.y));
    } else {
        std::wstring className;
        if (ModelValue(L"SMClassName", className)) {
            const plat::bus::FoundWindow monitor = FindMonitor(className);
            if (monitor)
                plat::bus::sendTo(monitor, kMsgTrayResponse, static_cast<plat::WPARAM>(point.x),
                                  static_cast<plat::LPARAM>(point.y), nullptr, kMonitorSendMs);
        }
    }
    m_classNameReceived = false;
}

bool CMainFrame::OnFrameMessage(UINT message, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT& result)
{
    result = 0;
    switch (message) {
    case WM_TIMER:
        if (m_tray)
            m_tray->FindIconPosition();
        if (wParam == kTimerServicePipe)
            OnServicePipeTick();
        return true;
    case kMsgJobStarted:
        OnJobStarted();
        return true;
    case kMsgJobEnd:
        OnJobEnd();
        return true;
    case kMsgNotResponding:
        ShowManagerMessage(L"FATAL_ERR_TITLE", L"IDS_NOT_RESPOND", L"OK_BUTTON");
        return true;
    case kMsgMonitorFinished:
        OnMonitorFinished();
        return true;
    case kMsgMonitorStatus:
        OnMonitorStatus(wParam, lParam);
        return true;
    case kMsgCalcTray:
        OnCalcTray();
        return true;
    case kMsgLiveUpdate:
        if (m_parts.liveUpdate)
            m_parts.liveUpdate->OnLiveUpdate();
        return true;
    default:
        return false;
    }
}

} // namespace oldwatch
