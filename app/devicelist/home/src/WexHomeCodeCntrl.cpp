#include "home/WexHomeCodeCntrl.h"

#include <filesystem>
#include <mutex>
#include <vector>

#include "DeviceIO/DeviceFetch.h"
#include "common/DeviceData.h"
#include "common/FileUtil.h"
#include "details/DetailGroup.h"
#include "details/DetailedInfo.h"
#include "details/GuidepostLauncher.h"
#include "details/WorkerPark.h"
#include "home/HomePage.h"
#include "launch/OpenerWatch.h"
#include "launch/ProgramLaunch.h"
#include "plat/com.h"
#include "plat/qtcallqueue.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "status/StatusMonitor.h"
#include "uimanager/IUIManagerServices.h"
#include "workflows/SuppliesProgram.h"

#include <QPointer>

namespace fs = std::filesystem;

namespace QVR::UI::HOME {

namespace {

constexpr int kNotReachable = 5;

// What leaving the home mode shows, set by the main frame.
std::mutex g_advancedLock;
WexHomeCodeCntrl::AdvancedSwitch g_advanced;

// Traces a function's entry and, when the object goes, its exit.
struct Trace {
    explicit Trace(const wchar_t* name) : name_(name) { plat::trace(std::wstring(name_) + L" - Enter"); }
    ~Trace() { plat::trace(std::wstring(name_) + L" - Exit"); }
    const wchar_t* name_;
};

// Whether two names are the same without regard to case.
bool same(const wchar_t* a, const wchar_t* b)
{
    return plat::toLower(std::wstring(a ? a : L"")) == plat::toLower(std::wstring(b ? b : L""));
}

// The selected device as the UI manager gives it.
DeviceData selectedDevice(IUIManager* ui)
{
    DeviceData device;
    if (ui != nullptr)
        ui->GetSelectedDevice(&device);
    return device;
}

// The shared status monitor; null without the UI manager.
StatusMonitor* sharedStatus(IUIManager* ui)
{
    auto* own = dynamic_cast<IUIManagerServices*>(ui);
    return own != nullptr ? own->GetSharedStatus() : nullptr;
}

} // namespace

// The groups, the layout file of the page and the two data sources.
WexHomeCodeCntrl::WexHomeCodeCntrl()
    : m_infoFile(FileUtil::GetAllUsersFolder() + L"/UIScripts/WexHomeUI/HomeUIInfo.xml"),
      m_infoSource{m_infoFile, L"HomeUI"}, m_calls(std::make_unique<plat::QtCallQueue>())
{
}

// Stops the reads that still run and waits for them; a refresh end still queued goes with the
// queue.
WexHomeCodeCntrl::~WexHomeCodeCntrl()
{
    m_stop = true;
    StopPageRefresh();
    m_statusRefresh.Join();
    std::lock_guard<std::mutex> l(m_callsLock);
    m_calls.reset();
}

// On the window's thread: the queue goes there, the reads are told to stop and the rest goes on
// the worker park, which waits for them.
void WexHomeCodeCntrl::Discard(std::unique_ptr<WexHomeCodeCntrl> code)
{
    if (!code)
        return;
    ++code->m_refreshSerial;
    code->m_stop = true;
    {
        std::lock_guard<std::mutex> l(code->m_callsLock);
        code->m_calls.reset();
    }
    QVR::DetailInfo::WorkerPark::Leave([gone = code.release()] { delete gone; });
}

// Nothing to prepare; 1.
int WexHomeCodeCntrl::initialize(const wchar_t*, wchar_t*)
{
    return 1;
}

// Registers and attaches the supplies, printer and paper groups; the paper group's result.
int WexHomeCodeCntrl::initLogicClass(IUIManager* manager)
{
    m_ui = manager;
    m_stop = false;
    if (m_ui != nullptr)
        m_ui->RegisterLogicClass(kScreenName, this);
    m_supplies.InitGroup(this);
    m_printerInfo.InitGroup(this);
    return m_paper.InitGroup(this);
}

// Drops the refresh ends still to come and stops the reads without waiting on the device;
// unregisters and forgets the UI manager.
int WexHomeCodeCntrl::unInitLogicClass()
{
    ++m_refreshSerial;
    m_stop = true;
    if (m_ui != nullptr)
        m_ui->UnRegisterLogicClass(kScreenName);
    m_ui = nullptr;
    return 1;
}

// "Show Done".
int WexHomeCodeCntrl::OnShow(const wchar_t*, wchar_t* result)
{
    HomePage::CopyAnswer(result, L"Show Done");
    return 1;
}

// Nothing to do; 1.
int WexHomeCodeCntrl::OnHide(const wchar_t*, wchar_t*)
{
    return 1;
}

// The page's own events by name without regard to case; the others go to every group.
int WexHomeCodeCntrl::OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                              wchar_t* result)
{
    Trace trace(L"WexHomeCodeCntrl::OnEvent");
    if (same(szControlId, kScreenName)) {
        if (same(szEvent, L"PAGE_REFRESH"))
            return OnPageRefresh(szData, result);
        if (same(szEvent, L"switchto_advanced"))
            return OnSwitchtoAdvanced(szData, result);
        if (same(szEvent, L"TroubleShooting"))
            return QVR::DetailInfo::DetailedInfo::Instance()->OnTroubleshoot(szData, result);
        if (same(szEvent, L"OrderSupplies"))
            return OnOrderSupplies(szData, result);
        if (same(szEvent, L"webpage"))
            return OnWebPage(result);
        if (same(szEvent, L"aboutdialog"))
            return ShowAbout();
        if (same(szEvent, L"summary"))
            return ShowSummary();
        if (same(szEvent, L"wex_help")) {
            auto* own = dynamic_cast<IUIManagerServices*>(m_ui);
            return own != nullptr ? own->OpenHelpFile() : 0;
        }
        if (same(szEvent, L"prefdialog"))
            return ShowPreferences();
        if (same(szEvent, L"statusupdate"))
            return OnStatusUpdate(szData, result);
        if (same(szEvent, L"STOP_STATUS_MON"))
            return OnStopStatusMon();
        if (same(szEvent, L"START_STATUS_MON"))
            return OnStartStatusMon();
        if (same(szEvent, L"GET_STATUS"))
            return OnGetStatus(result);
    }
    int answer = 0;
    std::lock_guard<std::mutex> l(m_groupLock);
    for (auto& [name, group] : m_groups) {
        answer |= group->OnEvent(szControlId, szEvent, szData, result);
        // A group that stopped on a silent device leaves its flag set: cleared for its next event.
        if (auto* g = dynamic_cast<QVR::DetailInfo::DetailGroup*>(group))
            g->noAnswer = 0;
    }
    return answer;
}

