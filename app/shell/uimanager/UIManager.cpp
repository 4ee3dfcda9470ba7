// The UI manager's core: the program folder, the registry of logic classes and the routing of page
// events, the UI modes, the views, popups and page-script calls, and the PC-scan prefetch worker.
#include "UIManager.h"

#include <cwchar>
#include <thread>
#include <vector>

#include "DeviceIO/DeviceFetch.h"
#include "UIConfigMgr.h"
#include "commands/CmdMgr.h"
#include "commands/ReqCmdMgr.h"
#include "common/FileUtil.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "common/SingletonLogger.h"
#include "common/StringUtil.h"
#include "localization/Localize.h"
#include "plat/localaddresses.h"
#include "plat/path.h"
#include "plat/process.h"
#include "plat/text.h"
#include "plat/thread.h"
#include "plat/trace.h"
#include "plat/xml.h"
#include "uimanager/HtmlView.h"
#include "uimanager/ILogicClass.h"
#include "uimanager/MainWindowEvent.h"
#include "uimanager/PageData.h"
#include "uimanager/UIServices.h"

#include <QCoreApplication>
#include <QWidget>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPageChars = 260;

} // namespace

// Replaces the built-in classes.
void UIManager::SetBuiltInLogicClasses(std::vector<BuiltInLogicClass> classes)
{
    builtIns_ = std::move(classes);
}

// Appends a built-in class.
void UIManager::AddBuiltInLogicClass(BuiltInLogicClass logic)
{
    builtIns_.push_back(std::move(logic));
}

// Replaces the program folder (tests).
void UIManager::SetProgramFolder(const fs::path& folder)
{
    std::lock_guard<std::mutex> l(folderLock_);
    programFolder_ = folder;
}

// The program folder set by a test, else the running program's.
fs::path UIManager::ProgramFolder()
{
    std::lock_guard<std::mutex> l(folderLock_);
    return programFolder_.empty() ? plat::toPath(FileUtil::GetModuleFolder()) : programFolder_;
}

// Files the class under the lower-cased name, replacing an earlier one.
int UIManager::RegisterLogicClass(const wchar_t* name, ILogicClass* logic)
{
    std::lock_guard<std::mutex> l(registryLock_);
    m_logicClasses[PageData::KeyOf(name)] = logic;
    return 1;
}

// Removes the lower-cased name.
int UIManager::UnRegisterLogicClass(const wchar_t* name)
{
    std::lock_guard<std::mutex> l(registryLock_);
    m_logicClasses.erase(PageData::KeyOf(name));
    return 1;
}

// The class under the key.
ILogicClass* UIManager::FindLogicClass(const std::wstring& key)
{
    std::lock_guard<std::mutex> l(registryLock_);
    auto it = m_logicClasses.find(key);
    return it != m_logicClasses.end() ? it->second : nullptr;
}

// The process-wide logger.
ILogger* UIManager::GetLogger()
{
    return SingletonLogger::Instance();
}

// The configuration interface of the UI configuration manager.
IConfig* UIManager::GetConfig()
{
    return UIConfigMgr::Instance();
}

// The command manager.
ICmdMgr* UIManager::GetCmdMgr()
{
    return CmdMgr::Instance();
}

// The localization interface of the localization manager.
ILocalize* UIManager::GetLocalize()
{
    return Localize::Instance();
}

// The current UI mode.
long UIManager::GetUIMode(int* mode)
{
    if (mode == nullptr)
        return kNullArgument;
    *mode = m_uiMode;
    return 0;
}

// Stores the mode unless it is the switching mode.
long UIManager::EnterUIMode(int mode)
{
    if (mode == 3)
        return kNotAvailable;
    m_uiMode = mode;
    return 0;
}

// Starts a switch: refuses 3, and 2 without a home page object; the mode becomes 3.
long UIManager::LeaveUIMode(int mode)
{
    if (mode == 3 || (mode == 2 && !homeDispatch_))
        return kNotAvailable;
    m_uiMode = 3;
    return 0;
}

