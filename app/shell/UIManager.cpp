#include "UIManager.h"

#include <algorithm>
#include <cwchar>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include <OEMFramework/COEMManager.h>

#include "Config/IConfigMgr.h"
#include "PwrnapLibrary.h"
#include "UIConfigMgr.h"
#include "commands/CmdMgr.h"
#include "commands/MacroParams.h"
#include "commands/ReqCmdMgr.h"
#include "common/FileUtil.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "common/MsXmlWrapper.h"
#include "common/Singleton.h"
#include "common/SingletonLogger.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"
#include "details/DetailedInfo.h"
#include "details/SummaryInfo.h"
#include "deviceio/DeviceDataCache.h"
#include "devicelist/DeviceList.h"
#include "devicelist/ErrorScreenLogic.h"
#include "devicelist/JobAccountingLogic.h"
#include "devicelist/LinkToProgramLogic.h"
#include "devicelist/Updrun.h"
#include "localization/Localize.h"
#include "plat/clock.h"
#include "plat/com.h"
#include "plat/registry.h"
#include "plat/secret.h"
#include "plat/text.h"
#include "plat/thread.h"
#include "plat/trace.h"
#include "plat/xml.h"
#include "status/StatusMonitor.h"
#include "uimanager/DeviceRecord.h"
#include "uimanager/Dispatch.h"
#include "uimanager/HtmlView.h"
#include "uimanager/ILogicClass.h"
#include "uimanager/LayoutLanguage.h"
#include "uimanager/MainWindowEvent.h"
#include "uimanager/PageData.h"
#include "uimanager/PageFolder.h"
#include "uimanager/UIServices.h"
#include "workflows/LogScriptError.h"
#include "workflows/OrderSuppliesLC.h"

#include "controls/CDevSettingLoginDlg.h"
#include "controls/CQVRAppListDlg.h"
#include "controls/CQVRAuthenticateDlg.h"
#include "controls/CQVREmailAlertContentDlg.h"
#include "controls/CQVRLoadingDlg.h"
#include "controls/CScanIDDlg.h"
#include "controls/CredentialRecord.h"
#include "controls/DialogData.h"
#include "controls/GuiThread.h"
#include "controls/IDialogHost.h"
#include "controls/QVRCalenderDlg.h"
#include "controls/QVRCommonInputDlg.h"
#include "controls/QVRMessageBox.h"
#include "controls/SystemDialogs.h"
#include "uimanager/CQVRPopupDlg.h"

#include <QApplication>
#include <QWidget>

namespace fs = std::filesystem;

