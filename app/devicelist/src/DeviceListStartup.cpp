// The device list's first fill, its reload and the device information documents.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "common/TavTaskManager.h"
#include "deviceio/HTTPClient.h"
#include "deviceio/QVRDevice.h"
#include "deviceio/QVRUSBDevInfo.h"
#include "devicelist/CDeviceListUpdater.h"
#include "devicelist/DeviceList.h"
#include "devicelist/DeviceListData.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"

namespace {

std::mutex g_sinkLock;
DeviceList::DeviceInfoSink g_infoSink;

// Hands a document to the sink, when there is one.
void handOver(const std::wstring& document)
{
    DeviceList::DeviceInfoSink sink;
    {
        std::lock_guard<std::mutex> l(g_sinkLock);
        sink = g_infoSink;
    }
    if (sink)
        sink(document, L"QVRInfo", {L"STRING", L"UNIT", L"BUTTONLABEL"});
}

// A task number read from its leading sign and digits; 0 when there are none.
long leadingNumber(const std::string& text)
{
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() ? 0 : n;
}

} // namespace

// Installs or removes the sink.
void DeviceList::SetDeviceInfoSink(DeviceInfoSink sink)
{
    std::lock_guard<std::mutex> l(g_sinkLock);
    g_infoSink = std::move(sink);
}

// A copy of the names.
void DeviceList::SetLegacyModelNames(std::vector<std::wstring> names)
{
    std::lock_guard<std::mutex> l(lock_);
    legacyModels_ = std::move(names);
}

// A copy of the names.
std::vector<std::wstring> DeviceList::GetLegacyModelNames()
{
    std::lock_guard<std::mutex> l(lock_);
    return legacyModels_;
}

// The last number handed out.
int DeviceList::GetIdCounter()
{
    std::lock_guard<std::mutex> l(lock_);
    return idCounter_;
}

// Once per run: the builder's list, a fetch per answering device, every entry inactive.
bool DeviceList::AddInitialPrintersToDeviceList()
{
    if (initialLoadDone_) {
        SetFirstSelectionPending(false);
        return true;
    }
    SetFirstSelectionPending(true);
    std::vector<PrinterInfo> list;
    CDeviceListUpdater::CreateInstance()->UpdateInitialList(list);
    SortDevices(list);
    {
        std::lock_guard<std::mutex> l(lock_);
        std::int32_t counter = idCounter_;
        CDeviceListUpdater::AssignIds(list, counter);
        idCounter_ = counter;
    }
    // Every document is read off the calling thread: a USB device another user holds is waited
    // for on the USB worker, never here.
    std::vector<PrinterInfo> usb;
    for (PrinterInfo& p : list) {
        if (p.isusb == 0) {
            StartDeviceInfoThread(p);
            p.status = 5;
        } else {
            usb.push_back(p);
        }
    }
    {
        std::lock_guard<std::mutex> l(lock_);
        inactive_ = list;
    }
    StartUsbInfoReads(std::move(usb));
    SetUniqueModelNames(list, 1);
    GetDirectFunctionsActionInfo();
    SetInitialLoadDone();
    return true;
}

// The builder's initial printers, numbered; with queryStatus one status pass; split by status.
void DeviceList::LoadInitialList(bool queryStatus)
{
    std::int32_t flag = 0;
    std::vector<PrinterInfo> list = CDeviceListUpdater::CreateInstance()->LoadInitialPrinters(flag);
    SortDevices(list);
    {
        std::lock_guard<std::mutex> l(lock_);
        std::int32_t counter = idCounter_;
        CDeviceListUpdater::AssignIds(list, counter);
        idCounter_ = counter;
    }
    std::vector<PrinterInfo> inactive = list;
    if (queryStatus) {
        DeviceListData data;
        data.InputPrinterList(inactive);
        data.ReleaseProbes();
    }
    std::vector<PrinterInfo> active, rest;
    for (PrinterInfo& p : inactive) {
        if (PrinterInfo::isQVRSupportedDev(p.extdevid))
            p.isqvrsupported = 1;
        (p.status != 5 ? active : rest).push_back(p);
    }
    SetActiveDeviceList(active);
    SetInactiveDeviceList(rest);
}