// Keeps the group under its name, replacing an earlier one; 1.
int WexHomeCodeCntrl::RegisterGroup(std::wstring name, QVR::DetailInfo::ISubGroup* group)
{
    m_groups[std::move(name)] = group;
    return 1;
}

// The page's layout file and its section; 0.
int WexHomeCodeCntrl::GetDocumentInfo(QVR::DetailInfo::DocumentInfo& info)
{
    info = m_infoSource;
    return 0;
}

// The current device's panes: disconnected at once, or loaded by the groups on a worker whose end,
// with the guide's button, comes back by a queued call.
int WexHomeCodeCntrl::OnPageRefresh(const wchar_t*, wchar_t* result)
{
    Trace trace(L"WexHomeCodeCntrl::OnPageRefresh");
    auto* own = dynamic_cast<IUIManagerServices*>(m_ui);
    if (own == nullptr)
        return 0;
    DeviceData device;
    own->GetCurrentDevice(device);
    if (device.uniqueid == 0)
        return 0;
    if (device.status == kNotReachable) {
        ++m_refreshSerial;
        HomePage::CopyAnswer(result, L"true");
        HomePage::CallScript(m_ui, L"setDeviceDisconnected", {});
        return 0;
    }
    const unsigned serial = ++m_refreshSerial;
    HomePage::CopyAnswer(result, L"reading");
    m_refreshWorker = std::thread([this, device, serial, previous = std::move(m_refreshWorker)]() mutable {
        if (previous.joinable())
            previous.join();
        if (serial != m_refreshSerial)
            return;
        const QVR::DeviceIO::FetchStop exchanges(m_stop);
        ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            std::lock_guard<std::mutex> l(m_groupLock);
            if (device.isusb != 0)
                m_usb.SetDeviceInfo(device, false);
            else
                m_network.SetDeviceInfo(device);
            m_printerInfo.SetDevice(device, &m_network, &m_usb);
            m_supplies.SetDevice(device, &m_network, &m_usb);
            m_paper.SetDevice(device, &m_network, &m_usb);
        }
        std::vector<wchar_t> scratch(kScratchChars, 0);
        const bool loaded = OnEvent(kScreenName, L"GROUP_LOAD", L"", scratch.data()) != 0;
        const bool guide = loaded && IsTroubleShootGuideAvailable(device.fullmodelname);
        ::CoUninitialize();
        std::lock_guard<std::mutex> l(m_callsLock);
        if (m_calls)
            m_calls->Post([this, serial, id = device.uniqueid, loaded, guide] {
                PageRefreshed(serial, id, loaded, guide);
            });
    });
    return 1;
}