namespace {

// The UI manager's own lock and pointer: Singleton<UIManager> would need a private constructor.
std::mutex g_instanceLock;
UIManager* g_instance = nullptr;

// Wherever the shell is linked, the UI manager gives the services the libraries ask for.
[[maybe_unused]] const bool g_servicesSource = [] {
    IUIManagerServices::SetSource([]() -> IUIManagerServices* { return UIManager::Instance(); });
    return true;
}();

// The key of a name: A-Z made a-z, nothing else changed.
std::wstring keyOf(const wchar_t* name)
{
    return plat::toLowerAscii(name != nullptr ? name : L"");
}

// The screen part of a control id: the text before its first ".".
std::wstring screenOf(const wchar_t* controlId)
{
    std::wstring id = controlId != nullptr ? controlId : L"";
    return id.substr(0, id.find(L'.'));
}

// A null text reads as empty.
const wchar_t* orEmpty(const wchar_t* text)
{
    return text != nullptr ? text : L"";
}

// Copies a text into a caller's buffer of `size` characters, cut to fit.
void copyInto(wchar_t* buffer, std::size_t size, const std::wstring& text)
{
    if (buffer == nullptr || size == 0)
        return;
    std::size_t n = std::min(text.size(), size - 1);
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// Removes spaces at both ends of a text.
std::wstring trimBlanks(const std::wstring& s)
{
    return std::wstring(plat::trim(s, L" "));
}

// Overwrites a text before it is freed.
void wipe(std::wstring& s)
{
    plat::wipeSecret(s);
}

constexpr std::size_t kOwnResultChars = 1024;
constexpr std::size_t kPageChars = 260;
constexpr std::size_t kLongestBoxText = 254;

// Runs a dialog opened with the dialog data: on OK its result text goes to the buffer and 1.
template <class Dialog> int runResultDialog(const std::wstring& data, QWidget* owner, wchar_t* result)
{
    Dialog dlg(data, owner);
    if (dlg.DoModal() != 1)
        return 0;
    copyInto(result, kOwnResultChars, dlg.GetResultText());
    return 1;
}

// What the dialogs ask of the UI manager.
class UIDialogHost : public IDialogHost {
public:
    explicit UIDialogHost(UIManager& ui) : ui_(ui) {}

    // The event's answer; the reply buffer is wiped after it is copied, it may hold a secret.
    int OnExternalEvent(const std::wstring& controlId, const std::wstring& event, const std::wstring& data,
                        std::wstring& reply) override
    {
        std::vector<wchar_t> answer(kOwnResultChars, 0);
        int r = ui_.onExternalEvent(controlId.c_str(), event.c_str(), data.c_str(), answer.data());
        reply.assign(answer.data(), wcsnlen(answer.data(), answer.size()));
        std::fill(answer.begin(), answer.end(), 0);
        return r;
    }
    int ShowMessageBox(const std::wstring& text, unsigned type, QWidget* owner) override
    {
        return ui_.ShowMessageBox(text, type, owner);
    }
    int ShowLocalizedMessageBox(const std::wstring& text, unsigned type, QWidget* owner) override
    {
        return ui_.ShowMessageBoxLocalised(text.c_str(), type, owner);
    }
    int ShowMessageBoxWithTags(const std::wstring& text, const std::wstring& tags, const std::wstring& values,
                               unsigned type, QWidget* owner) override
    {
        return ui_.ShowMessageBoxLocalisedWithTags(text.c_str(), tags.c_str(), values.c_str(), type, owner);
    }
    bool GetLocalizedText(const std::wstring& text, std::wstring& out) override
    {
        return Localize::Instance()->GetLocalizedString(text, out, 1);
    }
    bool GetLocalizedTextWithTags(const std::wstring& text, const std::wstring& tags,
                                  const std::wstring& values, std::wstring& out) override
    {
        return Localize::Instance()->GetLocalizedStringWithTags(text, tags, values, out);
    }
    bool IsRightToLeft() override { return Localize::Instance()->IsRightToLeft(); }
    std::wstring SkinFilePath() override { return UIConfigMgr::Instance()->LoadAppData(); }
    std::wstring OemProperty(const std::wstring& key) override
    {
        std::wstring value;
        ui_.GetOemProperty(key, value);
        return value;
    }
    SelectedDevice GetSelectedDevice() override
    {
        DeviceData d;
        SelectedDevice out;
        if (ui_.GetSelectedDevice(&d) != 1)
            return out;
        out.valid = true;
        out.isUsb = d.isusb != 0;
        out.ip = d.ipaddress;
        out.status = static_cast<int>(d.status);
        return out;
    }
    std::wstring SnmpCommunityName() override { return ui_.GetSnmpCommunityName(); }
    // The dialog's answer; its result text is copied out of a buffer of the usual size.
    int ShowModalDlg(const std::wstring& dialogId, const std::wstring& data, std::wstring& result) override
    {
        std::vector<wchar_t> answer(kOwnResultChars, 0);
        int r = ui_.showModalDlg(dialogId.c_str(), data.c_str(), answer.data());
        result.assign(answer.data(), wcsnlen(answer.data(), answer.size()));
        return r;
    }
    bool IsLongTextLanguage() override { return Localize::Instance()->IsLongStringLanguage(); }
    ICredentialHost* CredentialHost() override { return &ui_; }
    int InitializeScreen(const std::wstring& screenId) override
    {
        std::vector<wchar_t> page(kOwnResultChars, 0);
        return ui_.initializeScreen(screenId.c_str(), page.data());
    }

private:
    UIManager& ui_;
};

} // namespace

// The process-wide UI manager, created on first call under its own lock.
UIManager* UIManager::Instance()
{
    std::lock_guard<std::mutex> l(g_instanceLock);
    if (g_instance == nullptr)
        g_instance = new UIManager();
    return g_instance;
}

// Deletes the process-wide UI manager.
void UIManager::DestroyInstance()
{
    std::lock_guard<std::mutex> l(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

// Empty registries, the two page objects, the status monitor, the built-in screens, the advanced mode and
// COM for this thread.
UIManager::UIManager()
    : advancedDispatch_(std::make_unique<Dispatch>(*this)), homeDispatch_(std::make_unique<Dispatch>(*this))
{
    m_comInitialized = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED) >= 0;
    dialogHost_ = std::make_unique<UIDialogHost>(*this);
    SetDialogHost(dialogHost_.get());
    m_statusMonitor = new StatusMonitor(this);
    using QVR::DetailInfo::DetailedInfo;
    using QVR::DetailInfo::SummaryInfo;
    using QVR::ScriptError::LogScriptError;
    builtIns_ = {{[] { return static_cast<ILogicClass*>(LogScriptError::Instance()); },
                  [] { LogScriptError::DestroyInstance(); }},
                 {[] { return static_cast<ILogicClass*>(DetailedInfo::Instance()); },
                  [] { DetailedInfo::DestroyInstance(); }},
                 {[] { return static_cast<ILogicClass*>(SummaryInfo::Instance()); },
                  [] { SummaryInfo::DestroyInstance(); }},
                 {[] { return static_cast<ILogicClass*>(OrderSuppliesLC::Instance()); },
                  [] { OrderSuppliesLC::DestroyInstance(); }},
                 {[] { return static_cast<ILogicClass*>(ErrorScreenLogic::Instance()); },
                  [] { ErrorScreenLogic::DestroyInstance(); }},
                 {[] { return static_cast<ILogicClass*>(LinkToProgramLogic::Instance()); },
                  [] { LinkToProgramLogic::DestroyInstance(); }},
                 {[] { return static_cast<ILogicClass*>(JobAccountingLogic::Instance()); },
                  [] { JobAccountingLogic::DestroyInstance(); }}};
}

// Stops the status workers, waits for the prefetch worker, frees what is still loaded and leaves COM.
UIManager::~UIManager()
{
    {
        std::lock_guard<std::mutex> l(statusLock_);
        delete m_statusMonitor;
        m_statusMonitor = nullptr;
    }
    if (DialogHost() == dialogHost_.get())
        SetDialogHost(nullptr);
    JoinPrefetch();
    for (auto& lib : m_libraries)
        lib->Free();
    if (m_comInitialized)
        ::CoUninitialize();
}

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
    return programFolder_.empty() ? fs::path(FileUtil::GetModuleFolder()) : programFolder_;
}

// Prepares the pages, loads the logic classes and publishes the login manager; 0 when the program
// has no pages to show.
int UIManager::Initialize(int mode)
{
    plat::trace(L"UIManager::Initialize: Initializing... check if copying is happening...");
    {
        std::lock_guard<std::mutex> l(oemLock_);
        oemLoaded_ = false;
        LoadOem();
    }
    if (!PreparePageFolder(mode)) {
        plat::trace(L"UIManager::Initialize: the page folder could not be prepared");
        return 0;
    }
    SingletonLogger::Instance()->Initialize();
    LoadLogicClasses();
    g_loginMgr.store(static_cast<ILoginMgr*>(this));
    return 1;
}

// Copies the layout when its name changed and writes langinfo.xml.
bool UIManager::PreparePageFolder(int mode)
{
    std::wstring data = FileUtil::GetAllUsersFolder();
    if (data.empty())
        return false;
    LayoutLanguage language = LayoutLanguage::Current();
    PageFolder folder(fs::path(data) / "UIScripts", ProgramFolder());
    std::wstring layout = language.rightToLeft ? L"HTML Layouts_RTL" : L"HTML Layouts";

    std::wstring entry, stored;
    if (IConfigMgr::IGetConfigData(1, L"UI", L"ScriptUpdater", entry) == 0 && !entry.empty()) {
        MsXmlWrapper doc(entry, false);
        if (doc.IsLoaded())
            doc.SelectAttribute(L"//ScriptUpdater/scriptfolder", L"name", stored);
    }
    bool exists = folder.Exists();
    bool record = true;
    if (keyOf(stored.c_str()) == keyOf(layout.c_str()) && exists) {
        record = false;
    } else if (!(mode == 1 && exists)) {
        plat::trace(L"UIManager::Initialize: copying UIScripts files...");
        if (folder.CopyLayout(layout, stored)) {
            plat::trace(L"UIManager::Initialize: copying UIScripts files... done");
        } else {
            // The old pages, when there are any, still serve; the next start tries again.
            plat::trace(L"UIManager::Initialize: copying UIScripts files... failed");
            if (!folder.Exists())
                return false;
            record = false;
        }
    }
    if (record) {
        std::wstring text = L"<ScriptUpdater><scriptfolder name = \"" + layout + L"\"/></ScriptUpdater>";
        IConfigMgr::ISetConfigData(1, L"UI", L"ScriptUpdater", text);
    }
    folder.WriteLangInfo(language.locale, language.LongStringClass());
    return true;
}

// Loads the plug-ins in configured order, then initialises the built-in classes.
void UIManager::LoadLogicClasses()
{
    std::wstring libs;
    m_libraryPaths.clear();
    if (UIConfigMgr::Instance()->GetConfigData(L"UI", L"logicclasslibs", libs) == 0 && !libs.empty()) {
        MsXmlWrapper doc(libs, false);
        if (doc.IsLoaded()) {
            XmlDocumentPtr d = doc.GetDocument();
            for (xmlNode* n : plat::xml::selectAll(d.get(), "/logicclasslibs/library")) {
                std::wstring src;
                if (MsXmlWrapper::GetAttribute(n, L"src", src) == 0)
                    m_libraryPaths.push_back(src);
            }
        }
    }
    fs::path programFolder = ProgramFolder();
    for (const std::wstring& path : m_libraryPaths) {
        fs::path file = PluginLibrary::Resolve(path, programFolder);
        if (file.empty()) {
            plat::trace(
                L"UIManager::Initialize: plug-in path refused (relative outside the program folder): " +
                path);
            continue;
        }
        auto lib = std::make_unique<PluginLibrary>();
        if (!lib->Load(file))
            continue;
        auto init = reinterpret_cast<InitLibFunction>(lib->Symbol("InitLib"));
        if (init == nullptr) {
            lib->Free();
            continue;
        }
        init(this);
        m_libraries.push_back(std::move(lib));
    }
    for (const BuiltInLogicClass& b : builtIns_)
        if (ILogicClass* logic = b.instance ? b.instance() : nullptr)
            logic->initLogicClass(this);
}

// Unloads the plug-ins in load order, then un-initialises and destroys the built-in classes.
void UIManager::UnloadLogicClasses()
{
    JoinPrefetch();
    for (auto& lib : m_libraries) {
        if (auto uninit = reinterpret_cast<UnInitLibFunction>(lib->Symbol("UnInitLib")))
            uninit();
        lib->Free();
    }
    m_libraries.clear();
    m_libraryPaths.clear();
    for (const BuiltInLogicClass& b : builtIns_) {
        if (b.uninitialize && b.instance)
            if (ILogicClass* logic = b.instance())
                logic->unInitLogicClass();
        if (b.destroy)
            b.destroy();
    }
}

// Releases the records, the plug-ins and the application's singletons; returns 1.
int UIManager::UnInitialize(int unused)
{
    (void)unused;
    m_devices.clear();
    UnloadLogicClasses();
    DeviceList::DeleteInstance();
    CmdMgr::DeleteInstance();
    ReqCmdMgr::DeleteInstance();
    Singleton<Localize>::DestroyInstance();
    Singleton<UIConfigMgr>::DestroyInstance();
    ILoginMgr* self = this;
    g_loginMgr.compare_exchange_strong(self, nullptr);
    SingletonLogger::DestroyInstance();
    PwrnapLibrary::DestroyInstance();
    Updrun::DestroyInstance();
    return 1;
}

// Files the class under the lower-cased name, replacing an earlier one.
int UIManager::RegisterLogicClass(const wchar_t* name, ILogicClass* logic)
{
    std::lock_guard<std::mutex> l(registryLock_);
    m_logicClasses[keyOf(name)] = logic;
    return 1;
}

// Removes the lower-cased name.
int UIManager::UnRegisterLogicClass(const wchar_t* name)
{
    std::lock_guard<std::mutex> l(registryLock_);
    m_logicClasses.erase(keyOf(name));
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

// Shows the named dialog modally with the modal flag set; dialog data and results may hold
// secrets (typed passwords, PINs), so only the id and the return code are traced.
int UIManager::showModalDlg(const wchar_t* szDlgId, const wchar_t* szDialogData, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"UIManager::showModalDlg");
    std::wstring id = plat::toUpperAscii(std::wstring(orEmpty(szDlgId)));
    trace.Log(L"szDlgId = '" + id + L"'.");
    SetModalDlgShown(1);
    int answer = 0;
    std::wstring data = orEmpty(szDialogData);
    if (!RunOnGuiThread([&] { answer = RunModalDlg(id, data, result); }))
        plat::trace(L"UIManager::showModalDlg: no dialog can be shown: " + id);
    SetModalDlgShown(0);
    trace.LogReturnValue(std::to_wstring(answer));
    return answer;
}

// The dialog table of showModalDlg.
int UIManager::RunModalDlg(const std::wstring& id, const std::wstring& data, wchar_t* result)
{
    QWidget* main = static_cast<QWidget*>(mainWindow_.load());
    if (id == L"FILE_OPEN") {
        DialogData d(data);
        SystemDialogs::FileRequest r{d.Get("/dlgdata/title"), d.Get("/dlgdata/defaultext"),
                                     d.Get("/dlgdata/filename"), d.Get("/dlgdata/filter"),
                                     plat::toLowerAscii(d.Get("/dlgdata/issaveas")) == L"1"};
        r.filter = r.filter.empty() ? L"All Files(*.*)|*.*|" : r.filter + L"|";
        std::wstring path;
        if (!SystemDialogs::ChooseFile(main, r, path))
            return 0;
        copyInto(result, kOwnResultChars, path);
        return 1;
    }
    if (id == L"FOLDER_OPEN") {
        std::wstring folder;
        if (!SystemDialogs::ChooseFolder(main, DialogData(data).Get("/dlgdata/title"), folder))
            return 0;
        copyInto(result, kOwnResultChars, folder);
        return 1;
    }
    if (id == L"DHTML_DLG") {
        QWidget* owner = QApplication::activeWindow();
        return RunPopup(data, owner != nullptr ? owner : main, false, result);
    }
    if (id == L"WEX_CALENDER") {
        DialogData d(data);
        QVRCalenderDlg dlg(main);
        if (std::wstring format = d.Get("/dlgdata/format"); !format.empty())
            dlg.SetFormat(format);
        if (std::wstring date = d.Get("/dlgdata/date"); !date.empty())
            dlg.SetDate(date);
        if (dlg.DoModal() != 0)
            copyInto(result, kOwnResultChars, dlg.GetDate());
        return 1;
    }
    if (id == L"AUTHENTICATE_DLG") {
        CQVRAuthenticateDlg dlg(DialogData(data).Get("/dlgdata/authtype"), main,
                                [this](const std::wstring& controlId, const std::wstring& text) {
                                    std::vector<wchar_t> answer(kOwnResultChars, 0);
                                    onExternalEvent(controlId.c_str(), L"set", text.c_str(), answer.data());
                                });
        dlg.DoModal();
        copyInto(result, kOwnResultChars, dlg.GetResultText());
        return 1;
    }
    if (id == L"DEVICESETTING_AUTH")
        return 1;
    if (id == L"APPLIST_DLG")
        return runResultDialog<CQVRAppListDlg>(data, main, result);
    if (id == L"CMN_INPUT_DLG")
        return runResultDialog<QVRCommonInputDlg>(data, main, result);
    if (id == L"EMAIL_ALERT_EDIT_DLG")
        return runResultDialog<CQVREmailAlertContentDlg>(data, main, result);
    if (id == L"WEX_COLOR_PICKER") {
        int colour =
            SystemDialogs::ChooseColor(nullptr, static_cast<int>(std::wcstol(data.c_str(), nullptr, 10)));
        copyInto(result, kOwnResultChars, std::to_wstring(colour));
        return 1;
    }
    return 0;
}

// Shows an HTML popup owned by the main window.
int UIManager::ShowDHtmlDialog(const wchar_t* unused, const wchar_t* szDialogData, wchar_t* result,
                               bool noClose)
{
    (void)unused;
    std::wstring data = orEmpty(szDialogData);
    RunOnGuiThread([&] { RunPopup(data, mainWindow_.load(), noClose, result); });
    return 1;
}

// Builds the popup; when its page was found, runs it and copies its return text. 1.
int UIManager::RunPopup(const std::wstring& dialogData, void* owner, bool noClose, wchar_t* result)
{
    DialogData d(dialogData);
    CQVRPopupArgs args{d.Get("/dlgdata/screenid"), owner,
                       d.Get("/dlgdata/data"),     d.Get("/dlgdata/localizetitle") != L"0",
                       d.ElementXml("/dlgdata"),   noClose};
    if (!popupFactory_)
        return 1;
    std::unique_ptr<CQVRPopupDlg> popup = popupFactory_(*this, args);
    if (!popup || !popup->IsCreated())
        return 1;
    popup->DoModal();
    std::wstring text;
    popup->GetReturnText(text);
    copyInto(result, kOwnResultChars, text);
    return 1;
}

// Installs the popup factory.
void UIManager::SetPopupFactory(PopupFactory factory)
{
    popupFactory_ = std::move(factory);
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
    trace.Log(L"szMethodName = '" + std::wstring(orEmpty(szMethodName)) + L"', szScreenId = '" +
              orEmpty(szScreenId) + L"'.");
    IHtmlView* view = keyOf(szScreenId) == L"main" ? GetHtmlView() : FindPopup(szScreenId);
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
    std::wstring text = PageData::MayHoldSecret(orEmpty(controlId), orEmpty(data))
                            ? L"szData = (not logged: it may hold credentials)."
                            : L"szData = '" + std::wstring(orEmpty(data)) + L"'.";
    logger->FunctionLog(&g_logCompUiFramework, function, text);
}

// Routes a page event to the screen's logic class; answers the OEM property request itself.
int UIManager::onExternalEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                               wchar_t* result)
{
    const std::wstring function = L"UIManager::onExternalEvent";
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, function);
    trace.Log(L"szControlId = '" + std::wstring(orEmpty(szControlId)) + L"', szEvent = '" + orEmpty(szEvent) +
              L"'.");
    LogPageData(function, szControlId, szData);
    if (std::wstring(orEmpty(szControlId)) == L"oemframework.getproperty") {
        std::wstring value;
        if (std::wstring(orEmpty(szData)) == L"oem")
            GetOemProperty(orEmpty(szEvent), value);
        else
            GetManufacturerProperty(orEmpty(szEvent), value, false);
        copyInto(result, kOwnResultChars, value);
        return 1;
    }
    ILogicClass* logic = FindLogicClass(keyOf(screenOf(szControlId).c_str()));
    if (logic == nullptr) {
        trace.LogReturnValue(L"FALSE");
        return 0;
    }
    int answer = logic->OnEvent(orEmpty(szControlId), orEmpty(szEvent), orEmpty(szData), result);
    trace.Log(answer == 1 ? L"return value = TRUE" : L"return value = FALSE");
    return answer;
}

