// The logic of the eco page's custom popup ("EcoCustomSettings"): the popup document of the
// device's eco simulator values, the values chosen in it and the snapshot they return to.
#pragma once

#include <string>

#include "uimanager/ILogicClass.h"

namespace QVR::DevSett {
class DeviceSettingsMgr;
}

namespace QVR::DevSett::Custom_Eco {

class EcoCustomLogic : public ILogicClass {
public:
    EcoCustomLogic();

    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // Keeps both managers and registers the popup's screen with the UI manager.
    void Register(IUIManager* ui, DeviceSettingsMgr* manager);
    // Writes the popup document from a device document (recording a snapshot when one is wanted).
    bool SaveToXML(const std::wstring& document);
    // Sets the chosen CURRENT values in the popup document and keeps them to be sent.
    void ApplyCustomValues(const std::wstring& values);
    // Returns the popup to the snapshot and drops the pending values.
    void Reload();

    void WantSnapshot() { snapshotWanted_ = true; }
    void ClearPending() { pending_.clear(); }
    const std::wstring& GetPending() const { return pending_; }
    const std::wstring& GetSnapshot() const { return snapshot_; }
    const std::wstring& GetPopupDocument() const { return popupDocument_; }
    const std::wstring& GetDependencyDocument() const { return dependencies_; }
    const std::wstring& GetPopupPath() const { return popupPath_; }
    DeviceSettingsMgr* GetManager() const { return manager_; }

private:
    bool snapshotWanted_ = false;
    IUIManager* uiManager_ = nullptr;
    DeviceSettingsMgr* manager_ = nullptr;
    std::wstring popupPath_;
    std::wstring dependencies_;
    std::wstring popupDocument_;
    std::wstring snapshot_;
    std::wstring pending_;
};

} // namespace QVR::DevSett::Custom_Eco
