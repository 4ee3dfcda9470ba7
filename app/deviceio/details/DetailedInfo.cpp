#include "DetailedInfo.h"

#include "DetailGroup.h"
#include "DeviceIO/DeviceFetch.h"
#include "GuidepostLauncher.h"
#include "WorkerPark.h"
#include "common/FileUtil.h"
#include "plat/com.h"
#include "plat/text.h"
#include "status/StatusMonitor.h"
#include "uimanager/IUIManagerServices.h"

#include <cwchar>
#include <filesystem>

namespace QVR::DetailInfo {

namespace {

std::mutex g_instanceLock;
DetailedInfo* g_instance = nullptr;

constexpr std::size_t kPageChars = 260;
constexpr std::size_t kScreenChars = 1024;
constexpr std::size_t kResultChars = 10240;
constexpr int kNotReachable = 5;

// Whether two names are equal, A-Z folded.
bool same(const wchar_t* a, const wchar_t* b)
{
    return plat::toLowerAscii(a ? a : L"") == plat::toLowerAscii(b);
}

} // namespace

// Created once under the lock.
DetailedInfo* DetailedInfo::Instance()
{
    std::lock_guard<std::mutex> l(g_instanceLock);
    if (!g_instance)
        g_instance = new DetailedInfo();
    return g_instance;
}

// Taken under the same lock; it goes on the worker park, as its workers may still read the device.
void DetailedInfo::DestroyInstance()
{
    DetailedInfo* gone = nullptr;
    {
        std::lock_guard<std::mutex> l(g_instanceLock);
        gone = g_instance;
        g_instance = nullptr;
    }
    if (gone) {
        gone->m_ending = true;
        WorkerPark::Leave([gone] { delete gone; });
    }
}

// The document and page in the data folder's UIScripts.
DetailedInfo::DetailedInfo()
    : m_documentPath(ScriptsFile("DetailedInfo.xml")),
      m_pagePath(ScriptsFile("DetailedInfo.htm")), m_documentInfo{m_documentPath, L"DetailInfo"}
{
}

// The reads that still run are stopped and waited for: they use the groups and the sources.
DetailedInfo::~DetailedInfo()
{
    m_ending = true;
    m_visits.Join();
    m_pageRefresh.Join();
    m_statusRefresh.Join();
}

// The selected device for the sources and groups; the page path.
int DetailedInfo::initialize(const wchar_t* szScreenId, wchar_t* page)
{
    (void)szScreenId;
    if (!m_ui)
        return 0;
    DeviceData record;
    m_ui->GetSelectedDevice(&record);
    if (record.status == kNotReachable)
        return 0;
    std::lock_guard<std::mutex> l(m_groupLock);
    if (record.isusb)
        m_usb.SetDeviceInfo(record, false);
    else
        m_network.SetDeviceInfo(record);
    m_printerInfo.SetDevice(record, &m_network, &m_usb);
    m_supplies.SetDevice(record, &m_network, &m_usb);
    m_trayOrder.SetDevice(record, &m_network, &m_usb);
    CopyInto(page, kPageChars, m_pagePath);
    return 1;
}

// Registers and lets the groups register.
int DetailedInfo::initLogicClass(IUIManager* ui)
{
    m_ui = ui;
    m_ending = false;
    if (ui)
        ui->RegisterLogicClass(L"DetailedInfo", this);
    m_supplies.InitGroup(this);
    m_printerInfo.InitGroup(this);
    return m_trayOrder.InitGroup(this);
}

// Stops the reads without waiting on the device, then unregisters. The UI manager is kept for a
// read still ending; the object's end waits for them.
int DetailedInfo::unInitLogicClass()
{
    m_ending = true;
    m_visits.Stop();
    if (m_ui)
        m_ui->UnRegisterLogicClass(L"DetailedInfo");
    return 1;
}

int DetailedInfo::OnShow(const wchar_t* data, wchar_t* result)
{
    (void)data;
    CopyInto(result, kPageChars, L"Show Done");
    return 1;
}

int DetailedInfo::OnHide(const wchar_t* data, wchar_t* result)
{
    (void)data;
    (void)result;
    return 1;
}

// The event table; ids and events fold A-Z.
int DetailedInfo::OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                          wchar_t* result)
{
    const bool refresh = same(szControlId, L"DetailedInfo.refresh");
    if (refresh && same(szEvent, L"PAGE_REFRESH"))
        return RefreshGroups(L"GROUP_LOAD", result);
    if (refresh && same(szEvent, L"STATUS_REFRESH")) {
        RefreshStatus(result);
        return 1;
    }
    if (refresh && same(szEvent, L"STATUS_MON_START")) {
        OnStartStatusMon();
        return 1;
    }
    if (refresh && same(szEvent, L"STATUS_MON_STOP")) {
        OnStopStatusMon();
        return 1;
    }
    if (same(szControlId, L"DetailedInfo.troubleshoot") && same(szEvent, L"btnclick")) {
        OnTroubleshoot(szData, result);
        return 0;
    }
    if (refresh && same(szEvent, L"GET_STATUS")) {
        OnGetStatus(result);
        return 1;
    }
    if (same(szEvent, L"START")) {
        StartLoad();
        return 1;
    }
    if (same(szEvent, L"STOP")) {
        StopLoad();
        return 1;
    }
    if (same(szEvent, L"GET_STATUS")) {
        LoadState(result);
        return 1;
    }
    std::lock_guard<std::mutex> l(m_groupLock);
    return DispatchToGroups(szControlId, szEvent, szData, result);
}