// Asks the class registered under the whole screen id for its page.
int UIManager::initializeScreen(const wchar_t* szScreenId, wchar_t* page)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"UIManager::initializeScreen");
    trace.Log(L"szScreenId = '" + std::wstring(orEmpty(szScreenId)) + L"'.");
    ILogicClass* logic = FindLogicClass(keyOf(szScreenId));
    if (logic == nullptr) {
        trace.LogReturnValue(L"Logic class not found.");
        return 0;
    }
    trace.LogReturnValue(L"Logic class found.");
    return logic->initialize(orEmpty(szScreenId), page);
}

// Navigates the current view, allowing that one navigation.
int UIManager::NaviageToUrl(const wchar_t* szUrl)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"UIManager::NaviageToUrl");
    trace.Log(L"szUrl = '" + std::wstring(orEmpty(szUrl)) + L"'.");
    IHtmlView* view = GetHtmlView();
    if (view == nullptr)
        return 0;
    m_allowNavigation = true;
    view->Navigate(orEmpty(szUrl));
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
    trace.Log(L"szScreenId = '" + std::wstring(orEmpty(szScreenId)) + L"'.");
    LogPageData(function, szScreenId, szData);
    ILogicClass* logic = FindLogicClass(keyOf(screenOf(szScreenId).c_str()));
    if (logic == nullptr)
        return 0;
    if (shown)
        logic->OnShow(orEmpty(szData), result);
    else
        logic->OnHide(orEmpty(szData), result);
    return 1;
}