// Keeps the main window.
void UIManager::SetMainWindow(void* window)
{
    mainWindow_.store(window);
}

// Calls a script function of the main view ("main") or of an open popup.
BOOL UIManager::callJavaScript(const wchar_t* szMethodName, DISPPARAMS* params, VARIANT* result,
                               const wchar_t* szScreenId)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"UIManager::callJavaScript");
    trace.Log(L"szMethodName = '" + std::wstring(PageData::OrEmpty(szMethodName)) + L"', szScreenId = '" +
              PageData::OrEmpty(szScreenId) + L"'.");
    IHtmlView* view = PageData::KeyOf(szScreenId) == L"main" ? GetHtmlView() : FindPopup(szScreenId);
    if (view == nullptr || szMethodName == nullptr)
        return FALSE;
    switch (view->CallScript(szMethodName, params, result)) {
    case IHtmlView::ScriptCall::NoScript:
        trace.LogReturnValue(L"TRUE");
        return TRUE;
    case IHtmlView::ScriptCall::Done:
        trace.LogReturnValue(L"TRUE");
        return TRUE;
    case IHtmlView::ScriptCall::Failed:
        trace.LogReturnValue(L"FALSE");
        return FALSE;
    default:
        return FALSE;
    }
}

// Logs page data at level 4 unless it may carry a secret.
void UIManager::LogPageData(const std::wstring& function, const wchar_t* controlId, const wchar_t* data)
{
    LoggerUse use;
    ILogger* logger = use.get();
    if (logger == nullptr)
        return;
    std::wstring text = PageData::MayHoldSecret(PageData::OrEmpty(controlId), PageData::OrEmpty(data))
                            ? L"szData = (not logged: it may hold credentials)."
                            : L"szData = '" + std::wstring(PageData::OrEmpty(data)) + L"'.";
    logger->FunctionLog(&g_logCompUiFramework, function, text);
}

// Routes a page event to the screen's logic class; answers the OEM property request itself.
int UIManager::onExternalEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                               wchar_t* result)
{
    const std::wstring function = L"UIManager::onExternalEvent";
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, function);
    // The texts are made only when there is a logger to take them.
    if (g_pLogger.load() != nullptr) {
        trace.Log(L"szControlId = '" + std::wstring(PageData::OrEmpty(szControlId)) + L"', szEvent = '" +
                  PageData::OrEmpty(szEvent) + L"'.");
        LogPageData(function, szControlId, szData);
    }
    if (std::wcscmp(PageData::OrEmpty(szControlId), L"oemframework.getproperty") == 0) {
        std::wstring value;
        if (std::wstring(PageData::OrEmpty(szData)) == L"oem")
            GetOemProperty(PageData::OrEmpty(szEvent), value);
        else
            GetManufacturerProperty(PageData::OrEmpty(szEvent), value, false);
        PageData::CopyInto(result, PageData::kAnswerChars, value);
        return 1;
    }
    ILogicClass* logic = FindLogicClass(PageData::KeyOf(PageData::ScreenOf(szControlId).c_str()));
    if (logic == nullptr) {
        trace.LogReturnValue(L"FALSE");
        return 0;
    }
    int answer = logic->OnEvent(PageData::OrEmpty(szControlId), PageData::OrEmpty(szEvent),
                                PageData::OrEmpty(szData), result);
    trace.Log(answer == 1 ? L"return value = TRUE" : L"return value = FALSE");
    return answer;
}

// Asks the class registered under the whole screen id for its page.
int UIManager::initializeScreen(const wchar_t* szScreenId, wchar_t* page)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"UIManager::initializeScreen");
    trace.Log(L"szScreenId = '" + std::wstring(PageData::OrEmpty(szScreenId)) + L"'.");
    ILogicClass* logic = FindLogicClass(PageData::KeyOf(szScreenId));
    if (logic == nullptr) {
        trace.LogReturnValue(L"Logic class not found.");
        return 0;
    }
    trace.LogReturnValue(L"Logic class found.");
    return logic->initialize(PageData::OrEmpty(szScreenId), page);
}