// A worker of the list with its own copy of the record; joined before the list goes.
void DeviceList::StartDeviceInfoThread(const PrinterInfo& record)
{
    std::lock_guard<std::mutex> l(workersLock_);
    workers_.emplace_back([this, copy = record]() mutable { GetDeviceInfoXml(copy); });
}

// Joins every worker started so far, and waits until each USB read was tried once.
void DeviceList::WaitForDeviceInfoThreads()
{
    WaitForUsbInfoReads({});
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> l(workersLock_);
        workers.swap(workers_);
    }
    for (std::thread& t : workers)
        if (t.joinable())
            t.join();
}

// The device's information document over USB or HTTP, handed over (empty when it failed).
void DeviceList::GetDeviceInfoXml(PrinterInfo& record)
{
    if (record.status == 5)
        return;
    std::wstring document;
    if (record.isusb != 0) {
        ReadUsbInfo(record);
        return;
    } else {
        if (!record.isqvrsupported)
            return;
        SetDeviceTimeout(record);
        QVR::DeviceIO::HTTPClient http;
        http.Initialize(record.ipaddress);
        if (record.caps.timeoutms != 1000)
            http.SetTimeoutFlag(true);
        http.Connect();
        std::vector<std::uint8_t> bytes;
        if (http.Get(L"/QVR/QVR.XML", bytes) > 0) {
            std::string body(bytes.begin(), bytes.end());
            body.resize(std::min(body.size(), body.find('\0')));
            document = plat::fromUtf8(body);
        }
        http.SetTimeoutFlag(false);
        http.Disconnect();
    }
    handOver(document);
}

// Starts the worker of the fill's USB reads, after ending an earlier one.
void DeviceList::StartUsbInfoReads(std::vector<PrinterInfo> entries)
{
    StopUsbInfoReads();
    {
        std::lock_guard<std::mutex> l(usbLock_);
        usbStop_ = false;
        usbTried_ = entries.empty();
        usbInUse_.clear();
    }
    if (!entries.empty())
        usbReader_ =
            std::thread([this, entries = std::move(entries)]() mutable { UsbInfoReads(std::move(entries)); });
}

// Each entry once; then, a few seconds apart, the ones another program or user held, until each
// is read, fails otherwise, or the list stops the worker.
void DeviceList::UsbInfoReads(std::vector<PrinterInfo> entries)
{
    const auto stopped = [this] {
        std::lock_guard<std::mutex> l(usbLock_);
        return usbStop_;
    };
    std::vector<PrinterInfo> held;
    for (const PrinterInfo& p : entries) {
        if (stopped())
            break;
        if (ReadUsbInfo(p) == UsbRead::inUse)
            held.push_back(p);
    }
    {
        std::lock_guard<std::mutex> l(usbLock_);
        usbTried_ = true;
    }
    usbWake_.notify_all();
    while (!held.empty()) {
        {
            std::unique_lock<std::mutex> l(usbLock_);
            if (usbWake_.wait_for(l, std::chrono::milliseconds(kUsbRetryMs), [this] { return usbStop_; }))
                return;
        }
        std::erase_if(held, [this](const PrinterInfo& p) { return ReadUsbInfo(p) != UsbRead::inUse; });
    }
}