// "TRUE" when the named requirement list holds or the configuration has none under the id.
int UIManager::EvaluateReq(const wchar_t* id, wchar_t* result)
{
    ReqrMnts* list = nullptr;
    bool holds = UIConfigMgr::Instance()->GetRequirement(orEmpty(id), &list) != S_OK ||
                 ReqCmdMgr::Instance()->Evaluate(list);
    copyInto(result, kOwnResultChars, holds ? L"TRUE" : L"FALSE");
    return 1;
}

// Whether a logic class is registered under the lower-cased name.
bool UIManager::checkAvailbleLogicClass(const std::wstring& name)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"UIManager::checkAvailbleLogicClass");
    trace.Log(L"logicClassName = '" + name + L"'.");
    return FindLogicClass(keyOf(name.c_str())) != nullptr;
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
    popup->AppendReturnText(orEmpty(resultText));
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

// The view of the current mode (the advanced one while switching).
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
    m_popups[keyOf(screenId.c_str())].push_back(popup);
}

// Removes the id's entries; with a popup, only that popup's, so another of the id stays reachable.
void UIManager::UnregisterPopup(const std::wstring& screenId, IPopupView* popup)
{
    auto it = m_popups.find(keyOf(screenId.c_str()));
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
    auto it = m_popups.find(keyOf(screenId));
    return it != m_popups.end() && !it->second.empty() ? it->second.back() : nullptr;
}

// The status monitor, read under its lock.
StatusMonitor* UIManager::GetSharedStatus()
{
    std::lock_guard<std::mutex> l(statusLock_);
    return m_statusMonitor;
}

