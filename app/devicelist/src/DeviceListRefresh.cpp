// The device list's refresh and its spooler synchronisation.
#include <algorithm>

#include "devicelist/CDeviceListUpdater.h"
#include "devicelist/DeviceList.h"
#include "devicelist/DeviceListData.h"
#include "devicelist/MergeDuplicatePrinters.h"
#include "devicelist/SpoolerWrapper.h"
#include "plat/text.h"
#include "plat/trace.h"

namespace {

// Equal texts, letter case aside.
bool sameNoCase(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && plat::toLower(a) == plat::toLower(b);
}

// Removes the first spooler record the match accepts; true when there was one.
template <typename Match> bool takeFirst(std::vector<PrinterInfo>& spooler, Match match)
{
    auto it = std::find_if(spooler.begin(), spooler.end(), match);
    if (it == spooler.end())
        return false;
    spooler.erase(it);
    return true;
}

} // namespace

// Status pass, spooler reconciliation, merge, default printer, sort.
bool DeviceList::RefreshPrinterList()
{
    RefreshPrinterStatus();
    SpoolerWrapper spooler;
    std::vector<PrinterInfo> usb, network;
    spooler.GetSpoolerPrinters(usb, network);
    if (spooler.EnumerationFailed()) {
        // Nothing is known of what is installed: nothing is removed or added on its account.
        plat::trace(
            "DeviceList::RefreshPrinterList: the spooler cannot be read; its printers stay as listed");
    } else {
        SetUSBPrintersFromSpool(usb);
        SetNetworkPrintersFromSpool(network);
        usb = MergeDuplicatePrinters::Instance()(usb);
        network = MergeDuplicatePrinters::Instance()(network);
        AddNewPrintersFromSpool(usb);
        AddNewPrintersFromSpool(network);
        PrinterInfo def;
        if (spooler.GetDefaultPrinterInfo(def) == 1)
            SetRememberedSelection(def);
    }
    std::lock_guard<std::mutex> l(lock_);
    active_ = MergeDuplicatePrinters::Instance()(active_);
    inactive_ = MergeDuplicatePrinters::Instance()(inactive_);
    SortDevices(active_);
    SortDevices(inactive_);
    return true;
}

// Both lists through one pass; the holder's lists replace them.
void DeviceList::RefreshPrinterStatus()
{
    std::vector<PrinterInfo> entries;
    {
        std::lock_guard<std::mutex> l(lock_);
        entries = active_;
        entries.insert(entries.end(), inactive_.begin(), inactive_.end());
    }
    DeviceListData data;
    data.InputPrinterList(entries);
    std::vector<PrinterInfo> active = data.GetActiveList();
    std::vector<PrinterInfo> inactive = data.GetInactiveList();
    data.ReleaseProbes();
    SetActiveDeviceList(active);
    SetInactiveDeviceList(inactive);
    SetUniqueModelNames(active, 0);
    SetUniqueModelNames(inactive, 0);
}

// USB entries stay when the spooler has their printer name on their port.
void DeviceList::SetUSBPrintersFromSpool(std::vector<PrinterInfo>& spooler)
{
    std::lock_guard<std::mutex> l(lock_);
    for (std::vector<PrinterInfo>* list : {&active_, &inactive_}) {
        std::erase_if(*list, [&](const PrinterInfo& p) {
            if (p.isusb == 0)
                return false;
            return !takeFirst(spooler, [&](const PrinterInfo& s) {
                return sameNoCase(s.printername, p.printername) && sameNoCase(s.portname, p.portname);
            });
        });
    }
}

// Spooler network entries stay when the spooler has their printer at their address, taking its host.
void DeviceList::SetNetworkPrintersFromSpool(std::vector<PrinterInfo>& spooler)
{
    std::vector<PrinterInfo> gone;
    {
        std::lock_guard<std::mutex> l(lock_);
        for (std::vector<PrinterInfo>* list : {&active_, &inactive_}) {
            const bool active = list == &active_;
            std::erase_if(*list, [&](PrinterInfo& p) {
                if (p.isusb != 0 || p.bisfromspooler == 0)
                    return false;
                auto it = std::find_if(spooler.begin(), spooler.end(), [&](const PrinterInfo& s) {
                    return sameNoCase(s.printername, p.printername) && sameNoCase(s.ipaddress, p.ipaddress);
                });
                if (it != spooler.end()) {
                    p.displayhostname = it->displayhostname;
                    p.hostname = it->hostname;
                    spooler.erase(it);
                    return false;
                }
                if (active && p.caps.scan2pc != 0)
                    gone.push_back(p);
                return true;
            });
        }
    }
    for (const PrinterInfo& p : gone)
        NotifyDeviceDeleted(p); // no lock held: the plug-in may call back
}