// The USB device's configuration document (its settings for a device of another line), handed
// over; an entry whose device another holds is marked in use until a read gets through.
DeviceList::UsbRead DeviceList::ReadUsbInfo(const PrinterInfo& record)
{
    if (record.status == 5)
        return UsbRead::failed;
    QVR::DeviceIO::QVRDevice device;
    device.Initialize(QVR::DeviceIO::QVRUSBDevInfo(record.vendorid, record.productid, record.modelname));
    std::wstring text;
    int openFailed = 0;
    const bool ok = record.isqvrsupported ? device.GetQVRXML(text, openFailed)
                                          : device.GetDeviceSettings(text, openFailed);
    if (!ok) {
        const bool inUse = device.IsInUseElsewhere();
        if (inUse)
            plat::trace(L"DeviceList::ReadUsbInfo: " + record.portname +
                        L" is in use by another program or user");
        SetUsbInUse(record.uniqueid, inUse);
        return inUse ? UsbRead::inUse : UsbRead::failed;
    }
    SetUsbInUse(record.uniqueid, false);
    TrimAfterRootEnd(text);
    handOver(text);
    return UsbRead::read;
}

// Marks or clears the entry's in-use state; a change goes to the main window.
void DeviceList::SetUsbInUse(int uniqueId, bool inUse)
{
    bool changed = false;
    {
        std::lock_guard<std::mutex> l(usbLock_);
        changed = inUse ? usbInUse_.insert(uniqueId).second : usbInUse_.erase(uniqueId) > 0;
    }
    if (changed)
        PostToMainWindow(kUsbInUseChanged, static_cast<std::uintptr_t>(uniqueId), inUse ? 1 : 0);
}

// Whether the entry's device was last found held elsewhere.
bool DeviceList::IsUsbInUse(int uniqueId)
{
    std::lock_guard<std::mutex> l(usbLock_);
    return usbInUse_.count(uniqueId) != 0;
}

// Waits in short steps, so that the caller's stop is seen.
bool DeviceList::WaitForUsbInfoReads(const std::function<bool()>& stopped)
{
    std::unique_lock<std::mutex> l(usbLock_);
    while (!usbTried_ && !usbStop_) {
        if (stopped && stopped())
            return false;
        usbWake_.wait_for(l, std::chrono::milliseconds(50));
    }
    return true;
}

// Stops the USB worker and joins it; a read in progress ends first.
void DeviceList::StopUsbInfoReads()
{
    {
        std::lock_guard<std::mutex> l(usbLock_);
        usbStop_ = true;
    }
    usbWake_.notify_all();
    if (usbReader_.joinable())
        usbReader_.join();
}

// Just after the first "</root>"; empty when there is none, or it is at the very start.
bool DeviceList::TrimAfterRootEnd(std::wstring& text)
{
    if (text.empty())
        return false;
    const std::size_t at = text.find(L"</root>");
    if (at == std::wstring::npos || at == 0)
        text.clear();
    else
        text.erase(at + 7);
    return true;
}

// Screen print and automatic power-off of the active USB entries: flags and one task each.
void DeviceList::UpdateInitialDevicesScrPrnt()
{
    std::vector<PrinterInfo> active;
    {
        std::lock_guard<std::mutex> l(lock_);
        active = active_;
    }
    for (PrinterInfo& p : active) {
        if (p.isusb != 1)
            continue;
        // The token sets the entry's flag (never clears it) and the enrolment's request flag.
        auto ability = [&](const wchar_t* token, std::uint32_t& flag) {
            const bool has = p.extdevid.find(token) != std::wstring::npos;
            if (has) {
                plat::trace(L"DeviceList::UpdateInitialDevicesScrPrnt(): " + std::wstring(token) +
                            L" support.");
                flag = 1;
            }
            return has ? 1u : 0u;
        };
        enroller_.SetScreenPrint(ability(L"SCR", p.caps.scrprt));
        enroller_.SetAutoPowerOff(ability(L"APO", p.caps.apo));
        if ((p.caps.apo != 0 || p.caps.scrprt != 0) && p.scrprt_taskid < 1)
            enroller_.CreateTask(p.portname, p.modelname, &p.scrprt_taskid);
        UpdateDeviceInDeviceList(p);
    }
}

