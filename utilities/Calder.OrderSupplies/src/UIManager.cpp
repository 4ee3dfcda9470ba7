#include "ordersupply/UIManager.h"

#include <QEventLoop>
#include <algorithm>
#include <cwchar>

#include "PageFolder.h"
#include "alertbase/FunctionTrace.h"
#include "alertbase/ILogicClass.h"
#include "alertbase/Localize.h"
#include "alertbase/SingletonLogger.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/Singleton.h"
#include "ordersupply/CQVRPopupDlg.h"
#include "ordersupply/OrderSupplies.h"
#include "ordersupply/TraceOrderSupply.h"
#include "plat/com.h"
#include "plat/text.h"

namespace fs = std::filesystem;

namespace OrderSupply {

namespace {

CriticalSection g_instanceLock;
UIManager* g_instance = nullptr;

// A screen id lower-cased A to Z.
std::wstring normalized(const wchar_t* screen)
{
    return plat::toLowerAscii(screen != nullptr ? screen : L"");
}

// The logic class part of a control id: the text before its first ".".
std::wstring logicNameOf(const wchar_t* control)
{
    const std::wstring id = control != nullptr ? control : L"";
    return plat::toLowerAscii(id.substr(0, id.find(L'.')));
}

// Copies a text into a buffer of `size` characters, cut to fit.
void copyTo(wchar_t* buffer, std::size_t size, const std::wstring& text)
{
    if (buffer == nullptr || size == 0)
        return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

} // namespace

// Created once under the lock, with the supplies build's localizer and log component.
UIManager* UIManager::Instance()
{
    CriticalSectionLock hold(g_instanceLock);
    if (g_instance == nullptr) {
        Alert::FunctionTrace::SetComponent(Alert::kOrderSupplyComponent);
        Alert::Localize::UseSuppliesBuild();
        g_instance = new UIManager();
        Alert::Localize::Instance();
    }
    return g_instance;
}

// Deleted under the same lock, the localizer with it.
void UIManager::DestroyInstance()
{
    CriticalSectionLock hold(g_instanceLock);
    if (g_instance == nullptr)
        return;
    delete g_instance;
    g_instance = nullptr;
    Alert::Localize::DestroyInstance();
}

// COM for the calling thread; a thread already in another model keeps it.
UIManager::UIManager()
{
    comInitialized_ = CoInitializeEx(nullptr, COINIT_MULTITHREADED) != RPC_E_CHANGED_MODE;
}

// COM is given back only when the constructor took it.
UIManager::~UIManager()
{
    if (comInitialized_)
        CoUninitialize();
}

// The user's page folder.
fs::path UIManager::PageFolderPath()
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "UIScripts";
}

// Where the layouts are copied from.
void UIManager::SetProgramFolder(fs::path folder)
{
    programFolder_ = std::move(folder);
}

// OEM data, the layout of the reading direction, the screen logic and the logger.
int UIManager::Initialize()
{
    oem_.Initialize();
    const fs::path program =
        programFolder_.empty() ? fs::path(plat::toUtf8(FileUtil::GetModuleFolder())) : programFolder_;
    PageFolder(PageFolderPath(), program).InstallLayout(GetLocalizeManager()->IsRightToLeft());
    OrderSupplies::Instance()->Initialize(this);
    Alert::SingletonLogger::Instance()->Initialize();
    TraceOrderSupply(L"UIManager::Initialize - End");
    return 1;
}

// The screen logic and the logger go.
int UIManager::UnInitialize()
{
    OrderSupplies::Instance()->UnInitialize();
    OrderSupplies::DestroyInstance();
    Alert::SingletonLogger::DestroyInstance();
    return 1;
}

// Filed under the lower-cased name.
int UIManager::RegisterLogicClass(const wchar_t* screen, Alert::ILogicClass* logic)
{
    logicClasses_[normalized(screen)] = logic;
    return 1;
}

// Removed when present.
int UIManager::UnRegisterLogicClass(const wchar_t* screen)
{
    logicClasses_.erase(normalized(screen));
    return 1;
}

// The logic class of a lower-cased name, or null.
Alert::ILogicClass* UIManager::FindLogic(const std::wstring& screen) const
{
    auto it = logicClasses_.find(screen);
    return it != logicClasses_.end() ? it->second : nullptr;
}

// The popup of a screen, or null.
CQVRPopupDlg* UIManager::FindPopup(const std::wstring& screen) const
{
    auto it = popups_.find(plat::toLowerAscii(screen));
    return it != popups_.end() ? it->second : nullptr;
}

// Replaces an earlier entry.
void UIManager::RegisterPopupDialog(const wchar_t* screen, CQVRPopupDlg* dialog)
{
    popups_[normalized(screen)] = dialog;
}

// A window another one replaced leaves that one's entry alone.
void UIManager::UnregisterPopupDialog(const wchar_t* screen, CQVRPopupDlg* dialog)
{
    auto it = popups_.find(normalized(screen));
    if (it != popups_.end() && it->second == dialog)
        popups_.erase(it);
}

// The popup of the dialog data's screen, run until it closes.
int UIManager::showModalDlg(const wchar_t* ignored, const wchar_t* dialogData, wchar_t* result)
{
    (void)ignored;
    std::wstring screen;
    MsXmlWrapper doc(dialogData != nullptr ? dialogData : L"", false);
    if (doc.IsLoaded())
        doc.SelectText(L"/dlgdata/screenid", screen);
    CQVRPopupDlg popup(screen);
    popup.RunModal();
    copyTo(result, Dispatch::kResultChars, popup.ReturnText());
    return 1;
}

// A function of a popup's page; there is no main view.
int UIManager::callJavaScript(const wchar_t* function, DISPPARAMS* params, VARIANT* result,
                              const wchar_t* screen)
{
    const std::wstring name = screen != nullptr ? screen : L"";
    if (normalized(screen) == L"main" || function == nullptr)
        return 0;
    CQVRPopupDlg* popup = FindPopup(name);
    if (popup == nullptr)
        return 0;
    VARIANT ignored;
    return popup->CallScript(function, params, result != nullptr ? result : &ignored) ==
                   IHtmlView::ScriptCall::Done
               ? 1
               : 0;
}

// "oemframework.getproperty" answers an OEM value; every other control id goes to its screen's logic.
int UIManager::onExternalEvent(const wchar_t* control, const wchar_t* event, const wchar_t* data,
                               wchar_t* result)
{
    if (control != nullptr && std::wstring(control) == L"oemframework.getproperty") {
        std::wstring value;
        const std::wstring key = event != nullptr ? event : L"";
        const bool oem = data != nullptr && std::wstring(data) == L"oem";
        if ((oem ? GetOemProperty(key, value) : GetManufacturerProperty(key, value)) != 0)
            value.clear();
        copyTo(result, Dispatch::kResultChars, value);
        return 1;
    }
    Alert::ILogicClass* logic = FindLogic(logicNameOf(control));
    if (logic == nullptr) {
        TraceOrderSupply(L"UIManager::onExternalEvent - End: ScreenId not found.");
        return 0;
    }
    const int answer = logic->OnEvent(control, event, data, result);
    TraceOrderSupply(L"UIManager::onExternalEvent - End.");
    return answer;
}

// The whole screen id's logic class writes the page.
int UIManager::initializeScreen(const wchar_t* screen, wchar_t* page)
{
    const std::wstring id = screen != nullptr ? screen : L"";
    TraceOrderSupply(L"UIManager::initializeScreen() - Start szScreenId = '" + id + L"'.");
    Alert::ILogicClass* logic = FindLogic(normalized(screen));
    if (logic == nullptr) {
        TraceOrderSupply(L"UIManager::initializeScreen() - End: ScreenId not found.");
        return 0;
    }
    const int answer = logic->initializeScreen(screen, page);
    TraceOrderSupply(L"UIManager::initializeScreen() - End");
    return answer;
}

// The screen's logic class gets the text, with the traces of the operation's name.
bool UIManager::PassText(const wchar_t* operation, const wchar_t* screen, const wchar_t* data, wchar_t* reply)
{
    const std::wstring name = std::wstring(L"UIManager::") + operation + L"()";
    TraceOrderSupply(name + L" - Start szScreenId = '" + (screen != nullptr ? screen : L"") + L"'.");
    Alert::ILogicClass* logic = FindLogic(logicNameOf(screen));
    if (logic == nullptr) {
        TraceOrderSupply(name + L" - End: ScreenId not found.");
        return false;
    }
    if (std::wstring(operation) == L"OnShown")
        logic->OnShown(data, reply);
    else
        logic->OnHidden(data, reply);
    TraceOrderSupply(name + L" - End");
    return true;
}

// The screen's logic class is shown the text.
bool UIManager::OnShown(const wchar_t* screen, const wchar_t* data, wchar_t* reply)
{
    return PassText(L"OnShown", screen, data, reply);
}

// The screen's logic class is told it was hidden.
bool UIManager::OnHidden(const wchar_t* screen, const wchar_t* data, wchar_t* reply)
{
    return PassText(L"OnHidden", screen, data, reply);
}

// There is no main view.
int UIManager::NaviageToUrl(const wchar_t* url)
{
    (void)url;
    return 0;
}

// The process-wide localizer.
Alert::Localize* UIManager::GetLocalizeManager()
{
    return Alert::Localize::Instance();
}

// The process-wide logger.
Alert::ILogger* UIManager::GetLogger()
{
    return Alert::SingletonLogger::Instance();
}

// The screen's window handles the message.
long UIManager::SendMessageToScreen(const wchar_t* screen, unsigned message, std::uintptr_t wParam,
                                    std::intptr_t lParam)
{
    CQVRPopupDlg* popup = FindPopup(screen != nullptr ? screen : L"");
    return popup != nullptr ? popup->SendMessageToWindow(message, wParam, lParam) : 0;
}

// Message 1025 with the text.
bool UIManager::EndDialog(const wchar_t* text, const wchar_t* screen)
{
    CQVRPopupDlg* popup = FindPopup(screen != nullptr ? screen : L"");
    if (popup == nullptr)
        return false;
    const std::wstring copy = text != nullptr ? text : L"";
    popup->SendMessageToWindow(CQVRPopupDlg::kEndDialog, 0, reinterpret_cast<std::intptr_t>(copy.c_str()));
    return true;
}

} // namespace OrderSupply