// A status pass; the answering and the other records join their lists, unsupported ones left out.
void DeviceList::AddNewPrintersFromSpool(const std::vector<PrinterInfo>& list)
{
    if (list.empty())
        return;
    std::vector<PrinterInfo> entries = list;
    DeviceListData data;
    data.InputPrinterList(entries);
    std::vector<PrinterInfo> answered = data.GetActiveList();
    std::vector<PrinterInfo> others = data.GetInactiveList();
    FilterUnSupportedDevices(answered);
    AddDevicesToList(answered, true);
    FilterUnSupportedDevices(others);
    AddDevicesToList(others, false);
    data.ReleaseProbes();
    std::vector<PrinterInfo> active, inactive;
    {
        std::lock_guard<std::mutex> l(lock_);
        active = active_;
        inactive = inactive_;
    }
    SetUniqueModelNames(active, 0);
    SetUniqueModelNames(inactive, 0);
}

// Supported records first, in order; the legacy models among the others after them.
void DeviceList::FilterUnSupportedDevices(std::vector<PrinterInfo>& list)
{
    std::vector<PrinterInfo> supported, others;
    for (const PrinterInfo& p : list)
        (p.isqvrsupported ? supported : others).push_back(p);
    RemoveUnSupportedDevices(others);
    supported.insert(supported.end(), others.begin(), others.end());
    list = std::move(supported);
}

// Keeps the legacy models, in order.
bool DeviceList::RemoveUnSupportedDevices(std::vector<PrinterInfo>& list)
{
    std::erase_if(list, [](const PrinterInfo& p) { return !CDeviceListUpdater::IsLegacyModel(&p); });
    return true;
}

// The spooler's printers against the listed spooler entries (source 1) or the saved ones.
bool DeviceList::IsSpoolerListModified(int source)
{
    SpoolerWrapper spooler;
    std::vector<PrinterInfo> joined, network;
    spooler.GetSpoolerPrinters(joined, network);
    if (spooler.EnumerationFailed()) {
        plat::trace("DeviceList::IsSpoolerListModified: the spooler cannot be read; no change known");
        return false;
    }
    joined.insert(joined.end(), network.begin(), network.end());
    bool same = false;
    if (source == 1) {
        FilterUnSupportedDevices(joined);
        std::vector<PrinterInfo> listed;
        {
            std::lock_guard<std::mutex> l(lock_);
            GetSpoolerPrinterList(listed, active_);
            GetSpoolerPrinterList(listed, inactive_);
        }
        same = ComparePrinterLists(joined, listed);
    } else {
        std::vector<PrinterInfo> saved;
        int found = 0;
        LoadPrintersFromConfig(saved, found);
        if (found) {
            FilterUnSupportedDevices(saved);
            FilterUnSupportedDevices(joined);
            std::vector<PrinterInfo> collected;
            GetSpoolerPrinterList(collected, saved);
            same = ComparePrinterLists(joined, collected);
        }
    }
    return !same;
}

// Copies of the entries from the spooler.
void DeviceList::GetSpoolerPrinterList(std::vector<PrinterInfo>& out, const std::vector<PrinterInfo>& list)
{
    for (const PrinterInfo& p : list)
        if (p.bisfromspooler == 1)
            out.push_back(p);
}

// A partner for every record of A (names, driver, kind, then port or address), and equal sizes.
bool DeviceList::ComparePrinterLists(const std::vector<PrinterInfo>& a, const std::vector<PrinterInfo>& b)
{
    bool same = true;
    for (const PrinterInfo& p : a) {
        const bool partner = std::any_of(b.begin(), b.end(), [&](const PrinterInfo& q) {
            if (!sameNoCase(p.printername, q.printername) || !sameNoCase(p.drivername, q.drivername) ||
                p.isusb != q.isusb)
                return false;
            return p.isusb ? sameNoCase(p.portname, q.portname) : sameNoCase(p.ipaddress, q.ipaddress);
        });
        if (!partner) {
            same = false;
            break;
        }
    }
    if (same && a.size() != b.size())
        same = false;
    plat::trace(L"DeviceList::ComparePrinterLists: " + std::to_wstring(same ? 1 : 0));
    return same;
}
