// The network tab of the device-settings screen: its page document with the wireless-setup entry
// kept or removed, the address checks, the reload after a change of the device's address and the
// wireless setup.
#pragma once

#include "settings/CommonSetting.h"

class DeviceData;

#include <string>

namespace QVR::DevSett {

// The last address, mask and gateway the screen asked about.
struct IPSettings {
    std::wstring address;
    std::wstring mask;
    std::wstring gateway;
    // Keeps the three texts.
    void Set(const std::wstring& a, const std::wstring& m, const std::wstring& g);
};

class NetworkSettings : public CommonSetting {
public:
    NetworkSettings();

    // Keeps the manager and registers with it as "NetworkSettings".
    void SetManager(DeviceSettingsMgr* manager);

    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    // Runs the handler of the event named exactly so; 0 and the answer untouched for none.
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // Writes the page document and decides on its wireless-setup entry; false when no page of this
    // document was written.
    bool SaveToXML(const wchar_t* settings);
    // Translates a message part by part between its ";" separators.
    static void LocalizeMessage(std::wstring& message);

    const std::wstring& GetWirelessPath() const { return m_wirelessPath; }
    const IPSettings& GetIPSettings() const { return m_ipSettings; }

    // The handlers of the page's events.
    int OnPageLoad(const wchar_t* data, wchar_t* result);
    int OnPageSave(const wchar_t* data, wchar_t* result);
    int OnGetSettings(const wchar_t* data, wchar_t* result);
    int OnShowProgress(const wchar_t* data, wchar_t* result);
    int OnLaunchWireLess(const wchar_t* data, wchar_t* result);
    int OnIPValidate(const wchar_t* data, wchar_t* result);

    // The address the wireless setup of a network device opens: "http://" + host + the page's path
    // when that path stays on the device's host, else the host alone.
    std::wstring WirelessAddress(const DeviceData& device) const;

private:
    std::wstring m_pagePath;
    std::wstring m_wirelessPath;
    IPSettings m_ipSettings;
};

} // namespace QVR::DevSett
