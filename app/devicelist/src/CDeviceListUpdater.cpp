#include "devicelist/CDeviceListUpdater.h"

#include <mutex>

#include "UIConfigMgr.h"
#include "devicelist/DeviceList.h"
#include "devicelist/SpoolerWrapper.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"
#include "uimanager/IUIManagerServices.h"

namespace {

std::mutex g_lock;
CDeviceListUpdater* g_instance = nullptr;

// Equal texts, letter case aside.
bool sameNoCase(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && plat::toLower(a) == plat::toLower(b);
}

// The first spooler record with the names of the saved entry; the end when none.
template <typename Match>
std::vector<PrinterInfo>::iterator findIn(std::vector<PrinterInfo>& spooler, Match match)
{
    for (auto it = spooler.begin(); it != spooler.end(); ++it)
        if (match(*it))
            return it;
    return spooler.end();
}

} // namespace

// Made on first call.
CDeviceListUpdater* CDeviceListUpdater::CreateInstance()
{
    if (g_instance == nullptr) {
        std::lock_guard<std::mutex> l(g_lock);
        if (g_instance == nullptr) {
            plat::trace("DeviceListUpdater::CreateInstance()");
            g_instance = new CDeviceListUpdater();
        }
    }
    return g_instance;
}

// Deleted under the lock.
void CDeviceListUpdater::DeleteInstance()
{
    std::lock_guard<std::mutex> l(g_lock);
    delete g_instance;
    g_instance = nullptr;
    plat::trace("After deleting devicelistupdater pointer");
}

// Takes the configuration at once.
CDeviceListUpdater::CDeviceListUpdater()
{
    InitConfig();
}

// The UI configuration manager.
int CDeviceListUpdater::InitConfig()
{
    config_ = UIConfigMgr::Instance();
    return config_ != nullptr ? 1 : 0;
}

// "/models/model" names appended, "/unsupportedmodels/model" names with their USB flag.
void CDeviceListUpdater::GetLegacyDeviceListFromConfig()
{
    unsupportedModels_.clear();
    if (config_ == nullptr)
        return;
    std::wstring text;
    config_->GetConfigDataEx(0, L"legacydevicelist", L"models", text);
    if (plat::xml::ParseResult r = plat::xml::parseMemory(plat::toUtf8(text)))
        for (xmlNode* n : plat::xml::selectAll(r.doc.get(), "/models/model"))
            if (std::string name; plat::xml::attribute(n, "name", name))
                legacyModels_.push_back(plat::fromUtf8(name));
    text.clear();
    config_->GetConfigDataEx(0, L"legacydevicelist", L"unsupportedmodels", text);
    if (plat::xml::ParseResult r = plat::xml::parseMemory(plat::toUtf8(text)))
        for (xmlNode* n : plat::xml::selectAll(r.doc.get(), "/unsupportedmodels/model"))
            unsupportedModels_[plat::fromUtf8(plat::xml::attributeOr(n, "name"))] =
                plat::xml::attributeOr(n, "port") == "USB" ? 1 : 0;
}

// Unsupported by driver name and port kind first, then legacy by model name.
bool CDeviceListUpdater::IsLegacyModel(const PrinterInfo* entry)
{
    CDeviceListUpdater* self = CreateInstance();
    if (self->legacyModels_.empty())
        self->GetLegacyDeviceListFromConfig();
    for (const auto& [name, usb] : self->unsupportedModels_)
        if (entry->drivername.find(name) != std::wstring::npos && entry->isusb == usb)
            return false;
    for (const std::wstring& name : self->legacyModels_)
        if (entry->modelname.find(name) != std::wstring::npos)
            return true;
    return false;
}

// The saved or spooler list, the default printer, and the spooler sync when asked for.
void CDeviceListUpdater::UpdateInitialList(std::vector<PrinterInfo>& list)
{
    list.clear();
    std::int32_t flag = 0;
    list = LoadInitialPrinters(flag);
    DeviceList* devices = DeviceList::CreateInstance();
    SpoolerWrapper spooler;
    PrinterInfo def;
    std::wstring manufacturer;
    if (spooler.GetDefaultPrinterInfo(def) == 1 &&
        IUIManagerServices::Instance()->IsSupportedManufacturer(def.drivername, manufacturer) >= 0)
        devices->SetRememberedSelection(def);
    if (flag != 1 || !devices->GetSpoolerSyncFlag())
        return;
    std::vector<PrinterInfo> usb, network;
    spooler.GetSpoolerPrinters(usb, network);
    if (spooler.EnumerationFailed()) {
        // Nothing is known of what is installed: the saved entries stay as saved.
        plat::trace("CDeviceListUpdater::UpdateInitialList: the spooler cannot be read, no sync");
        return;
    }
    SetUSBPrintersFromSpool(usb, list);
    SetNetworkPrintersFromSpool(network, list);
    AppendList(usb, list);
    AppendList(network, list);
}

