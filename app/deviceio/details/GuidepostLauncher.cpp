#include "GuidepostLauncher.h"

#include "DetailGroup.h"
#include "Guidepost/IGuidepost2_CALDER.h"
#include "deviceio/StatusMonitorInfoReader.h"
#include "status/StatusMonitor.h"
#include "uimanager/IUIManagerServices.h"

#include <mutex>

namespace {

// The manufacturer name, found on the first launch.
std::mutex g_manufacturerLock;
std::wstring g_manufacturer;

// A new help-guide object; null when it cannot be created.
plat::com::ComPtr<IGuidepost2_CALDER> createGuide()
{
    plat::com::ComPtr<IGuidepost2_CALDER> guide;
    if (FAILED(::CoCreateInstance(CLSID_Guidepost2_CALDER, nullptr,
                                  CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, guide)))
        guide = nullptr;
    return guide;
}

} // namespace

// Asks the help guide about the model.
bool GuidepostLauncher::IsGuideAvailable(const std::wstring& modelName)
{
    plat::com::ComPtr<IGuidepost2_CALDER> guide = createGuide();
    if (!guide)
        return false;
    return SUCCEEDED(guide->IsTroubleShootGuideAvailable(BSTR(modelName)));
}

// The selected device's status bytes, its model text and help node go to the guide.
int GuidepostLauncher::LaunchTroubleshooting(const wchar_t* data, wchar_t* result)
{
    (void)data;
    (void)result;
    plat::com::ComPtr<IGuidepost2_CALDER> guide = createGuide();
    if (!guide)
        return 1;
    IUIManagerServices* ui = IUIManagerServices::Instance();
    DeviceData device;
    if (!ui->GetSelectedDevice(&device) || device.uniqueid == 0)
        return 1;

    std::uint8_t status[8];
    QVR::DetailInfo::StoredStatusBytes(device, status);
    if (StatusMonitor* monitor = ui->GetSharedStatus()) {
        std::wstring key;
        StatusMonitor::GetDeviceKey(device, key);
        std::uint8_t current[8];
        if (monitor->GetStatusBytes(key, current) == 0)
            std::copy(current, current + 8, status);
    }

    std::wstring manufacturer;
    {
        std::lock_guard<std::mutex> l(g_manufacturerLock);
        if (g_manufacturer.empty()) {
            std::wstring listed;
            if (ui->IsSupportedManufacturer(device.manufacturer, listed) == 0 && !listed.empty())
                g_manufacturer = listed;
            else
                ui->GetOemProperty(L"oem.properties.name", g_manufacturer);
        }
        manufacturer = g_manufacturer;
    }
    std::wstring model = device.modelname;
    if (model.find(manufacturer) == std::wstring::npos)
        model = manufacturer + L" " + model;

    QVR::DeviceIO::StatusMonitorInfoReader reader;
    reader.SetCacheDeviceFromRecord(device);
    std::wstring node;
    bool noGeneral = true;
    reader.FindStatusCode(status, 8, node, noGeneral);
    const bool legacy = noGeneral;
    const LONG errorKind = (status[0] & 0x02) ? 1 : (status[0] & 0x04) ? 2 : 0;

    HRESULT hr = guide->LaunchHelp(legacy ? 1 : 0, BSTR(model), BSTR(node), errorKind);
    if (hr == GUIDEPOST_E_NOPDFREADER) {
        const std::wstring text = L"This feature requires pdf reader to be present on your system. Please "
                                  L"install a pdf reader on your system.";
        std::wstring shown = QVR::DetailInfo::Translated(text);
        ui->ShowMessageBox(shown.size() < 255 ? shown : text, 0x30, nullptr);
    }
    return 1;
}
