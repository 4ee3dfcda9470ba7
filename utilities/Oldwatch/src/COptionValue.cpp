#include "COptionValue.h"

#include "Oldwatch.h"
#include "plat/registry.h"

namespace oldwatch {

COptionValue::COptionValue(const std::wstring& modelKey, const std::wstring& productKey)
{
    m_loaded = Load(modelKey, productKey);
}

// The model's values (none past a missing NotifyError), the schedule, then the product key's.
bool COptionValue::Load(const std::wstring& modelKey, const std::wstring& productKey)
{
    plat::RegKey model;
    if (model.open(HKEY_LOCAL_MACHINE, modelKey, KEY_READ) != ERROR_SUCCESS)
        return false;
    const std::optional<DWORD> error = model.getDword(L"NotifyError");
    if (!error)
        return false;
    m_notifyError = *error;
    m_notifyJobFinish = model.getDword(L"NotifyJobFinish").value_or(0);
    m_launchJobMonitor = model.getDword(L"LaunchJobMonitor").value_or(0);
    m_pollingInterval = model.getDword(L"PollingInterval").value_or(3);
    m_panelType = model.getDword(L"PanelType").value_or(1);
    model.close();
    plat::RegKey update;
    if (update.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Veltor\\VeltorPrinterLiveUpdate", KEY_READ) !=
        ERROR_SUCCESS)
        return false;
    m_novrel = ReadRegString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Veltor\\VeltorPrinterLiveUpdate", L"Novrel", 512)
                   .value_or(L"weekly");
    update.close();
    plat::RegKey product;
    if (product.open(HKEY_LOCAL_MACHINE, productKey, KEY_READ) != ERROR_SUCCESS)
        return false;
    m_novrelEnabled = product.getDword(L"NovrelEnabled").value_or(1);
    m_notifyBalloonShow = product.getDword(L"NotifyBalloonShow").value_or(1);
    m_productLaunchJobMonitor = product.getDword(L"LaunchJobMonitor").value_or(1);
    return true;
}

} // namespace oldwatch
