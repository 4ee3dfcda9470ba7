// The logic of the home page's function pane ("functionpane"): the functions document, the
// enabled functions and the launches. One process-wide instance while the home view lives.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "uimanager/ILogicClass.h"

class CFunctionPaneHelper;
class DeviceList;

class CFunctionPane : public ILogicClass {
public:
    static constexpr const wchar_t* kScreenName = L"functionpane";

    // The process-wide instance, created on the first call.
    static CFunctionPane* Instance();
    // Destroys the instance (the home view going away); the next Instance makes a new one.
    static void DeleteInstance();

    ~CFunctionPane() override;
    CFunctionPane(const CFunctionPane&) = delete;
    CFunctionPane& operator=(const CFunctionPane&) = delete;

    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // WM_USER+8: the functions document into the page's "RefreshFunctionList".
    int RefreshFunctionList();

private:
    using Handler = bool (CFunctionPane::*)(std::wstring data, std::wstring& answer);

    CFunctionPane();
    void InitEventMap();
    bool OnLoadFunctions(std::wstring data, std::wstring& answer);
    bool OnEnableDisable(std::wstring data, std::wstring& answer);
    bool OnLaunchFunction(std::wstring data, std::wstring& answer);

    IUIManager* m_ui = nullptr;
    std::map<std::wstring, Handler> m_events;
    DeviceList* m_list = nullptr;
    std::unique_ptr<CFunctionPaneHelper> m_helper;
};