// Navigates the current view, allowing that one navigation.
int UIManager::NaviageToUrl(const wchar_t* szUrl)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"UIManager::NaviageToUrl");
    trace.Log(L"szUrl = '" + std::wstring(PageData::OrEmpty(szUrl)) + L"'.");
    IHtmlView* view = GetHtmlView();
    if (view == nullptr)
        return 0;
    m_allowNavigation = true;
    view->Navigate(PageData::OrEmpty(szUrl));
    return 1;
}

// The page was shown: its class's OnShow.
int UIManager::OnShown(const wchar_t* szScreenId, const wchar_t* szData, wchar_t* result)
{
    return ShowOrHide(true, szScreenId, szData, result);
}

// The page is being hidden: its class's OnHide.
int UIManager::OnHidden(const wchar_t* szScreenId, const wchar_t* szData, wchar_t* result)
{
    return ShowOrHide(false, szScreenId, szData, result);
}

// Tells the class of the screen part that its page was shown or is being hidden; 0 without one.
int UIManager::ShowOrHide(bool shown, const wchar_t* szScreenId, const wchar_t* szData, wchar_t* result)
{
    const std::wstring function = shown ? L"UIManager::OnShown" : L"UIManager::OnHidden";
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, function);
    trace.Log(L"szScreenId = '" + std::wstring(PageData::OrEmpty(szScreenId)) + L"'.");
    LogPageData(function, szScreenId, szData);
    ILogicClass* logic = FindLogicClass(PageData::KeyOf(PageData::ScreenOf(szScreenId).c_str()));
    if (logic == nullptr)
        return 0;
    if (shown)
        logic->OnShow(PageData::OrEmpty(szData), result);
    else
        logic->OnHide(PageData::OrEmpty(szData), result);
    return 1;
}

// "TRUE" when the named requirement list holds or the configuration has none under the id.
int UIManager::EvaluateReq(const wchar_t* id, wchar_t* result)
{
    ReqrMnts* list = nullptr;
    bool holds = UIConfigMgr::Instance()->GetRequirement(PageData::OrEmpty(id), &list) != S_OK ||
                 ReqCmdMgr::Instance()->Evaluate(list);
    PageData::CopyInto(result, PageData::kAnswerChars, holds ? L"TRUE" : L"FALSE");
    return 1;
}

// Whether a logic class is registered under the lower-cased name.
bool UIManager::checkAvailbleLogicClass(const std::wstring& name)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"UIManager::checkAvailbleLogicClass");
    trace.Log(L"logicClassName = '" + name + L"'.");
    return FindLogicClass(PageData::KeyOf(name.c_str())) != nullptr;
}

// Allows the next navigation exactly when allow is 1.
int UIManager::AllowNavigation(int allow)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"UIManager::AllowNavigation");
    trace.Log(L"allow = '" + std::to_wstring(allow) + L"'.");
    m_allowNavigation = allow == 1;
    return 1;
}

// Takes the one-shot permission.
bool UIManager::TakeNavigationPermission()
{
    return m_allowNavigation.exchange(false);
}

// Hands the text to the open popup and ends it with the code.
int UIManager::EndDialog(const wchar_t* szScreenId, const wchar_t* resultText, int code)
{
    IPopupView* popup = FindPopup(szScreenId);
    if (popup == nullptr)
        return 0;
    popup->AppendReturnText(PageData::OrEmpty(resultText));
    popup->EndDialog(code);
    return 1;
}

// The translation of an English text; the text itself when there is none.
std::wstring UIManager::LocalizedString(const std::wstring& text)
{
    std::wstring out;
    return Localize::Instance()->GetLocalizedString(text, out) ? out : text;
}

// The translation with the "^[name]^" tags replaced by their values, in list order.
std::wstring UIManager::LocalizedStringWithTags(const std::wstring& text, const std::wstring& tagNames,
                                                const std::wstring& tagValues)
{
    std::wstring out = LocalizedString(text);
    std::vector<std::wstring> names = PageData::TagItems(tagNames);
    std::vector<std::wstring> values = PageData::TagItems(tagValues);
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
        out = StringUtil::ReplaceAll(out, L"^[" + names[i] + L"]^", values[i]);
    return out;
}