// Waits for the prefetch worker.
void UIManager::JoinPrefetch()
{
    if (prefetch_.joinable())
        prefetch_.join();
}

// Starts the worker that tells the PC-scan class to reset its prefetch; an earlier one ends first.
int UIManager::ResetPCScanPrefetch()
{
    JoinPrefetch();
    prefetch_ = std::thread([this] {
        ILogicClass* logic = FindLogicClass(L"pcscansettings");
        if (logic == nullptr)
            return;
        std::vector<wchar_t> result(kOwnResultChars, 0);
        logic->OnEvent(L"pcscansettings", L"ResetPrefetch", L"change", result.data());
        std::vector<wchar_t> page(kPageChars, 0);
        logic->initialize(L"pcscansettings", page.data());
    });
    return 1;
}

// The record held inside the device list.
PrinterInfo UIManager::GetEmbeddedRecord()
{
    return DeviceList::CreateInstance()->GetEmbeddedRecord();
}

// Stores the entry back into the device list.
int UIManager::UpdateDevice(const PrinterInfo& entry)
{
    DeviceList::CreateInstance()->UpdateDevice(entry);
    return 1;
}

// The device list's selected entry converted, or only the validity word cleared.
int UIManager::GetSelectedDevice(DeviceData* out)
{
    if (out == nullptr)
        return 0;
    PrinterInfo entry;
    int found = 0;
    DeviceList::CreateInstance()->GetSelectedPrinter(entry, found);
    if (found != 1) {
        out->uniqueid = 0;
        return found;
    }
    *out = ToDeviceData(entry);
    out->modelname = trimBlanks(out->modelname);
    return 1;
}

// Fetches the selection once more, then answers as slot 17.
int UIManager::GetSelectedDeviceEx(DeviceData* out)
{
    PrinterInfo entry;
    int found = 0;
    DeviceList::CreateInstance()->GetSelectedPrinter(entry, found);
    return GetSelectedDevice(out);
}

// Rebuilds the records from the active, then the inactive entries; they live until the next call.
int UIManager::GetAllDevices(std::list<DeviceData*>& out)
{
    m_devices.clear();
    DeviceList* list = DeviceList::CreateInstance();
    std::vector<PrinterInfo> entries, inactive;
    list->GetActiveDeviceList(entries);
    list->GetInactiveDeviceList(inactive);
    entries.insert(entries.end(), inactive.begin(), inactive.end());
    for (const PrinterInfo& e : entries) {
        auto d = std::make_unique<DeviceData>(ToDeviceData(e));
        d->modelname = trimBlanks(d->modelname);
        m_devices.push_back(std::move(d));
    }
    out.clear();
    for (auto& d : m_devices)
        out.push_back(d.get());
    return 1;
}

// The path of the device's capability, status-monitor or picture document.
std::wstring UIManager::GetDeviceData(DeviceData& device, const std::wstring& kind, bool* renewed,
                                      bool pathOnly)
{
    if (device.ipaddress.empty() && device.portname.empty())
        return std::wstring();
    QVR::DeviceIO::DeviceDataCache cache;
    cache.SetDevice(device);
    bool fresh = false;
    if (renewed != nullptr)
        *renewed = false;
    std::wstring k = keyOf(kind.c_str());
    std::wstring path;
    if (k == L"cap") {
        path = cache.GetDeviceCaps(fresh, !pathOnly);
        if (renewed != nullptr)
            *renewed = fresh;
    } else if (k == L"sm") {
        path = cache.GetStatusMonitorXml(true);
    } else if (k == L"image") {
        std::uint32_t noAnswer = 0;
        path = cache.GetDeviceImage(noAnswer);
    }
    return path;
}

// A message box owned by the screen's popup or the main window.
int UIManager::ShowScreenMessageBox(const wchar_t* text, const wchar_t* szScreenId, unsigned type)
{
    return ShowBox(orEmpty(text), type, ScreenOwner(szScreenId));
}

// A message box owned by the window, or by the active window.
int UIManager::ShowMessageBox(const std::wstring& text, unsigned type, void* owner)
{
    return ShowBox(text, type, owner);
}

// A translated message box with tags for a screen.
int UIManager::ShowScreenMessageBoxLocalisedWithTags(const wchar_t* text, const wchar_t* tagNames,
                                                     const wchar_t* tagValues, const wchar_t* szScreenId,
                                                     unsigned type)
{
    std::wstring shown;
    return BoxText(text, orEmpty(tagNames), orEmpty(tagValues), shown)
               ? ShowBox(shown, type, ScreenOwner(szScreenId))
               : 0;
}

// A translated message box for a screen.
int UIManager::ShowScreenMessageBoxLocalised(const wchar_t* text, const wchar_t* szScreenId, unsigned type)
{
    std::wstring shown;
    return BoxText(text, nullptr, nullptr, shown) ? ShowBox(shown, type, ScreenOwner(szScreenId)) : 0;
}

// A translated message box with tags.
int UIManager::ShowMessageBoxLocalisedWithTags(const wchar_t* text, const wchar_t* tagNames,
                                               const wchar_t* tagValues, unsigned type, void* owner)
{
    std::wstring shown;
    return BoxText(text, orEmpty(tagNames), orEmpty(tagValues), shown) ? ShowBox(shown, type, owner) : 0;
}

// A translated message box.
int UIManager::ShowMessageBoxLocalised(const wchar_t* text, unsigned type, void* owner)
{
    std::wstring shown;
    return BoxText(text, nullptr, nullptr, shown) ? ShowBox(shown, type, owner) : 0;
}

// The translation (with tags when names are given); refused when missing or too long to show.
bool UIManager::BoxText(const wchar_t* text, const wchar_t* tagNames, const wchar_t* tagValues,
                        std::wstring& out)
{
    Localize* localize = Localize::Instance();
    bool translated = tagNames != nullptr ? localize->GetLocalizedStringWithTags(orEmpty(text), tagNames,
                                                                                 orEmpty(tagValues), out)
                                          : localize->GetLocalizedString(orEmpty(text), out, 1);
    return translated && out.size() <= kLongestBoxText;
}

// The open popup's window of the screen, else the main window.
void* UIManager::ScreenOwner(const wchar_t* szScreenId)
{
    if (QWidget* popup = dynamic_cast<QWidget*>(FindPopup(szScreenId)))
        return popup;
    return mainWindow_.load();
}