// The panes and the page's end of the refresh, when it is still the latest one.
void WexHomeCodeCntrl::PageRefreshed(unsigned serial, int uniqueId, bool loaded, bool guide)
{
    if (serial != m_refreshSerial || m_ui == nullptr)
        return;
    // A page call waits in a loop of its own, which may end the view and this object with it.
    const QPointer<plat::QtCallQueue> alive(m_calls.get());
    if (loaded)
        HomePage::CallScript(m_ui, L"loadSummaryAndDetailInfo", {guide ? L"true" : L"false"});
    if (alive.isNull() || serial != m_refreshSerial || m_ui == nullptr)
        return;
    HomePage::CallScript(m_ui, L"pageRefreshed", {std::to_wstring(uniqueId), loaded ? L"true" : L"false"});
}

// A new serial drops the queued ends; the last worker joins the ones before it.
void WexHomeCodeCntrl::StopPageRefresh()
{
    ++m_refreshSerial;
    if (m_refreshWorker.joinable())
        m_refreshWorker.join();
}

// The help guide's answer for the model.
bool WexHomeCodeCntrl::IsTroubleShootGuideAvailable(const std::wstring& modelName)
{
    GuidepostLauncher guide;
    return guide.IsGuideAvailable(modelName);
}

// Leaves the home mode for the advanced one; 0 when the mode is refused.
int WexHomeCodeCntrl::OnSwitchtoAdvanced(const wchar_t* data, wchar_t*)
{
    Trace trace(L"WexHomeCodeCntrl::OnSwitchtoAdvanced");
    if (m_ui == nullptr)
        return 0;
    m_ui->LeaveUIMode(2);
    if (m_ui->EnterUIMode(1) < 0)
        return 0;
    AdvancedSwitch show;
    {
        std::lock_guard<std::mutex> lock(g_advancedLock);
        show = g_advanced;
    }
    if (show)
        show(data ? data : L"");
    return 1;
}

// Sets what leaving the home mode shows.
void WexHomeCodeCntrl::SetAdvancedSwitch(AdvancedSwitch show)
{
    std::lock_guard<std::mutex> lock(g_advancedLock);
    g_advanced = std::move(show);
}

// Starts the supplies program the page names, only when it is the configured one of the program
// folder, with the model and the port; "true" once it started, "false" when it did not.
int WexHomeCodeCntrl::OnOrderSupplies(const wchar_t* data, wchar_t* result)
{
    const DeviceData device = selectedDevice(m_ui);
    const std::wstring named = data != nullptr ? data : L"";
    if (named.empty())
        return 1;
    fs::path program;
    if (!SuppliesProgram::Resolve(m_ui, named, program)) {
        HomePage::CopyAnswer(result, L"false");
        return 1;
    }
    const bool started = SuppliesProgram::Start(program, device);
    HomePage::CopyAnswer(result, started ? L"true" : L"false");
    return 1;
}

