#include "MasterTabManager.h"

#include <cwchar>
#include <vector>

#include "TabDispatch.h"
#include "UIConfigMgr.h"
#include "UIManager.h"
#include "UIModeCtrl.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/XmlText.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"
#include "uimanager/HtmlView.h"

namespace {

std::mutex g_instanceLock;
MasterTabManager* g_instance = nullptr;

constexpr wchar_t kHeaderLines[] = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                   L"<?xml-stylesheet href=\"qvrheader.xslt\" type=\"text/xsl\"?>";

} // namespace

// Creates the manager on first use under the manager's lock.
MasterTabManager* MasterTabManager::Instance()
{
    if (g_instance == nullptr) {
        std::lock_guard<std::mutex> l(g_instanceLock);
        if (g_instance == nullptr)
            g_instance = new MasterTabManager();
    }
    return g_instance;
}

// Deletes the manager under its lock.
void MasterTabManager::DestroyInstance()
{
    std::lock_guard<std::mutex> l(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

// The script object and the page path in the shared data folder's page folder.
MasterTabManager::MasterTabManager()
    : m_tabDispatch(std::make_unique<TabDispatch>(*this)),
      m_pagePath(FileUtil::GetAllUsersFolder() + L"/UIScripts/mastertab.xml")
{
}

MasterTabManager::~MasterTabManager() = default;

// The shared configuration's tab list; a failed read gives no tabs.
void MasterTabManager::LoadTabs()
{
    std::wstring text;
    if (UIConfigMgr::Instance()->GetConfigDataEx(0, L"UI", L"mastertabs", text) != 0)
        text.clear();
    LoadTabsXml(text);
}

// One record per "/mastertabs/tab" and later sibling; a later tab of the same number wins.
void MasterTabManager::LoadTabsXml(const std::wstring& xml)
{
    std::lock_guard<std::mutex> l(m_lock);
    MsXmlWrapper doc(xml, false);
    if (!doc.IsLoaded())
        return;
    xmlNode* first = plat::xml::selectSingle(doc.GetDocument().get(), "/mastertabs/tab");
    for (xmlNode* n = first; n != nullptr; n = n->next) {
        if (!plat::xml::isElement(n))
            continue;
        auto tab = std::make_unique<QVR::UI::TabInfo>();
        if (tab->LoadNode(plat::fromUtf8(plat::xml::serializeNode(n)), false))
            m_tabs[tab->GetId()] = std::move(tab);
    }
}

// Writes "mastertab.xml" with the tabs that hold for the selected device, then navigates to it.
int MasterTabManager::BuildHeaderPage()
{
    std::wstring tabs;
    for (auto& [id, tab] : m_tabs)
        if (tab->EvaluateRequirements())
            tabs += tab->ToXml();
    std::wstring text = std::wstring(kHeaderLines) + L"<mastertabs>" + tabs + L"</mastertabs>";
    MsXmlWrapper doc(text, false);
    if (!doc.IsLoaded() || !FileUtil::CreateParentFolder(m_pagePath)) {
        plat::trace(L"MasterTabManager::BuildHeaderPage: the header page cannot be made");
        return 0;
    }
    std::string why;
    if (!plat::xml::saveFile(doc.GetDocument().get(), plat::toUtf8(m_pagePath), "UTF-8", false, &why)) {
        plat::trace(L"MasterTabManager::BuildHeaderPage: not saved: " + plat::fromUtf8(why));
        return 0;
    }
    if (m_headerView == nullptr)
        return 0;
    AllowNavigation(1);
    OnBodyLoad(1);
    m_headerView->Navigate(m_pagePath);
    return 1;
}

// Chooses the tab for 0, then calls the page's "selectTab"; a failed call with flag 1 is repeated
// when the page reports its load.
int MasterTabManager::SelectTab(int tab, int flag)
{
    if (tab == 0) {
        std::wstring requested = GetRequestedTab();
        tab = requested.empty() ? 1 : static_cast<int>(std::wcstol(requested.c_str(), nullptr, 10));
        if (m_currentTab > 0)
            for (auto& [id, info] : m_tabs)
                if (info->EvaluateRequirements() && id == m_currentTab)
                    tab = m_currentTab;
    }
    if (m_headerView == nullptr)
        return 0;
    if (m_pageReady == 0)
        m_currentTab = tab;
    // Automation order: the last argument first.
    std::vector<VARIANT> args{VARIANT(std::wstring(flag == 1 ? L"1" : L"0")), VARIANT(std::to_wstring(tab))};
    DISPPARAMS params{};
    params.rgvarg = args.data();
    params.cArgs = static_cast<UINT>(args.size());
    VARIANT result;
    if (!CallScript(L"selectTab", &params, &result) && flag == 1)
        m_pendingSelect = 1;
    return 1;
}

// The tab becomes current; a configured one runs its actions whose requirements hold.
void MasterTabManager::OnTabClick(const std::wstring& tab)
{
    m_currentTab = static_cast<int>(std::wcstol(tab.c_str(), nullptr, 10));
    if (ActionInfoList* actions = GetTabActions(m_currentTab))
        for (const auto& action : actions->GetItems())
            action->IsAvailable();
}

// Loading starts, or the page has loaded: the current tab is selected again once, with the pending flag.
void MasterTabManager::OnBodyLoad(int loading)
{
    if (loading == 1) {
        m_pageReady = 0;
    } else if (m_pageReady == 0) {
        m_pageReady = 1;
        SelectTab(m_currentTab, m_pendingSelect);
        m_pendingSelect = 0;
    }
}

// The header links, compared without regard to case.
void MasterTabManager::OnLinkClick(const std::wstring& link)
{
    std::wstring id = plat::toLowerAscii(link);
    if (id == L"pref") {
        ShowScreenDialog(XmlText::MakeTag(L"screenid", L"userpreferences"));
    } else if (id == L"about") {
        ShowScreenDialog(XmlText::MakeTag(L"screenid", L"qvrabout") +
                         XmlText::MakeTag(L"localizetitle", L"0"));
    } else if (id == L"summary") {
        ShowScreenDialog(XmlText::MakeTag(L"screenid", L"SummaryInfo"));
    } else if (id == L"switch") {
        UIManager* ui = UIManager::Instance();
        // The home view leaves the screen: over its unsaved edits the user is asked first.
        if (!ui->ConfirmLeaveScreen())
            return;
        DISPPARAMS none{};
        VARIANT result;
        ui->callJavaScript(L"StopStatusTimer", &none, &result, L"main");
        ui->LeaveUIMode(1);
        if (ui->EnterUIMode(2) >= 0)
            UIModeCtrl::Instance()->switchtoUI(2, L"");
    } else if (id == L"help") {
        UIManager::Instance()->OpenHelpFile();
    }
}

// The modal "DHTML_DLG" with the dialog data inside "dlgdata".
void MasterTabManager::ShowScreenDialog(const std::wstring& dialogData)
{
    std::vector<wchar_t> result(IUIManager::kDialogResultChars, 0);
    std::wstring data = L"<dlgdata>" + dialogData + L"</dlgdata>";
    UIManager::Instance()->showModalDlg(L"DHTML_DLG", data.c_str(), result.data());
}

// Invalidates and repaints the header view.
void MasterTabManager::RepaintHeader()
{
    if (m_headerView != nullptr)
        m_headerView->Repaint();
}

// The page's function by name through the header view.
bool MasterTabManager::CallScript(const std::wstring& name, DISPPARAMS* params, VARIANT* result)
{
    return m_headerView != nullptr &&
           m_headerView->CallScript(name, params, result) == IHtmlView::ScriptCall::Done;
}

// The tab whose actions show one of the screens becomes current and is marked; its actions do not run.
void MasterTabManager::MarkTabShowing(const ActionInfoList& actions)
{
    for (const std::wstring& screen : actions.NavigatedScreens()) {
        if (screen.empty())
            continue;
        for (auto& [id, info] : m_tabs)
            for (const std::wstring& shown : info->GetActions().NavigatedScreens())
                if (plat::toLowerAscii(shown) == plat::toLowerAscii(screen)) {
                    m_currentTab = id;
                    SelectTab(id, 0);
                    return;
                }
    }
}

// The configured tab's action list.
ActionInfoList* MasterTabManager::GetTabActions(int tab)
{
    QVR::UI::TabInfo* info = GetTab(tab);
    return info != nullptr ? &info->GetActions() : nullptr;
}

// The configured tab of the number.
QVR::UI::TabInfo* MasterTabManager::GetTab(int tab)
{
    auto it = m_tabs.find(tab);
    return it != m_tabs.end() ? it->second.get() : nullptr;
}

// The header view once it exists; null when it goes.
void MasterTabManager::SetHeaderView(IHtmlView* view)
{
    m_headerView = view;
}

// Sets the one-shot permission.
void MasterTabManager::AllowNavigation(int allow)
{
    m_navigationAllowed = allow != 0;
}

// Takes and clears the permission.
bool MasterTabManager::TakeNavigationPermission()
{
    bool allowed = m_navigationAllowed;
    m_navigationAllowed = false;
    return allowed;
}

// Keeps the command line's tab request.
void MasterTabManager::SetRequestedTab(const std::wstring& tab)
{
    std::lock_guard<std::mutex> l(m_lock);
    m_requestedTab = tab;
}

// The command line's tab request.
std::wstring MasterTabManager::GetRequestedTab()
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_requestedTab;
}