// The current view's client size, width first; "0,0" without a view.
std::wstring UIManager::GetWindowSize()
{
    int w = 0, h = 0;
    if (IHtmlView* view = GetHtmlView())
        view->GetClientSize(w, h);
    return std::to_wstring(w) + L"," + std::to_wstring(h);
}

// The page object of the current mode.
Dispatch* UIManager::GetDispatch()
{
    return m_uiMode == 2 ? homeDispatch_.get() : advancedDispatch_.get();
}

// The view of the current mode; a null view is refused.
long UIManager::RegisterHtmlView(IHtmlView* view)
{
    if (view == nullptr)
        return kNullArgument;
    (m_uiMode == 2 ? m_homeHtmlView : m_htmlView) = view;
    return 0;
}

// Whichever mode's view it was, none is kept; the views of a mode it was not stay.
void UIManager::ForgetHtmlView(IHtmlView* view)
{
    for (IHtmlView** kept : {&m_htmlView, &m_homeHtmlView})
        if (view != nullptr && *kept == view)
            *kept = nullptr;
}

// The view of the current mode (the advanced one while switching); null without one.
IHtmlView* UIManager::GetHtmlView()
{
    return m_uiMode == 2 ? m_homeHtmlView : m_htmlView;
}

// Repaints the current view.
void UIManager::RepaintHtmlView()
{
    if (IHtmlView* view = GetHtmlView())
        view->Repaint();
}

// Files an open popup under the lower-cased id; a later popup of the id is reached first.
void UIManager::RegisterPopup(const std::wstring& screenId, IPopupView* popup)
{
    m_popups[PageData::KeyOf(screenId.c_str())].push_back(popup);
}

// Removes the id's entries; with a popup, only that popup's, so another of the id stays reachable.
void UIManager::UnregisterPopup(const std::wstring& screenId, IPopupView* popup)
{
    auto it = m_popups.find(PageData::KeyOf(screenId.c_str()));
    if (it == m_popups.end())
        return;
    if (popup != nullptr)
        std::erase(it->second, popup);
    if (popup == nullptr || it->second.empty())
        m_popups.erase(it);
}

// The latest popup under the lower-cased id.
IPopupView* UIManager::FindPopup(const wchar_t* screenId)
{
    auto it = m_popups.find(PageData::KeyOf(screenId));
    return it != m_popups.end() && !it->second.empty() ? it->second.back() : nullptr;
}

// The status monitor, read under its lock.
StatusMonitor* UIManager::GetSharedStatus()
{
    std::lock_guard<std::mutex> l(statusLock_);
    return m_statusMonitor;
}

// Stops the prefetch worker's device exchanges and waits for it and the earlier ones it waits for.
void UIManager::JoinPrefetch()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> l(prefetchLock_);
        if (prefetchStop_)
            *prefetchStop_ = true;
        worker = std::move(prefetch_);
    }
    if (worker.joinable())
        worker.join();
}

// Starts the worker that tells the PC-scan class to reset its prefetch. An earlier worker's device
// exchanges are stopped and the new worker waits for it, never the caller; the page the earlier one
// built while stopped is dropped.
int UIManager::ResetPCScanPrefetch()
{
    std::lock_guard<std::mutex> l(prefetchLock_);
    if (prefetchStop_)
        *prefetchStop_ = true;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    prefetchStop_ = stop;
    prefetch_ = std::thread([this, stop, previous = std::move(prefetch_)]() mutable {
        if (previous.joinable())
            previous.join();
        const QVR::DeviceIO::FetchStop exchanges(*stop);
        ILogicClass* logic = FindLogicClass(L"pcscansettings");
        if (logic == nullptr)
            return;
        std::vector<wchar_t> result(PageData::kAnswerChars, 0);
        logic->OnEvent(L"pcscansettings", L"ResetPrefetch", L"change", result.data());
        if (*stop)
            return;
        std::vector<wchar_t> page(kPageChars, 0);
        logic->initialize(L"pcscansettings", page.data());
        if (*stop)
            logic->OnEvent(L"pcscansettings", L"ResetPrefetch", L"stopped", result.data());
    });
    return 1;
}

