#include "alertcore/UIManager.h"

#include "alertcore/GuiQueue.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <cwchar>

#include "PageFolder.h"
#include "alertbase/ILogicClass.h"
#include "alertbase/Localize.h"
#include "alertbase/SingletonLogger.h"
#include "alertcore/CQVRPopupDlg.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "plat/path.h"
#include "plat/text.h"

namespace fs = std::filesystem;

namespace Alert {

namespace {

std::mutex g_instanceLock;
std::atomic<UIManager*> g_instance{nullptr};

// The screen part of a control id: the text before its first ".".
std::wstring screenOf(const wchar_t* control)
{
    std::wstring id = control != nullptr ? control : L"";
    return id.substr(0, id.find(L'.'));
}

// Copies a text into a buffer of `size` characters, cut to fit.
void copyTo(wchar_t* buffer, std::size_t size, const std::wstring& text)
{
    if (buffer == nullptr || size == 0)
        return;
    std::size_t n = std::min(text.size(), size - 1);
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

} // namespace

// Runs here on the GUI thread (or without an application); queued there and waited for otherwise.
void RunOnGuiThread(const std::function<void()>& run)
{
    RunOnGui(run);
}

// Created once, under the lock.
UIManager* UIManager::Instance()
{
    UIManager* manager = g_instance.load();
    if (manager != nullptr)
        return manager;
    std::lock_guard<std::mutex> l(g_instanceLock);
    if (g_instance.load() == nullptr)
        g_instance.store(new UIManager());
    return g_instance.load();
}

// Destroyed under the same lock.
void UIManager::DeleteInstance()
{
    std::lock_guard<std::mutex> l(g_instanceLock);
    delete g_instance.exchange(nullptr);
}

// Lower-cases A to Z only.
std::wstring UIManager::Normalize(const std::wstring& screen)
{
    return plat::toLowerAscii(screen);
}

// The maps empty, the OEM manager not yet initialised.
UIManager::UIManager() = default;

// The modeless popup goes on the GUI thread.
UIManager::~UIManager()
{
    DestroyModelessPopup();
}

// OEM data, the pages of the interface's reading direction, the logger and the alert list logic.
int UIManager::Initialize()
{
    oem_.Initialize();
    InstallPages(GetLocalizeManager()->IsRightToLeft());
    SingletonLogger::Instance()->Initialize();
    if (alertList_)
        alertList_->Initialize(this);
    return 1;
}

// Ends the alert list logic and the logger.
int UIManager::UnInitialize()
{
    if (alertList_) {
        alertList_->UnInitialize();
        alertList_.reset();
    }
    SingletonLogger::DestroyInstance();
    return 1;
}

// The page folder under the suite's data folder.
fs::path UIManager::PageFolderPath() const
{
    return plat::toPath(FileUtil::GetAllUsersFolder()) / "UIScripts";
}

// Copies a layout only when the stored choice names another one; the user's files in the folder stay.
void UIManager::InstallPages(bool rightToLeft)
{
    fs::path program = programFolder_.empty() ? plat::toPath(FileUtil::GetModuleFolder()) : programFolder_;
    PageFolder(PageFolderPath(), program).InstallLayout(rightToLeft);
}

// Filed under the normalised name.
int UIManager::RegisterLogicClass(const wchar_t* screen, ILogicClass* logic)
{
    std::lock_guard<std::mutex> l(lock_);
    logicClasses_[Normalize(screen != nullptr ? screen : L"")] = logic;
    return 1;
}

// Removed when present.
int UIManager::UnRegisterLogicClass(const wchar_t* screen)
{
    std::lock_guard<std::mutex> l(lock_);
    logicClasses_.erase(Normalize(screen != nullptr ? screen : L""));
    return 1;
}

// The logic class of a screen, or null.
ILogicClass* UIManager::FindLogic(const std::wstring& screen)
{
    std::lock_guard<std::mutex> l(lock_);
    auto it = logicClasses_.find(Normalize(screen));
    return it != logicClasses_.end() ? it->second : nullptr;
}

// The popup of a screen, or null.
CQVRPopupDlg* UIManager::FindPopup(const std::wstring& screen)
{
    std::lock_guard<std::mutex> l(lock_);
    auto it = popups_.find(Normalize(screen));
    return it != popups_.end() ? it->second : nullptr;
}

// Replaces an earlier entry.
void UIManager::RegisterPopupDialog(const wchar_t* screen, CQVRPopupDlg* dialog)
{
    std::lock_guard<std::mutex> l(lock_);
    popups_[Normalize(screen != nullptr ? screen : L"")] = dialog;
}

// A dialog that another one replaced leaves that one's entry alone.
void UIManager::UnregisterPopupDialog(const wchar_t* screen, CQVRPopupDlg* dialog)
{
    std::lock_guard<std::mutex> l(lock_);
    auto it = popups_.find(Normalize(screen != nullptr ? screen : L""));
    if (it != popups_.end() && it->second == dialog)
        popups_.erase(it);
}

// The page of the screen from its logic class.
int UIManager::initializeScreen(const wchar_t* screen, wchar_t* page)
{
    ILogicClass* logic = FindLogic(screen != nullptr ? screen : L"");
    return logic != nullptr ? logic->initializeScreen(screen, page) : 0;
}

// OEM property queries, else the event goes to the logic class of the control id's screen.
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
    ILogicClass* logic = FindLogic(screenOf(control));
    return logic != nullptr ? logic->OnEvent(control, event, data, result) : 0;
}

// Calls a function of a popup's page; the program has no main view.
int UIManager::callJavaScript(const wchar_t* function, DISPPARAMS* params, VARIANT* result,
                              const wchar_t* screen)
{
    const std::wstring name = screen != nullptr ? screen : L"";
    if (Normalize(name) == L"main" || function == nullptr)
        return 0;
    int answer = 0;
    RunOnGuiThread([&] {
        CQVRPopupDlg* popup = FindPopup(name);
        VARIANT ignored;
        if (popup != nullptr)
            answer = popup->CallScript(function, params, result != nullptr ? result : &ignored) ==
                             IHtmlView::ScriptCall::Done
                         ? 1
                         : 0;
    });
    return answer;
}

// There is no main view.
int UIManager::NaviageToUrl(const wchar_t* url)
{
    (void)url;
    return 0;
}

// The process-wide localisation.
Localize* UIManager::GetLocalizeManager()
{
    return Localize::Instance();
}

// The process-wide logger.
ILogger* UIManager::GetLogger()
{
    return SingletonLogger::Instance();
}

// Sent to the screen's popup on the GUI thread; 0 without one.
long UIManager::SendMessageToScreen(const wchar_t* screen, unsigned message, std::uintptr_t wParam,
                                    std::intptr_t lParam)
{
    const std::wstring name = screen != nullptr ? screen : L"";
    long answer = 0;
    RunOnGuiThread([&] {
        if (CQVRPopupDlg* popup = FindPopup(name))
            answer = popup->SendMessageToWindow(message, wParam, lParam);
    });
    return answer;
}

// A popup for "/dlgdata/screenid"; the display value when asked for.
std::unique_ptr<CQVRPopupDlg> UIManager::MakePopup(const wchar_t* dialogData, std::wstring* display)
{
    std::wstring screen;
    MsXmlWrapper doc(dialogData != nullptr ? dialogData : L"", false);
    if (doc.IsLoaded()) {
        doc.SelectText(L"/dlgdata/screenid", screen);
        if (display != nullptr)
            doc.SelectText(L"/dlgdata/display", *display);
    }
    return std::make_unique<CQVRPopupDlg>(screen);
}

// Runs a popup until it is cancelled; its return text goes to `result`.
int UIManager::showModalDlg(const wchar_t* ignored, const wchar_t* dialogData, wchar_t* result)
{
    (void)ignored;
    RunOnGuiThread([&] {
        std::unique_ptr<CQVRPopupDlg> popup = MakePopup(dialogData, nullptr);
        QEventLoop loop;
        popup->SetCancelHandler([&loop] { loop.quit(); });
        popup->Open();
        if (!popup->Ended())
            loop.exec();
        copyTo(result, Dispatch::kResultChars, popup->ReturnText());
    });
    return 1;
}

// Created once; shown unless its first display value is "false".
int UIManager::ShowModelessDlg(const wchar_t* dialogData, wchar_t* result)
{
    RunOnGuiThread([&] {
        std::wstring display;
        if (!modeless_)
            modeless_ = MakePopup(dialogData, &display);
        if (display == L"false")
            modeless_->hide();
        else
            modeless_->Open();
        copyTo(result, Dispatch::kResultChars, modeless_->ReturnText());
    });
    return 1;
}

// The modeless popup, or null.
CQVRPopupDlg* UIManager::ModelessPopup()
{
    return modeless_.get();
}

// The window goes on the GUI thread.
void UIManager::DestroyModelessPopup()
{
    if (modeless_)
        RunOnGuiThread([this] { modeless_.reset(); });
}

// The screen's logic class gets the text.
bool UIManager::OnShown(const wchar_t* text, wchar_t* result, const wchar_t* control)
{
    ILogicClass* logic = FindLogic(screenOf(control));
    if (logic == nullptr)
        return false;
    logic->OnShown(text, result);
    return true;
}

// The screen's logic class gets the text.
bool UIManager::OnHidden(const wchar_t* text, wchar_t* data, const wchar_t* control)
{
    ILogicClass* logic = FindLogic(screenOf(control));
    if (logic == nullptr)
        return false;
    logic->OnHidden(text, data);
    return true;
}

// Message 1025 with the text to the screen's popup.
bool UIManager::EndDialog(const wchar_t* text, const wchar_t* screen)
{
    const std::wstring name = screen != nullptr ? screen : L"";
    const std::wstring copy = text != nullptr ? text : L"";
    bool found = false;
    RunOnGuiThread([&] {
        if (CQVRPopupDlg* popup = FindPopup(name)) {
            found = true;
            popup->SendMessageToWindow(CQVRPopupDlg::kAppendAndCancel, 0,
                                       reinterpret_cast<std::intptr_t>(copy.c_str()));
        }
    });
    return found;
}

// Whether the alert list is on screen.
int UIManager::IsAlertListVisible(wchar_t* buffer)
{
    bool visible = false;
    RunOnGuiThread([&] {
        CQVRPopupDlg* popup = FindPopup(kAlertListScreen);
        visible = popup != nullptr && popup->isVisible();
    });
    copyTo(buffer, 6, visible ? L"true" : L"false");
    return 1;
}

// The full name of a model.
long UIManager::GetFullModelName(const std::wstring& modelName, std::wstring& fullName)
{
    return oem_.GetFullModelName(modelName, fullName);
}

// The listed manufacturer a text names.
long UIManager::IsSupportedManufacturer(const std::wstring& name, std::wstring& listed)
{
    return oem_.IsSupportedManufacturer(name, listed);
}

// Kept for Initialize and UnInitialize.
void UIManager::SetAlertListLogic(std::shared_ptr<ILogicClass> logic)
{
    alertList_ = std::move(logic);
}

// Where the layouts are copied from.
void UIManager::SetProgramFolder(fs::path folder)
{
    programFolder_ = std::move(folder);
}

} // namespace Alert
