// The scan settings page on the common settings base: the base builds its page document from the
// "Scan" group; saves and the dependency events follow the settings pages.
#pragma once

#include <string>
#include <vector>

#include "settings/CommonSetting.h"

namespace QVR::DevSett {

class ScanSettings : public CommonSetting {
public:
    ScanSettings();

    // Keeps the manager and registers with it as "ScanSettings".
    void SetManager(DeviceSettingsMgr* manager);
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    // Runs the handler of the event named exactly so; 0 and the answer untouched for none.
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    const std::wstring& GetPagePath() const { return pagePath_; }

private:
    int OnPageLoad(const wchar_t* data, wchar_t* answer);
    int OnPageSave(const wchar_t* data, wchar_t* answer);
    int OnDependencies(const wchar_t* data, wchar_t* answer);
    int OnResolve(const wchar_t* data, wchar_t* answer);

    std::wstring pagePath_;
};

} // namespace QVR::DevSett
