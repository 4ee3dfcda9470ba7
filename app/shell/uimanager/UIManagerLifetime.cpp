// The UI manager's lifetime: the process-wide instance, its construction with the built-in screens
// and the shared status monitor, and Initialize and UnInitialize with the page folder, the plug-in
// libraries of logic classes and the application's singletons it ends.
#include "UIManager.h"

#include "Config/IConfigMgr.h"
#include "PageFolder.h"
#include "UIConfigMgr.h"
#include "commands/CmdMgr.h"
#include "commands/ReqCmdMgr.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/Singleton.h"
#include "common/SingletonLogger.h"
#include "details/DetailedInfo.h"
#include "details/SummaryInfo.h"
#include "details/WorkerPark.h"
#include "deviceio/PwrnapLibrary.h"
#include "devicelist/DeviceList.h"
#include "devicelist/ErrorScreenLogic.h"
#include "devicelist/JobAccountingLogic.h"
#include "devicelist/LinkToProgramLogic.h"
#include "devicelist/Updrun.h"
#include "localization/Localize.h"
#include "plat/com.h"
#include "plat/folders.h"
#include "plat/library.h"
#include "plat/path.h"
#include "plat/trace.h"
#include "plat/xml.h"
#include "status/StatusMonitor.h"
#include "uimanager/Dispatch.h"
#include "uimanager/ILogicClass.h"
#include "uimanager/LayoutLanguage.h"
#include "uimanager/PageData.h"
#include "uimanager/UIDialogHost.h"
#include "workflows/LogScriptError.h"
#include "workflows/OrderSuppliesLC.h"

namespace fs = std::filesystem;

namespace {

// The UI manager's own lock and pointer: Singleton<UIManager> would need a private constructor.
std::mutex g_instanceLock;
UIManager* g_instance = nullptr;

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
    // Built whole: the device I/O and the device list may ask it from here on.
    IUIManagerServices::Register(this);
}

// Waits for the ends of screens that went, stops the status workers, waits for the prefetch
// worker, frees what is still loaded and leaves COM.
UIManager::~UIManager()
{
    QVR::DetailInfo::WorkerPark::JoinAll();
    IUIManagerServices::Unregister(this);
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

// Prepares the pages, loads the logic classes and publishes the login manager; 0 when the program
// has no pages to show.
int UIManager::Initialize(int mode)
{
    plat::trace(L"UIManager::Initialize: Initializing... check if copying is happening...");
    oem_.Reload();
    m_initializeFailure.clear();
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
    if (data.empty()) {
        m_initializeFailure =
            L"its data folder in " + plat::toWide(plat::userDataDir()) + L" could not be made";
        return false;
    }
    LayoutLanguage language = LayoutLanguage::Current();
    PageFolder folder(plat::toPath(data) / "UIScripts", ProgramFolder());
    std::wstring layout = language.rightToLeft ? L"HTML Layouts_RTL" : L"HTML Layouts";

    std::wstring entry, stored;
    if (IConfigMgr::IGetConfigData(1, L"UI", L"ScriptUpdater", entry) == 0 && !entry.empty()) {
        MsXmlWrapper doc(entry, false);
        if (doc.IsLoaded())
            doc.SelectAttribute(L"//ScriptUpdater/scriptfolder", L"name", stored);
    }
    bool exists = folder.Exists();
    bool record = true;
    if (PageData::KeyOf(stored.c_str()) == PageData::KeyOf(layout.c_str()) && exists) {
        record = false;
    } else if (!(mode == 1 && exists)) {
        plat::trace(L"UIManager::Initialize: copying UIScripts files...");
        if (folder.CopyLayout(layout, stored)) {
            plat::trace(L"UIManager::Initialize: copying UIScripts files... done");
        } else {
            // The old pages, when there are any, still serve; the next start tries again.
            plat::trace(L"UIManager::Initialize: copying UIScripts files... failed");
            if (!folder.Exists()) {
                m_initializeFailure = L"its page folder " + plat::toWide(folder.Path()) +
                                      L" could not be made (" + folder.Failure() + L")";
                return false;
            }
            record = false;
        }
    }
    if (record) {
        std::wstring text = L"<ScriptUpdater><scriptfolder name = \"" + layout + L"\"/></ScriptUpdater>";
        IConfigMgr::ISetConfigData(1, L"UI", L"ScriptUpdater", text);
    }
    if (!folder.WriteLangInfo(language.locale, language.LongStringClass())) {
        // A home that cannot be written shows blank pages: the settings screens write theirs there.
        m_initializeFailure = L"its page folder " + plat::toWide(folder.Path()) + L" cannot be written (" +
                              folder.Failure() + L")";
        return false;
    }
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
        fs::path file = plat::locateLibrary(path, programFolder);
        if (file.empty()) {
            plat::trace(
                L"UIManager::Initialize: plug-in not found in the program folder or refused (outside it): " +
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
    // The reads of screens that went end before the services they use.
    QVR::DetailInfo::WorkerPark::JoinAll();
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
