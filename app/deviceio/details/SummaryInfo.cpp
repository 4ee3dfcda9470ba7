#include "SummaryInfo.h"

#include "DetailGroup.h"
#include "common/FileUtil.h"
#include "common/StringUtil.h"
#include "localization/ILocalize.h"
#include "plat/clock.h"
#include "plat/com.h"
#include "plat/replacefile.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "uimanager/IUIManagerServices.h"

#include <cwchar>
#include <filesystem>
#include <mutex>

namespace QVR::DetailInfo {

namespace {

std::mutex g_instanceLock;
SummaryInfo* g_instance = nullptr;

constexpr std::size_t kPageChars = 260;
constexpr std::size_t kScreenChars = 1024;
constexpr std::size_t kResultChars = 10240;
constexpr int kNotReachable = 5;
constexpr const wchar_t* kProgressDialog = L"DETAIL_INFO_PROGRESS";

// "Yes" and "No" as the settings columns show them.
std::wstring enabledText(const std::wstring& answer)
{
    return answer == L"Yes" ? L"Enabled" : answer == L"No" ? L"Disabled" : L"N/A";
}

} // namespace

SummaryInfo* SummaryInfo::Instance()
{
    if (g_instance)
        return g_instance;
    std::lock_guard<std::mutex> l(g_instanceLock);
    if (!g_instance)
        g_instance = new SummaryInfo();
    return g_instance;
}

void SummaryInfo::DestroyInstance()
{
    std::lock_guard<std::mutex> l(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

SummaryInfo::SummaryInfo()
    : m_pagePath(ScriptsFile("SummaryInfo.htm")), m_outputPath(ScriptsFile("SummaryInfo.xml"))
{
    m_statusGroup.translateMessages = false; // the rows are translated on the UI thread
}

// Stops and joins a worker that still runs.
SummaryInfo::~SummaryInfo()
{
    m_running = false;
    JoinWorker();
}

// Gathers behind the progress dialog, writes the document and answers its path.
int SummaryInfo::initialize(const wchar_t* szScreenId, wchar_t* page)
{
    (void)szScreenId;
    OnShow(L"", nullptr);
    const std::uint64_t start = plat::tickMs();
    while (!m_done && plat::tickMs() - start < kGatherWaitMs)
        plat::sleepMs(20);
    if (m_done) {
        JoinWorker();
        WriteDocument();
    }
    CopyInto(page, kPageChars, m_outputPath);
    OnHide(L"", nullptr);
    return 1;
}

int SummaryInfo::initLogicClass(IUIManager* ui)
{
    m_workerHeld = false;
    m_ui = ui;
    return ui ? ui->RegisterLogicClass(L"SummaryInfo", this) : 0;
}

int SummaryInfo::unInitLogicClass()
{
    m_running = false;
    JoinWorker();
    if (m_ui) {
        m_ui->UnRegisterLogicClass(L"SummaryInfo");
        m_ui = nullptr;
    }
    return 1;
}

// Starts a gathering unless one is held.
int SummaryInfo::OnShow(const wchar_t* data, wchar_t* result)
{
    (void)data;
    (void)result;
    if (m_workerHeld || !m_ui)
        return 1;
    JoinWorker();
    m_done = false;
    m_running = true;
    for (const wchar_t* screen : {L"alertsettings", L"pcscansettings", L"pcfaxsettings"}) {
        wchar_t local[kPageChars] = {};
        m_ui->initializeScreen(screen, local);
    }
    std::list<DeviceData*> all;
    m_ui->GetAllDevices(all);
    m_devices.clear();
    for (DeviceData* d : all)
        if (d)
            m_devices.push_back(*d);
    AskSettings();
    m_workerHeld = true;
    m_worker = std::thread([this] { WorkerThread(); });
    m_ui->ShowLoadingDialog(101, kProgressDialog);
    return 1;
}

// Asks the worker to stop at its next check and forgets it.
int SummaryInfo::OnHide(const wchar_t* data, wchar_t* result)
{
    (void)data;
    (void)result;
    m_running = false;
    m_workerHeld = false;
    return 1;
}

int SummaryInfo::OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                         wchar_t* result)
{
    (void)szControlId;
    (void)szData;
    const std::wstring event = plat::toLowerAscii(szEvent ? szEvent : L"");
    if (event == L"get_summary_status") {
        if (m_done)
            CopyInto(result, kResultChars, m_outputPath);
    } else if (event == L"on_reload_status") {
        CopyInto(result, kResultChars, m_pagePath);
    }
    return 1;
}

// The texts in brackets.
std::vector<std::wstring> SummaryInfo::SplitBracketList(const std::wstring& text)
{
    std::vector<std::wstring> out;
    std::size_t at = 0;
    for (;;) {
        std::size_t open = text.find(L'[', at);
        if (open == std::wstring::npos)
            break;
        std::size_t close = text.find(L']', open + 1);
        if (close == std::wstring::npos)
            break;
        out.push_back(text.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    return out;
}

// The four questions of the settings columns, each answer a list in device order.
void SummaryInfo::AskSettings()
{
    static const std::pair<const wchar_t*, const wchar_t*> questions[4] = {
        {L"alertsettings.summary", L""},
        {L"alertsettings.summary", L"Email_Alert"},
        {L"pcscansettings.summary", L""},
        {L"pcfaxsettings.summary", L""}};
    for (int i = 0; i < 4; ++i) {
        std::vector<wchar_t> answer(kScreenChars, 0);
        m_ui->onExternalEvent(questions[i].first, L"get", questions[i].second, answer.data());
        answer.back() = 0;
        m_settings[i] = SplitBracketList(answer.data());
    }
}

// The worker's COM apartment, the rows, then the dialog closes.
void SummaryInfo::WorkerThread()
{
    ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    BuildSummary();
    ::CoUninitialize();
    m_done = true;
    if (IUIManager* ui = m_ui)
        ui->CloseLoadingDialog(kProgressDialog);
}

// One row per device while running; a stop leaves the document without rows.
void SummaryInfo::BuildSummary()
{
    m_records.clear();
    m_stopped = false;
    for (const DeviceData& device : m_devices) {
        if (!m_running) {
            m_stopped = true;
            break;
        }
        if (device.isusb)
            m_usb.SetDeviceInfo(device, true);
        else
            m_network.SetDeviceInfo(device);
        m_statusGroup.SetDevice(device, &m_network, &m_usb);
        SummaryRecord r;
        r.name = device.printername;
        r.port = device.isusb ? device.portname : device.displayhostname ? device.hostname : device.ipaddress;
        if (!device.manufacturer.empty() && StringUtil::Contains(device.modelname, device.manufacturer)) {
            r.model = device.modelname;
        } else if (!device.manufacturer.empty()) {
            std::wstring listed;
            m_ui->IsSupportedManufacturer(device.manufacturer, listed);
            r.model = listed + L" " + device.modelname;
        } else {
            std::wstring oem;
            m_ui->GetOemProperty(L"oem.properties.name", oem);
            r.model = oem + L" " + device.modelname;
        }
        if (device.status == kNotReachable) {
            r.status = L"Offline";
        } else if (m_statusGroup.GetStatusText(r.status, r.statusLevel) && r.status.empty()) {
            r.status = device.isusb ? L"USB Printer status is not available"
                                    : L"Network Printer status is not available";
        }
        r.screenPrint = device.scrprt_taskid > 0 ? L"Yes" : L"No";
        m_records.push_back(r);
    }
    if (!m_running)
        m_stopped = true;
    std::size_t k = 0;
    for (SummaryRecord& r : m_records) {
        if (k < m_settings[0].size())
            r.alert = m_settings[0][k];
        if (k < m_settings[1].size())
            r.emailAlert = m_settings[1][k];
        if (k < m_settings[2].size())
            r.scanToPc = enabledText(m_settings[2][k]);
        if (k < m_settings[3].size())
            r.faxToPc = enabledText(m_settings[3][k]);
        ++k;
    }
}

// The heading lines, the root and one element per row.
std::wstring SummaryInfo::BuildDocument(const std::list<SummaryRecord>& records, bool stopped,
                                        const std::function<std::wstring(const std::wstring&)>& translate)
{
    std::wstring text =
        L"<?xml version=\"1.0\" encoding=\"utf-8\"?><?xml-stylesheet href=\"SummaryInfo.xslt\" "
        L"type=\"text/xsl\"?><summary>";
    if (!stopped)
        for (const SummaryRecord& r : records)
            text += r.ToXml(translate);
    return text + L"</summary>";
}

// Translates on this (UI) thread and replaces the output file with the parsed document.
void SummaryInfo::WriteDocument()
{
    ILocalize* localize = m_ui ? m_ui->GetLocalize() : nullptr;
    auto translate = [localize](const std::wstring& t) {
        std::wstring out;
        return localize && localize->GetLocalizedString(t, out) && !out.empty() ? out : t;
    };
    const std::wstring text = BuildDocument(m_records, m_stopped, translate);
    m_records.clear();
    const std::string utf8 = plat::toUtf8(text);
    plat::xml::ParseOptions opt;
    opt.ignoreDeclaredEncoding = true;
    if (!plat::xml::parseMemory(utf8, opt))
        return;
    std::filesystem::path file(plat::toUtf8(m_outputPath));
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    plat::ReplacementFile out(file);
    if (out.isOpen() && out.write(utf8))
        out.commit();
}

// Joins a worker thread that was started.
void SummaryInfo::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

} // namespace QVR::DetailInfo