// Keeps the group.
int DetailedInfo::RegisterGroup(std::wstring name, ISubGroup* group)
{
    m_groups[name] = group;
    return 1;
}

// The document's path and root name.
int DetailedInfo::GetDocumentInfo(DocumentInfo& info)
{
    info = m_documentInfo;
    return 0;
}

// The troubleshooting guide of the selected device.
int DetailedInfo::OnTroubleshoot(const wchar_t* data, wchar_t* result)
{
    return GuidepostLauncher().LaunchTroubleshooting(data, result);
}

// A page refresh runs the groups on a worker, never beside a running load; a later ask takes its
// end.
int DetailedInfo::RefreshGroups(const wchar_t* event, wchar_t* result)
{
    if (!m_loadDone)
        return 1;
    const std::wstring answer = m_pageRefresh.Ask([this, event = std::wstring(event)] {
        const QVR::DeviceIO::FetchStop exchanges(m_ending);
        ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        wchar_t local[kPageChars] = {};
        int answered = 0;
        {
            std::lock_guard<std::mutex> l(m_groupLock);
            answered = DispatchToGroups(L"DetailedInfo", event.c_str(), L"", local);
        }
        ::CoUninitialize();
        return answered != 0;
    });
    CopyInto(result, kPageChars, answer);
    return 1;
}

// The groups' status update on a worker, once the load is done; a later ask takes its end.
void DetailedInfo::RefreshStatus(wchar_t* result)
{
    const std::wstring answer = m_statusRefresh.Ask([this] {
        const QVR::DeviceIO::FetchStop exchanges(m_ending);
        if (!m_loadDone)
            return false;
        ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        wchar_t local[kPageChars] = {};
        {
            std::lock_guard<std::mutex> l(m_groupLock);
            DispatchToGroups(L"DetailedInfo", L"STATUS_UPDATE", L"", local);
        }
        ::CoUninitialize();
        return std::wstring(local) == L"true";
    });
    CopyInto(result, kResultChars, answer);
}

// Each group in name order; a group that found the device silent ends the round.
int DetailedInfo::DispatchToGroups(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                                   wchar_t* result)
{
    int answer = 0;
    for (auto& [name, group] : m_groups) {
        answer |= group->OnEvent(szControlId, szEvent, szData, result);
        auto* g = dynamic_cast<DetailGroup*>(group);
        if (g && g->noAnswer == 1) {
            m_noInfo = 1;
            g->noAnswer = 0;
            m_loadDone = true;
            break;
        }
    }
    return answer;
}

// The loader: the groups fill the document, then the progress dialog closes. What a stopped
// visit's groups still found is forgotten when the next visit's loader begins.
void DetailedInfo::LoadGroupsThread(unsigned visit)
{
    ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (m_visits.Wanted(visit)) {
        m_noInfo = 0;
        m_loadDone = false;
        wchar_t local[kPageChars] = {};
        std::lock_guard<std::mutex> l(m_groupLock);
        DispatchToGroups(L"DetailedInfo", L"GROUP_LOAD", L"", local);
    }
    ::CoUninitialize();
    if (!m_visits.Current(visit))
        return;
    m_loadDone = true;
    m_visits.Ended(visit, m_ui);
}

// A new loader behind the modal progress dialog.
void DetailedInfo::StartLoad()
{
    m_loadDone = false;
    m_noInfo = 0;
    m_visits.Start(m_ui, [this](unsigned visit) { LoadGroupsThread(visit); });
}

// Tells the loader to end, as this thread never waits on the device.
void DetailedInfo::StopLoad()
{
    m_visits.Stop();
}

// The page's poll during and after a load.
void DetailedInfo::LoadState(wchar_t* result)
{
    if (!m_loadDone) {
        CopyInto(result, kResultChars, L"");
        return;
    }
    if (m_noInfo.exchange(0)) {
        wchar_t page[kScreenChars] = {};
        CopyInto(page, kScreenChars, L"<navigateparams><title>Detailed Information</title></navigateparams>");
        if (m_ui && m_ui->initializeScreen(L"noinfo", page) == 1)
            CopyInto(result, kResultChars, page);
        return;
    }
    CopyInto(result, kResultChars, m_documentPath);
}

// Watching starts (or resumes) for the selected device.
void DetailedInfo::OnStartStatusMon()
{
    DeviceData record;
    if (m_ui)
        m_ui->GetSelectedDevice(&record);
    if (StatusMonitor* monitor = IUIManagerServices::Instance()->GetSharedStatus()) {
        std::wstring key;
        monitor->startMonitor(record, key);
        monitor->startMonitor(key);
    }
}

// Watching pauses.
void DetailedInfo::OnStopStatusMon()
{
    DeviceData record;
    if (m_ui)
        m_ui->GetSelectedDevice(&record);
    if (StatusMonitor* monitor = IUIManagerServices::Instance()->GetSharedStatus()) {
        std::wstring key;
        StatusMonitor::GetDeviceKey(record, key);
        monitor->stopMonitor(key);
    }
}

// The monitor's "level:description" of the selected device.
void DetailedInfo::OnGetStatus(wchar_t* result)
{
    DeviceData record;
    if (m_ui)
        m_ui->GetSelectedDevice(&record);
    std::wstring text;
    if (StatusMonitor* monitor = IUIManagerServices::Instance()->GetSharedStatus()) {
        std::wstring key;
        StatusMonitor::GetDeviceKey(record, key);
        monitor->getDevStatusDesc(key, text);
    }
    CopyInto(result, kResultChars, text);
}

} // namespace QVR::DetailInfo