// The saved list with its selection, else the spooler's printers.
std::vector<PrinterInfo> CDeviceListUpdater::LoadInitialPrinters(std::int32_t& flag)
{
    GetLegacyDeviceListFromConfig();
    DeviceList::CreateInstance()->SetLegacyModelNames(legacyModels_);
    std::vector<PrinterInfo> list;
    if (LoadPrintersFromConfig(list, flag) == 1)
        LoadSelectedPrinterFromConfig();
    else
        LoadSpoolerPrinters(list);
    return list;
}

// Every "/devicelist/printerinfo" entry of the saved list.
int CDeviceListUpdater::LoadPrintersFromConfig(std::vector<PrinterInfo>& list, std::int32_t& flag)
{
    if (config_ == nullptr)
        return flag;
    std::wstring text;
    config_->GetConfigDataEx(1, L"UI", L"devicelist", text);
    int found = 0;
    if (!text.empty())
        DeviceList::ReadPrinterList(text, list, found);
    if (found)
        flag = 1;
    return flag;
}

// The saved selection, when there is one.
void CDeviceListUpdater::LoadSelectedPrinterFromConfig()
{
    if (config_ == nullptr)
        return;
    std::wstring text;
    config_->GetConfigDataEx(1, L"UI", L"selectedprinter", text);
    std::vector<PrinterInfo> one;
    int found = 0;
    if (text.empty() || !DeviceList::ReadPrinterList(text, one, found, "/selectedprinter/printerinfo") ||
        one.empty())
        return;
    selected_ = one.front();
    DeviceList::CreateInstance()->AssignSelectedPrinter(selected_);
}

// The device list's reading rule.
void CDeviceListUpdater::SetAllPrinterListFromConfig(const std::map<std::wstring, std::wstring>& values,
                                                     std::vector<PrinterInfo>& list)
{
    DeviceList::SetAllPrinterListFromConfig(values, list);
}

// The spooler's installed printers.
int CDeviceListUpdater::LoadSpoolerPrinters(std::vector<PrinterInfo>& list)
{
    SpoolerWrapper spooler;
    list = spooler.GetInstalledPrinters();
    return 1;
}

// A saved USB entry stays when a spooler printer has its names; that record leaves the spooler list.
void CDeviceListUpdater::SetUSBPrintersFromSpool(std::vector<PrinterInfo>& spooler,
                                                 std::vector<PrinterInfo>& saved)
{
    for (auto it = saved.begin(); it != saved.end();) {
        if (it->isusb == 0) {
            ++it;
            continue;
        }
        auto match = findIn(spooler, [&](const PrinterInfo& s) {
            return sameNoCase(s.printername, it->printername) && sameNoCase(s.portname, it->portname);
        });
        if (match != spooler.end()) {
            spooler.erase(match);
            ++it;
        } else {
            it = saved.erase(it);
        }
    }
}

// A saved spooler network entry stays when a spooler printer has its name and address.
void CDeviceListUpdater::SetNetworkPrintersFromSpool(std::vector<PrinterInfo>& spooler,
                                                     std::vector<PrinterInfo>& saved)
{
    for (auto it = saved.begin(); it != saved.end();) {
        if (it->isusb != 0 || it->bisfromspooler == 0) {
            ++it;
            continue;
        }
        auto match = findIn(spooler, [&](const PrinterInfo& s) {
            return sameNoCase(s.printername, it->printername) && sameNoCase(s.ipaddress, it->ipaddress);
        });
        if (match != spooler.end()) {
            spooler.erase(match);
            ++it;
            continue;
        }
        if (it->caps.scan2pc != 0)
            DeviceList::CreateInstance()->NotifyDeviceDeleted(*it);
        it = saved.erase(it);
    }
}

// Copies at the end.
void CDeviceListUpdater::AppendList(const std::vector<PrinterInfo>& source, std::vector<PrinterInfo>& target)
{
    target.insert(target.end(), source.begin(), source.end());
}

// The counter goes up by one per entry.
void CDeviceListUpdater::AssignIds(std::vector<PrinterInfo>& list, std::int32_t& counter)
{
    for (PrinterInfo& p : list)
        p.uniqueid = ++counter;
}