// The selected network device's web page in the desktop's browser; a USB device has none. A page
// that cannot be opened is told.
int WexHomeCodeCntrl::OnWebPage(wchar_t* result)
{
    const DeviceData device = selectedDevice(m_ui);
    HomePage::CopyAnswer(result, L"false");
    if (device.uniqueid == 0 || device.isusb != 0 || device.ipaddress.empty())
        return 1;
    const std::wstring& host = device.ipaddress;
    const std::wstring url =
        L"http://" + (host.find(L':') != std::wstring::npos ? L"[" + host + L"]" : host) + L"/";
    // The page goes on at once; an opener that ends reporting a failure is told when it does.
    IUIManager* ui = m_ui;
    const auto tell = [ui](const std::wstring&) {
        if (ui != nullptr)
            ui->ShowMessageBoxLocalised(L"The device's web page could not be opened.", 0x30, nullptr);
    };
    if (OpenerWatch::Open(plat::toUtf8(url), nullptr, tell)) {
        HomePage::CopyAnswer(result, L"true");
        return 1;
    }
    tell({});
    return 1;
}

// The DHTML dialog of the data with a scratch result.
void WexHomeCodeCntrl::ShowDialog(const wchar_t* data)
{
    if (m_ui == nullptr)
        return;
    std::vector<wchar_t> scratch(IUIManager::kDialogResultChars, 0);
    m_ui->showModalDlg(L"DHTML_DLG", data, scratch.data());
}

// The About dialog; 1.
int WexHomeCodeCntrl::ShowAbout()
{
    ShowDialog(L"<dlgdata><screenid>qvrabout</screenid><localizetitle>0</localizetitle></dlgdata>");
    return 1;
}

// The Summary dialog; 1.
int WexHomeCodeCntrl::ShowSummary()
{
    ShowDialog(L"<dlgdata><screenid>SummaryInfo</screenid><localizetitle>1</localizetitle></dlgdata>");
    return 1;
}

// The Preferences dialog; 1.
int WexHomeCodeCntrl::ShowPreferences()
{
    ShowDialog(L"<dlgdata><screenid>userpreferences</screenid></dlgdata>");
    return 1;
}

// The groups' status update on a worker; a later ask takes its end.
int WexHomeCodeCntrl::OnStatusUpdate(const wchar_t*, wchar_t* result)
{
    const std::wstring answer = m_statusRefresh.Ask([this] {
        const QVR::DeviceIO::FetchStop exchanges(m_stop);
        ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        std::vector<wchar_t> scratch(kScratchChars, 0);
        OnEvent(L"DetailedInfo.refresh", L"STATUS_UPDATE", L"", scratch.data());
        ::CoUninitialize();
        return std::wstring(scratch.data()) == L"true";
    });
    HomePage::CopyAnswer(result, answer);
    return 1;
}

// Adds the selected device's worker and starts or resumes it; 1.
int WexHomeCodeCntrl::OnStartStatusMon()
{
    Trace trace(L"WexHomeCodeCntrl::OnStartStatusMon");
    if (StatusMonitor* monitor = sharedStatus(m_ui)) {
        std::wstring key;
        monitor->startMonitor(selectedDevice(m_ui), key);
        monitor->startMonitor(key);
    }
    return 1;
}

// Pauses the selected device's worker; 1.
int WexHomeCodeCntrl::OnStopStatusMon()
{
    Trace trace(L"WexHomeCodeCntrl::OnStopStatusMon");
    if (StatusMonitor* monitor = sharedStatus(m_ui)) {
        std::wstring key;
        if (StatusMonitor::GetDeviceKey(selectedDevice(m_ui), key))
            monitor->stopMonitor(key);
    }
    return 1;
}

// The selected device's status description; untouched for a device that does not answer. 1.
int WexHomeCodeCntrl::OnGetStatus(wchar_t* result)
{
    Trace trace(L"WexHomeCodeCntrl::OnGetStatus");
    const DeviceData device = selectedDevice(m_ui);
    StatusMonitor* monitor = sharedStatus(m_ui);
    if (device.status == kNotReachable || monitor == nullptr)
        return 1;
    std::wstring key;
    std::wstring description;
    if (StatusMonitor::GetDeviceKey(device, key) && monitor->getDevStatusDesc(key, description) >= 0)
        HomePage::CopyAnswer(result, description);
    return 1;
}

} // namespace QVR::UI::HOME
