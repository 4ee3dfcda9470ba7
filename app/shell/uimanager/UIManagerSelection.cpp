// The UI manager's view of the device list: the selected device and every listed one as device
// records, their documents, and the power-save questions about the selected device.
#include "UIManager.h"

#include "deviceio/DeviceDataCache.h"
#include "deviceio/PwrnapLibrary.h"
#include "devicelist/DeviceList.h"
#include "devicelist/DeviceRecord.h"
#include "plat/text.h"
#include "uimanager/PageData.h"

#include <mutex>

namespace {

// Removes spaces at both ends of a text.
std::wstring trimBlanks(const std::wstring& s)
{
    return std::wstring(plat::trim(s, L" "));
}

// The power-save library, asked with the model codes of the UI manager's OEM description.
PwrnapLibrary* powerSave()
{
    static std::once_flag once;
    std::call_once(once, [] {
        PwrnapLibrary::SetModelCodeLookup([](const std::wstring& modelName) {
            std::wstring code;
            if (IUIManagerServices* ui = IUIManagerServices::Instance())
                ui->GetModelCode(modelName, code);
            return code;
        });
    });
    return PwrnapLibrary::Instance();
}

} // namespace

// The device list's selected entry.
void UIManager::GetSelectedPrinter(PrinterInfo& copy, int& valid)
{
    DeviceList::CreateInstance()->GetSelectedPrinter(copy, valid);
}

// The entry's status-fetch time, stored by the device list.
void UIManager::UpdateStatusFetchTiming(const PrinterInfo& entry)
{
    DeviceList::CreateInstance()->UpdateStatusFetchTiming(entry);
}

// The device list's selection.
void UIManager::AssignSelectedPrinter(const PrinterInfo& entry)
{
    DeviceList::CreateInstance()->AssignSelectedPrinter(entry);
}

// The record held inside the device list.
PrinterInfo UIManager::GetEmbeddedRecord()
{
    return DeviceList::CreateInstance()->GetEmbeddedRecord();
}

// Stores the entry back into the device list.
int UIManager::UpdateDevice(const PrinterInfo& entry)
{
    DeviceList::CreateInstance()->UpdateDevice(entry);
    return 1;
}

// The device list's selected entry converted, or only the validity word cleared.
int UIManager::GetSelectedDevice(DeviceData* out)
{
    if (out == nullptr)
        return 0;
    PrinterInfo entry;
    int found = 0;
    DeviceList::CreateInstance()->GetSelectedPrinter(entry, found);
    if (found != 1) {
        out->uniqueid = 0;
        return found;
    }
    *out = ToDeviceData(entry);
    out->modelname = trimBlanks(out->modelname);
    return 1;
}

// Fetches the selection once more, then answers as slot 17.
int UIManager::GetSelectedDeviceEx(DeviceData* out)
{
    PrinterInfo entry;
    int found = 0;
    DeviceList::CreateInstance()->GetSelectedPrinter(entry, found);
    return GetSelectedDevice(out);
}

// Rebuilds the records from the active, then the inactive entries; they live until the next call.
int UIManager::GetAllDevices(std::list<DeviceData*>& out)
{
    m_devices.clear();
    DeviceList* list = DeviceList::CreateInstance();
    std::vector<PrinterInfo> entries, inactive;
    list->GetActiveDeviceList(entries);
    list->GetInactiveDeviceList(inactive);
    entries.insert(entries.end(), inactive.begin(), inactive.end());
    for (const PrinterInfo& e : entries) {
        auto d = std::make_unique<DeviceData>(ToDeviceData(e));
        d->modelname = trimBlanks(d->modelname);
        m_devices.push_back(std::move(d));
    }
    out.clear();
    for (auto& d : m_devices)
        out.push_back(d.get());
    return 1;
}

// The path of the device's capability, status-monitor or picture document.
std::wstring UIManager::GetDeviceData(DeviceData& device, const std::wstring& kind, bool* renewed,
                                      bool pathOnly)
{
    if (device.ipaddress.empty() && device.portname.empty())
        return std::wstring();
    QVR::DeviceIO::DeviceDataCache cache;
    cache.SetDevice(device);
    bool fresh = false;
    if (renewed != nullptr)
        *renewed = false;
    std::wstring k = PageData::KeyOf(kind.c_str());
    std::wstring path;
    if (k == L"cap") {
        path = cache.GetDeviceCaps(fresh, !pathOnly);
        if (renewed != nullptr)
            *renewed = fresh;
    } else if (k == L"sm") {
        path = cache.GetStatusMonitorXml(true);
    } else if (k == L"image") {
        std::uint32_t noAnswer = 0;
        path = cache.GetDeviceImage(noAnswer);
    }
    return path;
}

// The selected device as slot 17 gives it.
int UIManager::GetSelectedDevice(DeviceData& device)
{
    return GetSelectedDevice(&device);
}

// Makes the entry the device list's selected device.
void UIManager::SetSelectedDevice(const DeviceData& entry)
{
    DeviceList::CreateInstance()->AssignSelectedPrinter(ToPrinterInfo(entry));
}

// Forgets the device list's selection.
void UIManager::ClearSelectedDevice()
{
    PrinterInfo none;
    none.uniqueid = 0;
    DeviceList::CreateInstance()->AssignSelectedPrinter(none);
}

// Fills the record for the selected device.
void UIManager::GetCurrentDevice(DeviceData& device)
{
    GetSelectedDevice(&device);
}

// Whether the selected USB device is in power save: the library answers 1.
bool UIManager::IsUSBDeviceInPowerSave()
{
    DeviceData d;
    if (GetSelectedDevice(&d) != 1 || !d.isusb)
        return false;
    return powerSave()->IsUSBInPowerSave(d.modelname, d.portname) == 1;
}

// Whether the selected network device is asleep; a device that does not answer is not asked.
bool UIManager::IsNetworkDeviceInPowerSave()
{
    DeviceData d;
    if (GetSelectedDevice(&d) != 1 || d.isusb || d.status == 5)
        return false;
    return powerSave()->IsNetworkInPowerSave(d.ipaddress);
}

// Wakes the selected USB device when it sleeps; 0 for a device that is not USB.
int UIManager::WakeUpUSBDevice()
{
    DeviceData d;
    if (GetSelectedDevice(&d) != 1 || !d.isusb)
        return 0;
    return powerSave()->WakeUpUSBIfAsleep(d.modelname, d.portname);
}