// Shows the box on the GUI thread with the modal flag set; the reading-order bit is inverted for a
// right-to-left language. The test hook, when set, answers instead.
int UIManager::ShowBox(const std::wstring& text, unsigned type, void* owner)
{
    SetModalDlgShown(1);
    if (Localize::Instance()->IsRightToLeft())
        type ^= QVRMessageBox::kRtlReading;
    MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> l(hookLock_);
        hook = messageBoxHook_;
    }
    int answer = 0;
    if (hook) {
        answer = hook(text, type);
    } else {
        std::wstring caption = UIConfigMgr::Instance()->GetApplicationTitle();
        fs::path skin = UIConfigMgr::Instance()->LoadAppData();
        std::wstring sheet =
            skin.empty() ? std::wstring() : (skin.parent_path() / "QVR_popupwindow.qss").wstring();
        if (!RunOnGuiThread([&] {
                QWidget* parent =
                    owner != nullptr ? static_cast<QWidget*>(owner) : QApplication::activeWindow();
                QVRMessageBox box(parent, caption, text, type, sheet);
                answer = box.DoModal();
            }))
            plat::trace(L"UIManager::ShowMessageBox: no box can be shown: " + text);
    }
    SetModalDlgShown(0);
    return answer;
}

// This computer's first IPv4 address that is not loopback; "0.0.0.0" and 0 when there is none.
int UIManager::GetLocalIPAddress(int unused, wchar_t* address)
{
    (void)unused;
    constexpr std::size_t kAddressChars = 16;
    copyInto(address, kAddressChars, L"0.0.0.0");
    std::wstring found = LocalIPv4Address();
    if (found.empty())
        return 0;
    copyInto(address, kAddressChars, found);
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

// The modal-dialog flag.
int UIManager::IsModalDlgShown()
{
    return modalDlgShown_.load();
}

// Sets or clears the modal-dialog flag.
void UIManager::SetModalDlgShown(int flag)
{
    modalDlgShown_.store(flag);
}

// Runs the loading dialog of kind 101 or 102 on the GUI thread until it is closed; 1. After kind
// 101 the main window hears of it. Other kinds show nothing and answer 0.
int UIManager::ShowLoadingDialog(int kind, const wchar_t* szScreenId)
{
    if (kind != 101 && kind != 102)
        return 0;
    std::wstring id = orEmpty(szScreenId);
    CQVRLoadingDlg::Registry registry{
        [this](const std::wstring& screenId, void* window) {
            return RegisterLoadingDialog(screenId.c_str(), window);
        },
        [this](const std::wstring& screenId) { return UnregisterLoadingDialog(screenId.c_str()); }};
    RunOnGuiThread([&] {
        CQVRLoadingDlg dlg(id, static_cast<QWidget*>(mainWindow_.load()), registry);
        dlg.DoModal();
        if (kind == 101)
            if (auto* main = static_cast<QWidget*>(mainWindow_.load()))
                QCoreApplication::postEvent(main, new QEvent(static_cast<QEvent::Type>(QEvent::User + 10)));
    });
    return 1;
}

// Posts the close to the registered dialog of that id, waiting up to 3000 ms for it to register.
// A dialog that registers later still closes when it registers; the answer is then 0.
int UIManager::CloseLoadingDialog(const wchar_t* szScreenId)
{
    std::wstring key = keyOf(szScreenId);
    const std::uint64_t start = plat::tickMs();
    for (;;) {
        {
            std::lock_guard<std::mutex> l(loadingLock_);
            if (!loadingScreenId_.empty()) {
                if (loadingScreenId_ != key || loadingWindow_ == nullptr)
                    return 0;
                QCoreApplication::postEvent(static_cast<CQVRLoadingDlg*>(loadingWindow_),
                                            new QEvent(CQVRLoadingDlg::kCloseEvent));
                return 1;
            }
            if (plat::tickMs() - start >= kLoadingWaitMs) {
                pendingClose_ = key;
                return 0;
            }
        }
        plat::sleepMs(20);
    }
}

// Keeps the first loading dialog's id and window (a CQVRLoadingDlg); a close that came too early
// for this id is posted now.
int UIManager::RegisterLoadingDialog(const wchar_t* szScreenId, void* window)
{
    std::lock_guard<std::mutex> l(loadingLock_);
    if (!loadingScreenId_.empty())
        return 0;
    loadingScreenId_ = keyOf(szScreenId);
    loadingWindow_ = window;
    if (!pendingClose_.empty() && pendingClose_ == loadingScreenId_ && window != nullptr) {
        pendingClose_.clear();
        QCoreApplication::postEvent(static_cast<CQVRLoadingDlg*>(window),
                                    new QEvent(CQVRLoadingDlg::kCloseEvent));
    }
    return 1;
}

// Forgets the loading dialog of that id; 1 in every case.
int UIManager::UnregisterLoadingDialog(const wchar_t* szScreenId)
{
    std::lock_guard<std::mutex> l(loadingLock_);
    if (keyOf(szScreenId) == loadingScreenId_) {
        loadingScreenId_.clear();
        loadingWindow_ = nullptr;
    }
    return 1;
}

// 1 while a loading dialog is registered.
int UIManager::IsLoadingDialogOpen()
{
    std::lock_guard<std::mutex> l(loadingLock_);
    return loadingScreenId_.empty() ? 0 : 1;
}

// The full model name, with the manufacturer selected first.
long UIManager::GetFullModelName(const std::wstring& modelName, std::wstring& fullName,
                                 const std::wstring& manufacturer)
{
    std::lock_guard<std::mutex> l(oemLock_);
    LoadOem();
    m_oem.setManufacturer(manufacturer);
    return m_oem.GetFullModelName(modelName, fullName);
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

// The SNMP community text.
std::wstring UIManager::GetSnmpCommunityName()
{
    return GetSnmpCommunity();
}

// Loads the OEM description once; the caller holds the OEM lock.
void UIManager::LoadOem()
{
    if (!oemLoaded_) {
        m_oem.Initialize();
        oemLoaded_ = true;
    }
}

// An OEM property of the installation with its macros expanded; the expansion runs without the OEM
// lock, as the model-name macro asks the OEM manager again.
long UIManager::GetOemProperty(const std::wstring& key, std::wstring& value)
{
    long hr = 0;
    {
        std::lock_guard<std::mutex> l(oemLock_);
        LoadOem();
        hr = m_oem.getPropertyValue(enAgentCategoryOEM, key, value);
    }
    value = MacroParams().Expand(value);
    return hr;
}

// Loads the OEM description from the file in place of the installed one; empty goes back to it.
void UIManager::UseOemDescription(const std::wstring& file)
{
    std::lock_guard<std::mutex> l(oemLock_);
    struct FileOem : COEMManager {
        using COEMManager::InitializeFrom;
    };
    oemLoaded_ = !file.empty();
    if (oemLoaded_) {
        FileOem oem;
        oem.InitializeFrom(file);
        m_oem = oem;
    }
}

// Posts the status refresh (WM_USER+4, lParam the flag) to the main window, when there is one.
void UIManager::NotifyMainWindowStatus(bool flag)
{
    if (auto* main = static_cast<QWidget*>(mainWindow_.load()))
        QCoreApplication::postEvent(main, new MainWindowEvent(kStatusEvent, flag ? 1 : 0));
}

// A property of the selected device's manufacturer; the key is prefixed with it unless complete.
long UIManager::GetManufacturerProperty(const std::wstring& key, std::wstring& value, bool keyIsComplete)
{
    std::wstring full = key;
    if (!keyIsComplete) {
        DeviceData d;
        GetSelectedDevice(&d);
        full = d.manufacturer + L"." + key;
    }
    std::lock_guard<std::mutex> l(oemLock_);
    LoadOem();
    return m_oem.getPropertyValue(enAgentCategoryManufacturer, full, value);
}

// Whether the OEM description lists the manufacturer.
long UIManager::IsSupportedManufacturer(const std::wstring& name, std::wstring& listed)
{
    std::lock_guard<std::mutex> l(oemLock_);
    LoadOem();
    return m_oem.IsSupportedManufacturer(name, listed);
}

// The selected device as slot 17 gives it.
int UIManager::GetSelectedDevice(DeviceData& device)
{
    return GetSelectedDevice(&device);
}

// Makes the entry the device list's selected device.
void UIManager::SetSelectedDevice(const DeviceData& entry)
{
    DeviceList::CreateInstance()->AssignSelectedPrinter(ToPrinterInfo(entry));
}

// Forgets the device list's selection.
void UIManager::ClearSelectedDevice()
{
    PrinterInfo none;
    none.uniqueid = 0;
    DeviceList::CreateInstance()->AssignSelectedPrinter(none);
}

// Fills the record for the selected device.
void UIManager::GetCurrentDevice(DeviceData& device)
{
    GetSelectedDevice(&device);
}

// Whether the selected USB device is in power save: the library answers 1.
bool UIManager::IsUSBDeviceInPowerSave()
{
    DeviceData d;
    if (GetSelectedDevice(&d) != 1 || !d.isusb)
        return false;
    return PwrnapLibrary::Instance()->IsUSBInPowerSave(d.modelname, d.portname) == 1;
}

// Whether the selected network device is asleep; a device that does not answer is not asked.
bool UIManager::IsNetworkDeviceInPowerSave()
{
    DeviceData d;
    if (GetSelectedDevice(&d) != 1 || d.isusb || d.status == 5)
        return false;
    return PwrnapLibrary::Instance()->IsNetworkInPowerSave(d.ipaddress);
}

// Wakes the selected USB device when it sleeps; 0 for a device that is not USB.
int UIManager::WakeUpUSBDevice()
{
    DeviceData d;
    if (GetSelectedDevice(&d) != 1 || !d.isusb)
        return 0;
    return PwrnapLibrary::Instance()->WakeUpUSBIfAsleep(d.modelname, d.portname);
}

// The OEM manager's model code, loading its description on first use.
long UIManager::GetModelCode(const std::wstring& modelName, std::wstring& code)
{
    std::lock_guard<std::mutex> l(oemLock_);
    LoadOem();
    return m_oem.GetModelCode(modelName, code);
}

namespace {

// The control id of the class that keeps an authentication type's credentials.
const wchar_t* credentialControlId(const std::wstring& authType)
{
    const std::wstring type = plat::toLowerAscii(authType);
    return type == L"accounting" ? L"userpreferences.accountingcredential"
           : type == L"smtp"     ? L"alertsettings.smtp"
                                 : L"userpreferences.advancedcredential";
}

} // namespace

// The credential text of an authentication type: asked of the class that keeps it (useStored 1),
// else of the authentication dialog.
bool UIManager::GetAuthCredential(const std::wstring& authType, wchar_t* result, int useStored)
{
    if (result == nullptr)
        return false;
    std::vector<wchar_t> answer(kOwnResultChars, 0);
    if (useStored == 1) {
        onExternalEvent(credentialControlId(authType), L"get", L"", answer.data());
    } else {
        std::wstring data = L"<dlgdata><authtype>" + XmlText::Escape(authType) + L"</authtype></dlgdata>";
        showModalDlg(L"AUTHENTICATE_DLG", data.c_str(), answer.data());
    }
    std::wstring text(answer.data(), wcsnlen(answer.data(), answer.size()));
    std::fill(answer.begin(), answer.end(), 0);
    if (text.empty())
        return false;
    // A stored password comes back protected under its control id, as page script sees it too;
    // only the program's own log-in opens it.
    std::wstring password;
    if (useStored == 1 && XmlText::GetTagValue(text, L"password", password) &&
        plat::isProtectedSecret(password)) {
        std::wstring plain = plat::unprotectSecret(password, credentialControlId(authType));
        XmlText::SetTagValue(text, L"password", plain);
        wipe(plain);
    }
    wipe(password);
    copyInto(result, kOwnResultChars, text);
    wipe(text);
    return true;
}

namespace {

// The credential text "<userid>..</userid><password>..</password>" of a log-in, wiping its password.
std::wstring credentialText(LoginInfo& info)
{
    std::wstring text;
    XmlText::SetTagValue(text, L"userid", info.userId);
    XmlText::SetTagValue(text, L"password", info.password);
    wipe(info.password);
    return text;
}

// Hands the credential text to the caller's string and wipes the local copy.
void handOver(std::wstring& text, std::wstring* out)
{
    if (out != nullptr)
        out->swap(text);
    wipe(text);
}

} // namespace

// Device credentials of the device at `key`: the stored ones (silent), or those typed in the
// log-in dialog, which stores them for that device. The dialog is shown on the GUI thread while a
// calling worker waits; when it could not store them, what was typed still serves.
long UIManager::GetDeviceLogin(const std::wstring& key, std::wstring* out, int silent)
{
    CredentialRecord record(this);
    record.Load();
    LoginInfo info{key, {}, {}};
    long r = CredentialRecord::kOk;
    if (silent == 0) {
        int answer = 2;
        bool saved = false;
        LoginDialogHook hook;
        {
            std::lock_guard<std::mutex> l(hookLock_);
            hook = loginDialogHook_;
        }
        SetModalDlgShown(1);
        if (hook) {
            answer = hook(info.userId, info.password) ? 1 : 2;
            saved = answer == 1 && record.SaveDeviceCredentials(CredentialRecord::kDeviceLogin, info) ==
                                       CredentialRecord::kOk;
        } else {
            RunOnGuiThread([&] {
                CDevSettingLoginDlg dlg(static_cast<QWidget*>(mainWindow_.load()), key);
                answer = dlg.DoModal();
                saved = dlg.Saved();
                if (answer == 1 && !saved) {
                    info.userId = dlg.UserId();
                    info.password = dlg.Password();
                }
            });
        }
        SetModalDlgShown(0);
        if (answer != 1 || saved)
            wipe(info.password);
        if (answer != 1)
            return 1;
        if (saved)
            r = record.LoadDeviceCredentials(CredentialRecord::kDeviceLogin, info);
    } else {
        r = record.LoadDeviceCredentials(CredentialRecord::kDeviceLogin, info);
    }
    if (r != CredentialRecord::kOk) {
        wipe(info.password);
        return kNoLoginStored;
    }
    std::wstring text = credentialText(info);
    handOver(text, out);
    return 0;
}

// Slot 3: the scan-to-PC login of the selected device, never saved here.
long UIManager::GetScanLogin(const std::wstring& key, std::wstring* out, int useStored, int dialog)
{
    return GetScanLoginForDevice(key, L"", out, useStored, 0, dialog);
}

// The scan-to-PC login of the device at `address` (the selected device when empty): the stored
// one saved for the device (save), the stored one (useStored), or the Scan ID dialog's.
long UIManager::GetScanLoginForDevice(const std::wstring& unused, const std::wstring& address,
                                      std::wstring* out, int useStored, int save, int dialog)
{
    (void)unused;
    LoginInfo info{address, {}, {}};
    CredentialRecord record(this);
    record.Load();
    long r = kNoLoginStored;
    if (save != 0) {
        if (record.LoadDeviceCredentials(CredentialRecord::kScanAccount, info) == CredentialRecord::kOk) {
            record.SaveDeviceCredentials(CredentialRecord::kScanAccount, info);
            r = 0;
        }
    } else if (useStored != 0) {
        r = record.LoadDeviceCredentials(CredentialRecord::kScanAccount, info) == CredentialRecord::kOk
                ? 0
                : kNoLoginStored;
    } else {
        int answer = 2;
        bool saved = false;
        SetModalDlgShown(1);
        RunOnGuiThread([&] {
            CScanIDDlg dlg(address, dialog != 0, static_cast<QWidget*>(mainWindow_.load()));
            answer = dlg.DoModal();
            saved = dlg.Saved();
            if (answer == 1 && !saved) {
                info.userId = dlg.ScanId();
                info.password = dlg.Pin();
            }
        });
        SetModalDlgShown(0);
        // On OK the dialog has saved the account for the device; what was typed serves otherwise.
        if (answer == 1)
            r = !saved || record.LoadDeviceCredentials(CredentialRecord::kScanAccount, info) ==
                              CredentialRecord::kOk
                    ? 0
                    : kNoLoginStored;
    }
    if (r != 0) {
        wipe(info.password);
        return kNoLoginStored;
    }
    std::wstring text = credentialText(info);
    handOver(text, out);
    return 0;
}

// Stores the device log-in for the selected device, in an empty document when there is none.
void UIManager::StoreDeviceLogin(const std::wstring& userid, const std::wstring& password)
{
    fs::path path = CredentialRecord::DocumentPath();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        fs::create_directories(path.parent_path(), ec);
        std::ofstream(path, std::ios::binary)
            << "<QVRConfig><preferences><deviceauth/><advanced><userid/><password/></advanced>"
               "</preferences></QVRConfig>";
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, ec);
    }
    CredentialRecord record(this);
    record.Load();
    record.SaveDeviceCredentials(CredentialRecord::kDeviceLogin, LoginInfo{{}, userid, password});
}

