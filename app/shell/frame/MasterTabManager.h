// The tab bar of the advanced frame: the configured tabs, the generated header page and the
// header view's script object. One process-wide instance; page calls arrive on the UI thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "TabInfo.h"
#include "plat/variant.h"

class IHtmlView;
class TabDispatch;

class MasterTabManager {
public:
    // The process-wide manager, created on first call.
    static MasterTabManager* Instance();
    // Deletes the process-wide manager; a second call does nothing.
    static void DestroyInstance();

    MasterTabManager();
    ~MasterTabManager();
    MasterTabManager(const MasterTabManager&) = delete;
    MasterTabManager& operator=(const MasterTabManager&) = delete;

    // Reads the tabs of the configuration entry "UI"/"mastertabs" (the shared store).
    void LoadTabs();
    // Reads the tabs of a "mastertabs" text; one that does not parse gives no tabs.
    void LoadTabsXml(const std::wstring& xml);
    // Writes the header page of the tabs whose requirements hold and shows it; 1 when it navigated.
    int BuildHeaderPage();
    // Asks the page to select the tab (0: the current, requested or first); 0 without a header view.
    int SelectTab(int tab, int flag);
    // The tab shown (0: none yet).
    int GetCurrentTab() const { return m_currentTab; }
    // A tab click of the page: the tab becomes current and its actions run.
    void OnTabClick(const std::wstring& tab);
    // The page's load: 1 when it starts loading, 0 when it reports its load.
    void OnBodyLoad(int loading);
    // A link of the page: preferences, about, summary, the switch to the home interface, help.
    void OnLinkClick(const std::wstring& link);
    // Repaints the header view when it exists.
    void RepaintHeader();
    // Calls a script function of the header page; true when the call succeeded.
    bool CallScript(const std::wstring& name, DISPPARAMS* params, VARIANT* result);
    // Marks in the header the tab that shows one of the screens the actions showed (an Application
    // Box entry's), without running it; nothing when no tab shows them.
    void MarkTabShowing(const ActionInfoList& actions);
    // The action list of a configured tab; null when the tab is not configured.
    ActionInfoList* GetTabActions(int tab);
    // A configured tab; null when it is not configured.
    QVR::UI::TabInfo* GetTab(int tab);

    // The header view (the program's web view or a test's fake); null when it is gone.
    void SetHeaderView(IHtmlView* view);
    // Sets the header view's one-shot permission for its next navigation.
    void AllowNavigation(int allow);
    // Takes the header view's navigation permission: true once after AllowNavigation(1).
    bool TakeNavigationPermission();
    // The header page's script object.
    TabDispatch* GetTabDispatch() { return m_tabDispatch.get(); }
    // The generated header page.
    const std::wstring& GetPagePath() const { return m_pagePath; }

    // The tab the command line asked for ("T="), empty for none.
    void SetRequestedTab(const std::wstring& tab);
    std::wstring GetRequestedTab();

private:
    // Shows a modal HTML dialog on the screen named in the dialog data; its answer is not used.
    void ShowScreenDialog(const std::wstring& dialogData);

    std::map<int, std::unique_ptr<QVR::UI::TabInfo>> m_tabs;
    std::unique_ptr<TabDispatch> m_tabDispatch;
    std::wstring m_pagePath;
    int m_currentTab = 0;
    int m_pageReady = 1;
    int m_pendingSelect = 0;
    IHtmlView* m_headerView = nullptr;
    bool m_navigationAllowed = false;
    std::mutex m_lock;
    std::wstring m_requestedTab;
};
