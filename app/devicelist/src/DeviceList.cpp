#include "devicelist/DeviceList.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "UIConfigMgr.h"
#include "deviceio/NWJobAccComm.h"
#include "deviceio/PwrnapLibrary.h"
#include "devicelist/CDeviceListUpdater.h"
#include "devicelist/DeviceCapacity.h"
#include "devicelist/DeviceListData.h"
#include "devicelist/NetworkAddress.h"
#include "devicelist/QVRNetDeviceInfo.h"
#include "devicelist/QVRUsbDeviceInfo.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "uimanager/IUIManagerServices.h"

namespace {

std::mutex g_instanceLock;
DeviceList* g_instance = nullptr;
std::mutex g_sinkLock;
DeviceList::MainWindowSink g_sink;

// Equal texts, letter case aside.
bool sameNoCase(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && plat::toLower(a) == plat::toLower(b);
}

} // namespace

// The process-wide device list, created on first call under its lock.
DeviceList* DeviceList::CreateInstance()
{
    std::lock_guard<std::mutex> l(g_instanceLock);
    if (g_instance == nullptr) {
        g_instance = new DeviceList();
        CDeviceListUpdater::CreateInstance();
    }
    return g_instance;
}

// Destroys the process-wide device list and its start-up list builder under the same lock.
void DeviceList::DeleteInstance()
{
    std::lock_guard<std::mutex> l(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
    CDeviceListUpdater::DeleteInstance();
}

// The device information workers end before the list does.
DeviceList::~DeviceList()
{
    StopUsbInfoReads();
    WaitForDeviceInfoThreads();
}

// Installs or removes the main window's message sink.
void DeviceList::SetMainWindowSink(MainWindowSink sink)
{
    std::lock_guard<std::mutex> l(g_sinkLock);
    g_sink = std::move(sink);
}

// Empty lists, the first id handed out is 2.
DeviceList::DeviceList()
{
    InitConfig();
}

// Takes the UI configuration manager.
bool DeviceList::InitConfig()
{
    config_ = UIConfigMgr::Instance();
    return config_ != nullptr;
}

// Copies the selected record; valid 0 when it is the empty record.
void DeviceList::GetSelectedPrinter(PrinterInfo& copy, int& valid)
{
    std::lock_guard<std::mutex> l(lock_);
    copy = selected_.first;
    valid = selected_.first.uniqueid == 0 ? 0 : 1;
}

// Makes the entry the selected one.
void DeviceList::AssignSelectedPrinter(const PrinterInfo& entry)
{
    std::lock_guard<std::mutex> l(lock_);
    selected_.Assign(entry);
}

namespace {

// Whether a list entry has the entry's (non-empty) IPv4 or IPv6 address.
bool sameAddress(const PrinterInfo& a, const PrinterInfo& b)
{
    return (!a.ipaddress.empty() && a.ipaddress == b.ipaddress) ||
           (!a.ipv6absoluteaddr.empty() && a.ipv6absoluteaddr == b.ipv6absoluteaddr);
}

// Stores the fetch time in every entry of the list with the entry's address; true when one matched.
bool storeFetchTime(std::vector<PrinterInfo>& list, const PrinterInfo& entry)
{
    bool any = false;
    for (PrinterInfo& p : list) {
        if (sameAddress(p, entry)) {
            p.statusfetchtick = entry.statusfetchtick;
            any = true;
        }
    }
    return any;
}

} // namespace

// Stores the status-fetch time in the active entries with the entry's address, else the inactive ones.
bool DeviceList::UpdateStatusFetchTiming(const PrinterInfo& entry)
{
    std::lock_guard<std::mutex> l(lock_);
    if (storeFetchTime(active_, entry))
        return true;
    return storeFetchTime(inactive_, entry);
}

// Appends an entry to one of the lists.
void DeviceList::AddEntry(const PrinterInfo& entry, bool active)
{
    std::lock_guard<std::mutex> l(lock_);
    (active ? active_ : inactive_).push_back(entry);
}

// Replaces the active list.
void DeviceList::SetActiveDeviceList(std::vector<PrinterInfo> list)
{
    std::lock_guard<std::mutex> l(lock_);
    active_ = std::move(list);
}

// Replaces the inactive list.
void DeviceList::SetInactiveDeviceList(std::vector<PrinterInfo> list)
{
    std::lock_guard<std::mutex> l(lock_);
    inactive_ = std::move(list);
}

// Marks the remembered selection in the active entries and appends copies of them.
void DeviceList::GetActiveDeviceList(std::vector<PrinterInfo>& list)
{
    std::lock_guard<std::mutex> l(lock_);
    MarkSelectedEntry(active_);
    list.insert(list.end(), active_.begin(), active_.end());
}

// Marks the remembered selection in the inactive entries and appends copies of them.
void DeviceList::GetInactiveDeviceList(std::vector<PrinterInfo>& list)
{
    std::lock_guard<std::mutex> l(lock_);
    MarkSelectedEntry(inactive_);
    list.insert(list.end(), inactive_.begin(), inactive_.end());
}

// The first spooler entry on the remembered port (USB) or address (network) with its printer name.
void DeviceList::MarkSelectedEntry(std::vector<PrinterInfo>& list)
{
    if (remembered_.modelname.empty())
        return;
    for (PrinterInfo& p : list) {
        if (p.bisfromspooler == 0)
            continue;
        const bool place = p.isusb != 0 ? sameNoCase(p.portname, remembered_.portname)
                                        : sameNoCase(p.ipaddress, remembered_.ipaddress);
        if (place && sameNoCase(p.printername, remembered_.printername)) {
            p.selectedmark = 1;
            remembered_ = p;
            return;
        }
    }
}

// Keeps the spooler's default printer to mark.
void DeviceList::SetRememberedSelection(const PrinterInfo& entry)
{
    std::lock_guard<std::mutex> l(lock_);
    remembered_ = entry;
}

// The selected entry as the list keeps it.
PrinterInfo DeviceList::GetEmbeddedRecord()
{
    std::lock_guard<std::mutex> l(lock_);
    return selected_.first;
}

// Active plus inactive entries.
int DeviceList::GetDeviceCount()
{
    std::lock_guard<std::mutex> l(lock_);
    return static_cast<int>(active_.size() + inactive_.size());
}

// The entry with the id, active list first; the lock is the caller's.
PrinterInfo* DeviceList::findLocked(int id)
{
    for (std::vector<PrinterInfo>* list : {&active_, &inactive_})
        for (PrinterInfo& p : *list)
            if (p.uniqueid == id)
                return &p;
    return nullptr;
}

// A copy of the entry with the id; a fresh empty record when none has it, so nothing leaks between callers.
PrinterInfo DeviceList::FindDeviceUsingID(const int& id)
{
    std::lock_guard<std::mutex> l(lock_);
    PrinterInfo* p = id == 0 ? nullptr : findLocked(id);
    return p ? *p : PrinterInfo();
}

// Stores the entry over every entry with its unique id, the selection included.
bool DeviceList::UpdateDevice(const PrinterInfo& entry)
{
    if (entry.uniqueid == 0)
        return true;
    std::lock_guard<std::mutex> l(lock_);
    for (std::vector<PrinterInfo>* list : {&active_, &inactive_})
        for (PrinterInfo& p : *list)
            if (p.uniqueid == entry.uniqueid)
                p = entry;
    if (selected_.first.uniqueid == entry.uniqueid)
        selected_.first = entry;
    if (selected_.second.uniqueid == entry.uniqueid)
        selected_.second = entry;
    return true;
}

// Stores the entry over the active entry with its id.
bool DeviceList::UpdateDeviceInDeviceList(const PrinterInfo& entry)
{
    std::lock_guard<std::mutex> l(lock_);
    for (PrinterInfo& p : active_) {
        if (p.uniqueid == entry.uniqueid) {
            p = entry;
            return true;
        }
    }
    return false;
}

// Port name for a "USB" key, else the address; the host name of an entry without an address.
int DeviceList::GetDeviceUniqueId(const std::wstring& key)
{
    const std::wstring upper = plat::toUpper(key);
    const bool usbKey = upper.find(L"USB") != std::wstring::npos;
    std::lock_guard<std::mutex> l(lock_);
    for (const std::vector<PrinterInfo>* list : {&active_, &inactive_}) {
        for (const PrinterInfo& p : *list) {
            bool match = usbKey ? sameNoCase(upper, p.portname)
                                : (!p.ipaddress.empty() && sameNoCase(upper, p.ipaddress));
            if (!match && p.ipaddress.empty() && !p.hostname.empty())
                match = sameNoCase(upper, p.hostname);
            if (match)
                return p.uniqueid;
        }
    }
    return -1;
}

// A network entry with the address or with the given non-empty MAC address.
bool DeviceList::IsNetworkPrinterExitsInList(const std::wstring& ip, const std::wstring& mac)
{
    plat::trace(L"DeviceList::IsNetworkPrinterExitsInList: IPAddress: " + ip);
    std::lock_guard<std::mutex> l(lock_);
    for (const std::vector<PrinterInfo>* list : {&active_, &inactive_})
        for (const PrinterInfo& p : *list)
            if (p.isusb == 0 && (sameNoCase(p.ipaddress, ip) ||
                                 (!mac.empty() && !p.macaddress.empty() && sameNoCase(p.macaddress, mac))))
                return true;
    return false;
}

// The address, or the device's identity in an active entry (one that answered at its own address).
bool DeviceList::IsFoundDeviceListed(const std::wstring& ip, const PrinterInfo& found)
{
    std::lock_guard<std::mutex> l(lock_);
    for (const std::vector<PrinterInfo>* list : {&active_, &inactive_})
        for (const PrinterInfo& p : *list)
            if (p.isusb == 0 &&
                (sameNoCase(p.ipaddress, ip) || (list == &active_ && p.IsSameIdentity(found))))
                return true;
    return false;
}

// The same device (full match) or a network entry with the record's address.
bool DeviceList::IsDeviceListed(const PrinterInfo& record, int& id, bool fullMatch)
{
    id = -1;
    std::lock_guard<std::mutex> l(lock_);
    for (const std::vector<PrinterInfo>* list : {&active_, &inactive_}) {
        for (const PrinterInfo& p : *list) {
            bool match = fullMatch ? p == record : p.isusb == 0 && sameNoCase(p.ipaddress, record.ipaddress);
            if (match) {
                id = p.uniqueid;
                return true;
            }
        }
    }
    return false;
}

// The id of the entry that is the second selected record's device.
int DeviceList::GetSelectedDeviceId()
{
    std::lock_guard<std::mutex> l(lock_);
    for (const std::vector<PrinterInfo>* list : {&active_, &inactive_})
        for (const PrinterInfo& p : *list)
            if (p == selected_.second)
                return p.uniqueid;
    return -1;
}

// New records get the next ids; answering ones are read for capabilities and go to the active list.
// A network record of a listed device by its identity, at another address, takes that entry's place
// with the entry's id, name and settings: the entry moved. The spooler's entries are its queues', each
// listed of its own.
void DeviceList::AddDevicesToList(const std::vector<PrinterInfo>& list, bool answered)
{
    for (const PrinterInfo& record : list) {
        int id = -1;
        if (IsDeviceListed(record, id, true))
            continue;
        PrinterInfo entry = record;
        std::wstring from;
        {
            std::lock_guard<std::mutex> l(lock_);
            for (std::vector<PrinterInfo>* listed : {&active_, &inactive_}) {
                auto it = std::find_if(listed->begin(), listed->end(), [&](const PrinterInfo& p) {
                    return record.isusb == 0 && p.isusb == 0 && record.bisfromspooler == 0 &&
                           p.bisfromspooler == 0 && !record.ipaddress.empty() &&
                           !sameNoCase(p.ipaddress, record.ipaddress) && p.IsSameIdentity(record);
                });
                if (it == listed->end())
                    continue;
                from = it->ipaddress;
                entry = *it;
                listed->erase(it);
                break;
            }
            if (from.empty()) {
                entry.uniqueid = ++idCounter_;
            } else {
                if (entry.portname == L"IP_" + from)
                    entry.portname = L"IP_" + record.ipaddress;
                entry.ipaddress = record.ipaddress;
                entry.hostname = record.hostname;
                entry.displayhostname = record.displayhostname;
                entry.isipv6 = record.isipv6;
                entry.ipv6absoluteaddr = record.ipv6absoluteaddr;
                entry.status = record.status;
                std::copy(std::begin(record.rawstatus), std::end(record.rawstatus), entry.rawstatus);
                if (!record.serialnumber.empty())
                    entry.serialnumber = record.serialnumber;
                if (!record.macaddress.empty())
                    entry.macaddress = record.macaddress;
            }
        }
        if (!from.empty()) {
            plat::trace(L"DeviceList::AddDevicesToList: the device at " + from + L" moved to " +
                        entry.ipaddress);
            std::lock_guard<std::mutex> l(lock_);
            moved_.push_back({from, entry});
            // A selection of the entry follows it.
            for (PrinterInfo* chosen : {&selected_.first, &selected_.second})
                if (chosen->uniqueid == entry.uniqueid && chosen->isusb == 0 &&
                    sameNoCase(chosen->ipaddress, from))
                    *chosen = entry;
        }
        if (answered)
            GetDeviceCaps(entry); // asks the device: no lock held
        AddEntry(entry, answered);
    }
}

// A status pass splits the records; the first answering one becomes the selected record.
void DeviceList::AddPrintersfromDiscovery(std::vector<PrinterInfo> list)
{
    DeviceListData data;
    data.InputPrinterList(list);
    const std::vector<PrinterInfo> answered = data.GetActiveList();
    AddDevicesToList(answered, true);
    AddDevicesToList(data.GetInactiveList(), false);
    data.ReleaseProbes();
    std::vector<PrinterInfo> active, inactive;
    {
        std::lock_guard<std::mutex> l(lock_);
        active = active_;
        inactive = inactive_;
        if (!answered.empty())
            selected_.first = answered.front();
        addedByDiscovery_ = !answered.empty();
    }
    SetUniqueModelNames(active, 0);
    SetUniqueModelNames(inactive, 0);
}

// The moves since the last call.
std::vector<DeviceList::MovedDevice> DeviceList::TakeMovedDevices()
{
    std::lock_guard<std::mutex> l(lock_);
    return std::exchange(moved_, {});
}

// Removes the entries with their screen-print tasks; a network device, and an answering scan-to-PC
// device, is reported to the settings once it is gone.
void DeviceList::DeletePrintersFromDeviceList(const std::vector<int>& ids)
{
    for (int id : ids) {
        std::vector<PrinterInfo> gone;
        {
            std::lock_guard<std::mutex> l(lock_);
            for (std::vector<PrinterInfo>* list : {&active_, &inactive_}) {
                auto it = std::stable_partition(list->begin(), list->end(),
                                                [id](const PrinterInfo& p) { return p.uniqueid != id; });
                gone.insert(gone.end(), it, list->end());
                list->erase(it, list->end());
            }
        }
        for (const PrinterInfo& p : gone) {
            if (p.scrprt_taskid >= 1 && !enroller_.DeleteTask(p.scrprt_taskid))
                plat::trace(L"DeviceList::DeletePrintersFromDeviceList: the screen-print task of " + p.portname +
                            L" was not deleted");
            // A network device's activation goes with it whatever its interface or state; the
            // settings tell the device where it answers.
            if (p.isusb == 0 || (p.caps.scan2pc != 0 && p.status != 5))
                NotifyDeviceDeleted(p);
        }
    }
}

// "usb", "portorip", "deviceid" and "model" to the PC-scan settings' device-delete event, and a
// network device's to the PC-fax settings' too, with its serial number and MAC address: the device
// is told to drop this computer's registrations only where it answers as itself.
bool DeviceList::NotifyDeviceDeleted(const PrinterInfo& entry)
{
    const std::wstring place =
        entry.isusb != 0 ? entry.portname : (entry.displayhostname == 1 ? entry.hostname : entry.ipaddress);
    auto element = [](const wchar_t* name, const std::wstring& value) {
        return std::wstring(L"<") + name + L">" + value + L"</" + name + L">";
    };
    std::wstring data = element(L"usb", entry.isusb != 0 ? L"1" : L"0") + element(L"portorip", place) +
                        element(L"deviceid", entry.deviceid) + element(L"model", entry.modelname);
    if (entry.isusb == 0)
        data += element(L"serialnumber", entry.serialnumber) + element(L"macaddress", entry.macaddress);
    std::vector<wchar_t> reply(260, 0);
    IUIManagerServices::Instance()->onExternalEvent(L"pcscansettings.sm", L"deactivate_on_devicedelete",
                                                    data.c_str(), reply.data());
    // A network device's fax-to-PC task, records and registration go too.
    if (entry.isusb == 0) {
        std::fill(reply.begin(), reply.end(), 0);
        IUIManagerServices::Instance()->onExternalEvent(L"pcfaxsettings.sm", L"deactivate_on_devicedelete",
                                                        data.c_str(), reply.data());
    }
    return true;
}

// Resolves the host name of a record addressed by name; on failure the name is dropped.
static void resolveHostName(PrinterInfo& p)
{
    if (p.displayhostname != 1)
        return;
    std::wstring address;
    if (ResolveHostAddress(p.hostname, address) == S_OK) {
        p.ipaddress = address;
    } else {
        p.displayhostname = 0;
        p.hostname.clear();
    }
}

// The selection in its three steps; the device is asked with no lock held.
void DeviceList::SetSelectedItem(PrinterInfo& record, bool initial)
{
    SelectionRead read = BeginSelection(record, initial);
    ReadSelection(read);
    FinishSelection(read, record);
}

// The record is the selected one at once, as the list knows it.
DeviceList::SelectionRead DeviceList::BeginSelection(const PrinterInfo& record, bool initial)
{
    SelectionRead read;
    read.record = record;
    read.initial = initial;
    std::lock_guard<std::mutex> l(lock_);
    selected_.first = record;
    read.pending = firstSelectionPending_;
    return read;
}

// What selecting asks the device: its host's address, time-out, capabilities and job accounting.
// Runs on any thread; of the list only the discovery flag is taken.
void DeviceList::ReadSelection(SelectionRead& read)
{
    PrinterInfo& record = read.record;
    if (record.status == 5) {
        read.selected = record;
        resolveHostName(read.selected);
        // No answer: no capabilities, no job accounting, no colour manager.
        read.selected.caps.jobaccounting = 0;
        read.selected.caps.bishuel = 0;
        record.caps = read.selected.caps;
        return;
    }
    if (record.isusb == 0 && !read.initial)
        SetDeviceTimeout(record);
    bool readCaps = false;
    if (record.capsreadfailed == 0) {
        std::lock_guard<std::mutex> l(lock_);
        readCaps = !addedByDiscovery_;
        addedByDiscovery_ = false;
    }
    if (readCaps)
        GetDeviceCaps(record);
    if (!read.pending) {
        record.capsreadfailed = 0;
        resolveHostName(record);
    }
    read.selected = record;
    if (read.selected.isqvrsupported != 0 && read.selected.isusb == 0) {
        NWJobAccComm accounting;
        read.selected.caps.jobaccounting =
            static_cast<std::uint32_t>(accounting.ReadAccountingOid(read.selected.ipaddress));
    }
}

// Stores what the read found: the entry, the selected record, the recovery check of a USB device
// and its screen-print task; `record` takes the read's record.
void DeviceList::FinishSelection(SelectionRead& read, PrinterInfo& record)
{
    const bool answered = read.record.status != 5;
    if (answered) {
        IUIManagerServices::Instance()->ResetPCScanPrefetch();
        UpdateDeviceInDeviceList(read.record);
    }
    read.record.caps = read.selected.caps;
    record = read.record;
    {
        std::lock_guard<std::mutex> l(lock_);
        if (answered)
            firstSelectionPending_ = false;
        selected_.first = read.selected;
    }
    if (record.isusb != 0)
        CheckRecoveryMode(record.deviceid);
    CreateSelectedScrPrtTask(record);
}

// The first entry in stored order: active list first, then the inactive one.
int DeviceList::GetFirstDeviceId()
{
    std::lock_guard<std::mutex> l(lock_);
    if (!active_.empty())
        return active_.front().uniqueid;
    if (!inactive_.empty())
        return inactive_.front().uniqueid;
    return -1;
}

// Refreshes the entry with the id, selects it and tells whether its full model name changed.
bool DeviceList::SelectDeviceById(const int& id, int& status, bool& modelChanged)
{
    if (id <= 0)
        return false;
    PrinterInfo entry = FindDeviceUsingID(id);
    if (entry.uniqueid == 0)
        return false;
    const bool changed = RefreshDeviceStatus(entry);
    const PrinterInfo before = entry;
    SetSelectedItem(entry, false);
    status = static_cast<int>(entry.status);
    AssignSelectedPrinter(entry);
    modelChanged = plat::toLower(entry.fullmodelname) != plat::toLower(before.fullmodelname);
    return changed;
}

// The entry's probe: the status alone when its identity is known, else the full query after an
// answer; true when the status changed.
bool DeviceList::RefreshDeviceStatus(PrinterInfo& entry)
{
    const std::uint32_t old = entry.status;
    const bool usb = entry.isusb != 0;
    std::unique_ptr<IDeviceInfo> probe;
    if (usb)
        probe = std::make_unique<QVRUsbDeviceInfo>(&entry);
    else
        probe = std::make_unique<QVRNetDeviceInfo>(&entry);
    int status = 5;
    probe->GetDeviceStatus(&status, false);
    const int first = status;
    if (entry.isinfoavailable == 0 && status != 5) {
        probe->GetDeviceStatus(&status, true);
        probe->GetPrinterInfo(&entry);
    }
    entry.status = static_cast<std::uint32_t>(usb || entry.isinfoavailable ? status : first);
    return entry.status != old;
}

// The capability reader's block and copy of the record; its USB-failed flag is kept.
void DeviceList::GetDeviceCaps(PrinterInfo& record)
{
    DeviceCapacity reader(record);
    std::uint8_t failed = record.capsreadfailed;
    DeviceCapsData caps;
    bool ok = reader.GetDeviceCapacity(caps, failed);
    record = reader.Entry();
    if (ok)
        record.caps = caps;
    record.capsreadfailed = failed;
}

// Reads the capabilities and stores the record in the active list.
void DeviceList::GetDeviceCapability(PrinterInfo& record)
{
    GetDeviceCaps(record);
    UpdateDeviceInDeviceList(record);
}

// Reads the capabilities of a copy of the active list, then stores the copy.
void DeviceList::RefreshActiveCapabilities()
{
    std::vector<PrinterInfo> copy;
    {
        std::lock_guard<std::mutex> l(lock_);
        copy = active_;
    }
    for (PrinterInfo& p : copy)
        GetDeviceCaps(p);
    for (const PrinterInfo& p : copy)
        UpdateDeviceInDeviceList(p);
}

// The "TOUT" time-out while the record's device sleeps, else 1000 ms; a token without a positive number
// is skipped. A device that does not answer is not asked.
void DeviceList::SetDeviceTimeout(PrinterInfo& record)
{
    const bool asleep = record.isusb == 0 && record.status != 5 &&
                        PwrnapLibrary::Instance()->IsNetworkInPowerSave(record.ipaddress);
    if (!asleep) {
        record.caps.timeoutms = 1000;
        return;
    }
    ApplyTimeoutTokens(record.extdevid, record.caps.timeoutms);
}

// Stable three-level order: answering, spooler, USB first.
void DeviceList::SortDevices(std::vector<PrinterInfo>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const PrinterInfo& a, const PrinterInfo& b) {
        auto rank = [](const PrinterInfo& p) {
            return (p.status == 5 ? 4 : 0) + (p.bisfromspooler == 1 ? 0 : 2) + (p.isusb == 1 ? 0 : 1);
        };
        return rank(a) < rank(b);
    });
}

// Saves the list with notification.
int DeviceList::OnAlertSettingChange(const std::wstring& text)
{
    (void)text;
    SaveDeviceListToConfig(true);
    return 0;
}

// Set by the first fill; cleared by the next selection.
void DeviceList::SetFirstSelectionPending(bool pending)
{
    std::lock_guard<std::mutex> l(lock_);
    firstSelectionPending_ = pending;
}

// Set when the discovery just added answering devices.
void DeviceList::SetAddedByDiscovery(bool added)
{
    std::lock_guard<std::mutex> l(lock_);
    addedByDiscovery_ = added;
}

// Empties both lists and forgets the selection.
void DeviceList::Clear()
{
    std::lock_guard<std::mutex> l(lock_);
    active_.clear();
    inactive_.clear();
    selected_.Assign(PrinterInfo());
    remembered_ = PrinterInfo();
}

// Posts a message to the main window when it exists.
void DeviceList::PostToMainWindow(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    DeviceList::MainWindowSink sink;
    {
        std::lock_guard<std::mutex> l(g_sinkLock);
        sink = g_sink;
    }
    if (sink)
        sink(message, wParam, lParam);
}