// Removes the credential document.
void UIManager::ClearDeviceLogin()
{
    std::error_code ec;
    fs::remove(CredentialRecord::DocumentPath(), ec);
}

// The credential store is ready with the UI configuration.
bool UIManager::IsConfigReady()
{
    return UIConfigMgr::Instance() != nullptr;
}

// The selected device's IP address; empty without a selection or for a USB device.
std::wstring UIManager::SelectedDeviceIp()
{
    DeviceData d;
    if (GetSelectedDevice(&d) != 1 || d.isusb)
        return std::wstring();
    return d.ipaddress;
}

// An event of the PC-scan settings plug-in's credential control; its answer and reply.
int UIManager::SendScanEvent(const std::wstring& event, const std::wstring& data, std::wstring& reply)
{
    std::vector<wchar_t> answer(kOwnResultChars, 0);
    int r = onExternalEvent(L"pcscansettings.actcred", event.c_str(), data.c_str(), answer.data());
    reply.assign(answer.data(), wcsnlen(answer.data(), answer.size()));
    std::fill(answer.begin(), answer.end(), 0);
    return r;
}

// The computer's name: the host name up to its first "." and at most 31 characters.
std::wstring UIManager::ComputerName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return std::wstring();
    std::wstring text = plat::fromUtf8(name);
    text = text.substr(0, text.find(L'.'));
    return text.substr(0, 31);
}

