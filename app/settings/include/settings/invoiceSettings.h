// The invoice copy settings page: its parameter record on the common settings base, its own page
// document of the "InvoiceCopy" group, saves and dependency events as the settings pages have them.
#pragma once

#include <string>

#include "settings/CommonSetting.h"

namespace QVR::DevSett {

class invoiceSettings : public CommonSetting {
public:
    invoiceSettings();

    int initLogicClass(IUIManager* manager) override;
    // Keeps the manager and registers with it as "invoiceSettings".
    void SetManager(DeviceSettingsMgr* manager);
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    // Runs the handler of the event named exactly so; 0 and the answer untouched for none.
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // Writes the page document and rebuilds the dependency answer; false when it could not be saved.
    bool SaveToXML(const std::wstring& document);
    const std::wstring& GetPagePath() const { return pagePath_; }

private:
    int OnPageLoad(const wchar_t* data, wchar_t* answer);
    int OnPageSave(const wchar_t* data, wchar_t* answer);
    int OnGetDependency(const wchar_t* data, wchar_t* answer);
    int OnResolveDependency(const wchar_t* data, wchar_t* answer);

    std::wstring pagePath_;
    std::wstring dependencies_;
    IUIManager* uiManager_ = nullptr;
    DeviceSettingsMgr* manager_ = nullptr;
};

} // namespace QVR::DevSett