// Copies the entry out, asks the server without the lock, and writes back only the task number.
void DeviceList::CreateSelectedScrPrtTask(PrinterInfo& record)
{
    const int uniqueId = record.uniqueid;
    PrinterInfo entry;
    bool active = false;
    {
        std::lock_guard<std::mutex> l(lock_);
        auto same = [uniqueId](const PrinterInfo& p) { return p.uniqueid == uniqueId; };
        auto a = std::find_if(active_.begin(), active_.end(), same);
        auto i = std::find_if(inactive_.begin(), inactive_.end(), same);
        if (a == active_.end() && i == inactive_.end())
            return;
        active = a != active_.end();
        entry = active ? *a : *i;
    }
    plat::trace(L"Creating task for APO and SCR support.");
    enroller_.SetScreenPrint(entry.caps.scrprt != 0 ? 1 : 0);
    enroller_.SetAutoPowerOff(entry.caps.apo != 0 ? 1 : 0);
    const bool wanted = entry.caps.scrprt == 1 || (active && entry.caps.apo == 1);
    if (!wanted || entry.scrprt_taskid >= 1)
        return;
    std::int32_t taskId = entry.scrprt_taskid;
    if (!enroller_.CreateTask(entry.portname, entry.modelname, &taskId))
        return;
    {
        std::lock_guard<std::mutex> l(lock_);
        if (PrinterInfo* p = findLocked(uniqueId))
            p->scrprt_taskid = taskId;
    }
    record.scrprt_taskid = taskId;
    SaveDeviceListToConfig(false);
}

namespace {

// Edits one Config.xml in place: screen-print task ids cleared (tasks deleted unless kept), script
// folder names emptied. Only a regular file is taken, never one reached through a link, and its
// owner and mode stay.
void updateOneConfig(const std::string& folder, ITavTaskManager& server, bool keepTasks)
{
    const std::string path = folder + "/Config.xml";
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        plat::trace("DeviceList::UpdateScriptConfig: no regular Config.xml in " + folder);
        return;
    }
    plat::xml::ParseResult r = plat::xml::parseFile(path);
    if (!r)
        return;
    for (xmlNode* section : plat::xml::selectAll(r.doc.get(), "/QVRConfig/section")) {
        const std::string id = plat::xml::attributeOr(section, "id");
        if (id == "UI") {
            for (xmlNode* p : plat::xml::selectAll(r.doc.get(), "./devicelist/printerinfo", section)) {
                const long task = leadingNumber(plat::xml::attributeOr(p, "scrprt_taskid"));
                if (task <= 0 || keepTasks)
                    continue;
                server.DeleteTask(static_cast<ULONG>(task));
                plat::xml::setAttribute(p, "scrprt_taskid", "-1");
            }
        } else if (id == "ScriptUpdater") {
            for (xmlNode* f : plat::xml::selectAll(r.doc.get(), "./scriptfolder", section))
                if (!plat::xml::attributeOr(f, "name").empty())
                    plat::xml::setAttribute(f, "name", "");
        }
    }
    std::string why;
    if (!plat::xml::saveFile(r.doc.get(), path, "UTF-8", false, &why)) {
        plat::trace("DeviceList::UpdateScriptConfig: " + path + " not saved: " + why);
        return;
    }
    if (::chown(path.c_str(), st.st_uid, st.st_gid) != 0 || ::chmod(path.c_str(), st.st_mode & 07777) != 0)
        plat::trace("DeviceList::UpdateScriptConfig: owner or mode of " + path + " not kept");
}

} // namespace

// Each named folder's Config.xml, through the device-task server.
bool DeviceList::UpdateScriptConfig(bool skip, const std::wstring& folders, bool keepTasks)
{
    if (skip)
        return true;
    ComPtr<ITavTaskManager> server;
    if (FAILED(CreateTavTaskManager(server)) || !server)
        return true;
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(L'|', start);
        if (end == std::wstring::npos)
            end = folders.size();
        if (end > start)
            updateOneConfig(plat::toUtf8(folders.substr(start, end - start)), *server, keepTasks);
        start = end + 1;
    }
    return true;
}
