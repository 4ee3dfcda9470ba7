// The logic of a resource-management popup of the emulation page: it registers the screen's name
// with the UI manager and names the screen's page document; the emulation page does the rest.
#pragma once

#include <string>

#include "uimanager/ILogicClass.h"

namespace QVR::DevSett::PCLManagement {

class ManagementLogic : public ILogicClass {
public:
    // Writes the page document's path into `page` (260 characters); 0 and an empty text when it does not fit.
    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // The page document: the suite's data folder, "UIScripts" and the page file.
    std::wstring GetPagePath() const;

protected:
    ManagementLogic(std::wstring name, std::wstring pageFile);

private:
    std::wstring name_;
    std::wstring pageFile_;
    IUIManager* manager_ = nullptr;
};

} // namespace QVR::DevSett::PCLManagement
