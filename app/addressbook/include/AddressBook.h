// The address book page of the device settings screen.
#pragma once

#include "uimanager/ILogicClass.h"

namespace QVR::DevSett {

class DeviceSettingsMgr;

class AddressBook : public ILogicClass {
public:
    // Keeps the manager and registers the page with it as "AddressBook".
    void SetManager(DeviceSettingsMgr* manager);
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    // A load answers 1; no other event is handled yet (0).
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // The configuration document's XML version, kept after every document read.
    void SetXmlVersion(float version);
    float GetXmlVersion() const { return xmlVersion_; }

private:
    DeviceSettingsMgr* manager_ = nullptr;
    IUIManager* uiManager_ = nullptr;
    float xmlVersion_ = 0.0f;
};

} // namespace QVR::DevSett
