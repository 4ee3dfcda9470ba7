// Portwarden.so's exported entries.
#include "Portwarden.h"

#include <plat/variant.h>

#define PORTWARDEN_EXPORT extern "C" __attribute__((visibility("default")))

PORTWARDEN_EXPORT faxspool::MONITOR2* InitializePrintMonitor2(faxspool::MONITORINIT* init,
                                                              faxspool::HANDLE* monitor)
{
    return portwarden::InitializePrintMonitor2(init, monitor);
}

PORTWARDEN_EXPORT faxspool::MONITORUI* InitializePrintMonitorUI()
{
    return portwarden::InitializePrintMonitorUI();
}

PORTWARDEN_EXPORT HRESULT ShowConfigurePortDlg(const wchar_t* portName, wchar_t* address, BOOL* ok)
{
    return portwarden::ShowConfigurePortDlg(portName, address, ok);
}

PORTWARDEN_EXPORT HRESULT ShowConfigurePortDlgEx(void* owner, const wchar_t* portName, wchar_t* address,
                                                 BOOL* ok)
{
    return portwarden::ShowConfigurePortDlgEx(owner, portName, address, ok);
}

PORTWARDEN_EXPORT HRESULT ShowConfigurePortDlgEx3(void* owner, const wchar_t* portName, wchar_t* address,
                                                  wchar_t* community, BOOL* ok, BSTR* description,
                                                  BSTR* location, BSTR* deviceId)
{
    if (!description || !location || !deviceId)
        return E_INVALIDARG;
    std::wstring d, l, i;
    const HRESULT hr =
        portwarden::ShowConfigurePortDlgEx3(owner, portName, address, community, ok, &d, &l, &i);
    if (SUCCEEDED(hr) && ok && *ok) {
        *description = BSTR(d);
        *location = BSTR(l);
        *deviceId = BSTR(i);
    }
    return hr;
}

PORTWARDEN_EXPORT HRESULT ShowConfigurePortDlgEx2(void* owner, const wchar_t* portName, wchar_t* address,
                                                  BOOL* ok, BSTR* description, BSTR* location, BSTR* deviceId)
{
    return ShowConfigurePortDlgEx3(owner, portName, address, nullptr, ok, description, location, deviceId);
}

PORTWARDEN_EXPORT HRESULT SetIpAddress(const wchar_t* portName, const wchar_t* deviceName)
{
    return portwarden::SetIpAddress(portName, deviceName);
}