// This computer's first IPv4 address that is not loopback; "0.0.0.0" and 0 when there is none.
int UIManager::GetLocalIPAddress(int unused, wchar_t* address)
{
    (void)unused;
    constexpr std::size_t kAddressChars = 16;
    PageData::CopyInto(address, kAddressChars, L"0.0.0.0");
    std::wstring found = plat::fromUtf8(plat::firstLocalIPv4());
    if (found.empty())
        return 0;
    PageData::CopyInto(address, kAddressChars, found);
    return 1;
}

// Sends the open popup of the screen a message; 0 without one.
LRESULT UIManager::SendMessageToScreen(const wchar_t* szScreenId, UINT msg, WPARAM wParam, LPARAM lParam)
{
    IPopupView* popup = FindPopup(szScreenId);
    return popup != nullptr ? popup->SendMessageToWindow(msg, wParam, lParam) : 0;
}

// Asks the main page's "IsDirtyUI": 1 only for the string "1".
int UIManager::IsDirtyUI()
{
    DISPPARAMS none{};
    VARIANT answer;
    if (!callJavaScript(L"IsDirtyUI", &none, &answer, L"main"))
        return 0;
    return answer.vt == VT_BSTR && answer.bstrVal.str() == L"1" ? 1 : 0;
}

// Over unsaved edits of the main page the user is asked, Yes and No; true to leave the page.
bool UIManager::ConfirmLeaveScreen()
{
    return IsDirtyUI() == 0 ||
           ShowMessageBoxLocalised(L"You will loose any modification. Do you want to continue ?", 0x24,
                                   nullptr) == 6;
}

// The trace line with the thread id.
void UIManager::DebugTrace(const std::wstring& text, int level)
{
    (void)level;
    plat::trace(L"[" + std::to_wstring(plat::currentThreadId()) + L"] [QVR_WIN] " + text);
}

// Nothing to do on resume.
int UIManager::OnPowerResume(int unused)
{
    (void)unused;
    return 1;
}

// Posts the status refresh (WM_USER+4, lParam the flag) to the main window, when there is one.
void UIManager::NotifyMainWindowStatus(bool flag)
{
    if (auto* main = static_cast<QWidget*>(mainWindow_.load()))
        QCoreApplication::postEvent(main, new MainWindowEvent(kStatusEvent, flag ? 1 : 0));
}

// The help path is made once: the prefix is "/appdata/helpfilename" of the "appdata" entry and
// "_", or "wex_" without one; the page of the user's language, or the English one without it.
int UIManager::OpenHelpFile()
{
    if (m_helpFilePath.empty()) {
        std::wstring prefix = L"wex_";
        std::wstring entry;
        UIConfigMgr::Instance()->GetConfigData(L"UI", L"appdata", entry);
        if (!entry.empty()) {
            plat::xml::ParseResult parsed = plat::xml::parseMemory(plat::toUtf8(entry));
            xmlNode* name =
                parsed ? plat::xml::selectSingle(parsed.doc.get(), "/appdata/helpfilename") : nullptr;
            const std::wstring text = name != nullptr ? plat::fromUtf8(plat::xml::textOf(name)) : L"";
            if (!text.empty())
                prefix = text + L"_";
        }
        const fs::path folder = ProgramFolder() / "Help";
        fs::path page = folder / plat::toUtf8(prefix + Localize::Instance()->GetLocale() + L".html");
        std::error_code ec;
        if (!fs::is_regular_file(page, ec))
            page = folder / plat::toUtf8(prefix + L"en.html");
        m_helpFilePath = plat::fromUtf8(page.string());
    }
    // One argument, whatever the folder's name holds.
    std::map<std::wstring, std::wstring> params{{L"commandline", plat::quoteArgument(m_helpFilePath)}};
    return GetCmdMgr()->execute(L"ShellExecute", &params) ? 1 : 0;
}
