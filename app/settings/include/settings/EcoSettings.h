// The eco settings page: the page pattern with its custom popup and the eco password rule.
#pragma once

#include "settings/EcoCustomLogic.h"
#include "settings/SettingsPage.h"

namespace QVR::DevSett {

class EcoSettings : public SettingsPage {
public:
    EcoSettings();

    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    // The eco page document, then the popup document.
    bool SaveToXML(const std::wstring& document) override;
    // The copy page's save, refusing a forced eco mode with a password of fewer than 4 characters.
    int OnPageSave(const wchar_t* data, wchar_t* answer) override;

    Custom_Eco::EcoCustomLogic& GetCustomLogic() { return custom_; }

protected:
    const std::vector<Event>& Events() const override;

private:
    int OnEcoLoad(const wchar_t* data, wchar_t* answer);
    int OnEcoSave(const wchar_t* data, wchar_t* answer);
    int OnEditClick(const wchar_t* data, wchar_t* answer);
    int OnCustomCancel(const wchar_t* data, wchar_t* answer);
    int OnCustomSave(const wchar_t* data, wchar_t* answer);
    int OnCustomGetDependency(const wchar_t* data, wchar_t* answer);
    int OnCustomResolveDependency(const wchar_t* data, wchar_t* answer);
    int OnSetLoadFlag(const wchar_t* data, wchar_t* answer);

    Custom_Eco::EcoCustomLogic custom_;
    int popupSaved_ = 0;
};

} // namespace QVR::DevSett
