#include "home/CFunctionPane.h"

#include <mutex>

#include "devicelist/DeviceList.h"
#include "home/CFunctionPaneHelper.h"
#include "home/HomePage.h"
#include "uimanager/IUIManager.h"
#include "uimanager/LogicEvent.h"

namespace {

std::mutex g_instanceLock;
CFunctionPane* g_instance = nullptr;

} // namespace

// Created once under the lock.
CFunctionPane* CFunctionPane::Instance()
{
    std::lock_guard<std::mutex> l(g_instanceLock);
    if (g_instance == nullptr)
        g_instance = new CFunctionPane();
    return g_instance;
}

// Destroys the instance under the lock.
void CFunctionPane::DeleteInstance()
{
    std::lock_guard<std::mutex> l(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

CFunctionPane::CFunctionPane() = default;
CFunctionPane::~CFunctionPane() = default;

// Nothing to prepare; 1.
int CFunctionPane::initialize(const wchar_t*, wchar_t*)
{
    return 1;
}

// Keeps the manager, registers and makes the helper; without a manager only the map is filled.
int CFunctionPane::initLogicClass(IUIManager* manager)
{
    InitEventMap();
    if (manager == nullptr)
        return 1;
    m_ui = manager;
    m_list = DeviceList::CreateInstance();
    m_ui->RegisterLogicClass(kScreenName, this);
    if (!m_helper)
        m_helper = std::make_unique<CFunctionPaneHelper>(m_ui);
    return 1;
}

// Empties the map and unregisters.
int CFunctionPane::unInitLogicClass()
{
    m_events.clear();
    if (m_ui != nullptr)
        m_ui->UnRegisterLogicClass(kScreenName);
    return 1;
}

// Nothing to do; 1.
int CFunctionPane::OnShow(const wchar_t*, wchar_t*)
{
    return 1;
}

// Nothing to do; 1.
int CFunctionPane::OnHide(const wchar_t*, wchar_t*)
{
    return 1;
}

// The three page events.
void CFunctionPane::InitEventMap()
{
    m_events[L"functionpane.loadfunctions"] = &CFunctionPane::OnLoadFunctions;
    m_events[L"functionpane.enabledisable"] = &CFunctionPane::OnEnableDisable;
    m_events[L"functionpane.launchfunction"] = &CFunctionPane::OnLaunchFunction;
}

// Runs the handler of the lower-cased key; the answer is copied only when the handler gives one. 1.
int CFunctionPane::OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                           wchar_t* result)
{
    if (auto answer = LogicEvent::Run(*this, m_events, szControlId, szEvent, szData))
        HomePage::CopyAnswer(result, *answer);
    return 1;
}

// The functions document.
bool CFunctionPane::OnLoadFunctions(std::wstring, std::wstring& answer)
{
    if (!m_helper)
        return false;
    answer = m_helper->BuildFunctionsXml();
    return true;
}

// The disabled and enabled identifiers.
bool CFunctionPane::OnEnableDisable(std::wstring, std::wstring& answer)
{
    if (!m_helper)
        return false;
    answer = m_helper->EnableDisable();
    return true;
}

// Launches; the answer is left as it was.
bool CFunctionPane::OnLaunchFunction(std::wstring data, std::wstring&)
{
    if (m_helper)
        m_helper->LaunchFunction(data);
    return false;
}

// The functions document into the page.
int CFunctionPane::RefreshFunctionList()
{
    if (m_helper)
        HomePage::CallScript(m_ui, L"RefreshFunctionList", {m_helper->BuildFunctionsXml()});
    return 1;
}
