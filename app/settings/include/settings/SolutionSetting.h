// One tab of the solution-settings screen: a settings group of the device's solution document as
// a page document with the list of every group, its values sent back over USB, and the answers to
// the dependency questions from the manager's rules.
#pragma once

#include "uimanager/ILogicClass.h"

#include <string>

namespace QVR::SolSett {

class SolutionSettingsMgr;

class SolutionSetting : public ILogicClass {
public:
    SolutionSetting(std::wstring name, std::wstring title);

    // Keeps the manager and registers with it.
    void SetManager(SolutionSettingsMgr* manager);
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    // Runs the handler of the event named exactly so; 0 and the answer untouched for none.
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // Writes the page document of the group from the solution document and rebuilds the
    // dependency answer; false when no page was written.
    bool SaveToXML(const std::wstring& document);
    // The "<Headers>" list of every group of the document with its title.
    static std::wstring BuildHeaders(const std::wstring& document);

    const std::wstring& GetName() const { return m_name; }
    std::wstring GetPagePath() const { return m_pagePath; }
    const std::wstring& GetDependencies() const { return m_dependencies; }

    // The handlers of the page's events.
    int OnPageLoad(const wchar_t* data, wchar_t* result);
    int OnPageSave(const wchar_t* data, wchar_t* result);
    int OnGetDependency(const wchar_t* data, wchar_t* result);
    int OnResolveDependency(const wchar_t* data, wchar_t* result);

private:
    std::wstring m_name;
    std::wstring m_title;
    std::wstring m_pagePath;
    std::wstring m_dependencies;
    SolutionSettingsMgr* m_settingsMgr = nullptr;
    IUIManager* m_uiManager = nullptr;
};

} // namespace QVR::SolSett