// Installs or removes the message-box test hook.
void UIManager::SetMessageBoxTestHook(MessageBoxHook hook)
{
    std::lock_guard<std::mutex> l(hookLock_);
    messageBoxHook_ = std::move(hook);
}

// Installs or removes the login-dialog test hook.
void UIManager::SetLoginDialogTestHook(LoginDialogHook hook)
{
    std::lock_guard<std::mutex> l(hookLock_);
    loginDialogHook_ = std::move(hook);
}

// The SNMP read community: the product code's value under the OEM's SNMP key of the current user.
std::wstring UIManager::GetSnmpCommunity()
{
    std::wstring keyPath, valueName;
    {
        std::lock_guard<std::mutex> l(communityLock_);
        if (communityKey_.empty() || communityValue_.empty()) {
            COEMManager oem;
            oem.Initialize();
            if (communityKey_.empty())
                oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.registry.properties.snmpcommunityname",
                                     communityKey_);
            if (communityValue_.empty())
                oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_code", communityValue_);
            oem.UnInitialize();
        }
        keyPath = communityKey_;
        valueName = communityValue_;
    }
    if (keyPath.empty())
        return std::wstring();
    plat::RegKey key;
    if (key.open(HKEY_CURRENT_USER, keyPath, KEY_READ) != ERROR_SUCCESS)
        return std::wstring();
    DWORD type = REG_NONE;
    std::optional<std::vector<BYTE>> raw = key.getBinary(valueName, &type);
    if (!raw || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::wstring();
    // At most 260 bytes of UTF-16 text with its terminator.
    std::optional<std::wstring> text = key.getString(valueName);
    if (!text || (text->size() + 1) * 2 > 260)
        return std::wstring();
    return *text;
}

// The help path is made once: the prefix is "/appdata/helpfilename" of the "appdata" entry and
// "_", or "wex_" without one.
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
        m_helpFilePath = plat::fromUtf8((ProgramFolder() / "Help").string()) + L"/" + prefix +
                         Localize::Instance()->GetLocale() + L".chm";
    }
    std::map<std::wstring, std::wstring> params{{L"commandline", m_helpFilePath}};
    return GetCmdMgr()->execute(L"ShellExecute", &params) ? 1 : 0;
}
