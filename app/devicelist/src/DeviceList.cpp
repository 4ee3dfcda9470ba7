#include "devicelist/DeviceList.h"

namespace {

std::mutex g_instanceLock;
DeviceList* g_instance = nullptr;

} // namespace

// The process-wide device list, created on first call under its lock.
DeviceList* DeviceList::CreateInstance()
{
    std::lock_guard<std::mutex> l(g_instanceLock);
    if (g_instance == nullptr)
        g_instance = new DeviceList();
    return g_instance;
}

// Destroys the process-wide device list under the same lock.
void DeviceList::DeleteInstance()
{
    std::lock_guard<std::mutex> l(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

// Copies the selected entry; an empty entry and valid 0 when none is selected.
void DeviceList::GetSelectedPrinter(PrinterInfo& copy, int& valid)
{
    std::lock_guard<std::mutex> l(lock_);
    if (selected_.second.uniqueid == 0) {
        copy = PrinterInfo();
        valid = 0;
        return;
    }
    copy = selected_.second;
    valid = 1;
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

// A copy of the active entries.
void DeviceList::GetActiveDeviceList(std::vector<PrinterInfo>& list)
{
    std::lock_guard<std::mutex> l(lock_);
    list = active_;
}

// A copy of the inactive entries.
void DeviceList::GetInactiveDeviceList(std::vector<PrinterInfo>& list)
{
    std::lock_guard<std::mutex> l(lock_);
    list = inactive_;
}

// The selected entry as the list keeps it.
PrinterInfo DeviceList::GetEmbeddedRecord()
{
    std::lock_guard<std::mutex> l(lock_);
    return selected_.first;
}

// Stores the entry over every entry with its unique id, the selection included.
void DeviceList::UpdateDevice(const PrinterInfo& entry)
{
    if (entry.uniqueid == 0)
        return;
    std::lock_guard<std::mutex> l(lock_);
    for (std::vector<PrinterInfo>* list : {&active_, &inactive_})
        for (PrinterInfo& p : *list)
            if (p.uniqueid == entry.uniqueid)
                p = entry;
    if (selected_.first.uniqueid == entry.uniqueid)
        selected_.first = entry;
    if (selected_.second.uniqueid == entry.uniqueid)
        selected_.second = entry;
}

// Empties both lists and forgets the selection.
void DeviceList::Clear()
{
    std::lock_guard<std::mutex> l(lock_);
    active_.clear();
    inactive_.clear();
    selected_.Assign(PrinterInfo());
}
