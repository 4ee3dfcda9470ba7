#include "ordersupply/COrderSupplies_isolatedApp.h"

#include <OEMFramework/COEMManager.h>

#include <QMessageBox>
#include <QUrl>

#include <cstdio>

#include "ViewHost.h"
#include "alertbase/Localize.h"
#include "alertbase/UIConfigMgr.h"
#include "controls/QVRMessageBox.h"
#include "launch/OpenerWatch.h"
#include "launch/ProgramLaunch.h"
#include "ordersupply/CQVRPopupDlg.h"
#include "ordersupply/GetDevImgHandler.h"
#include "ordersupply/QVRDeviceFileMgr.h"
#include "ordersupply/TonerLevels.h"
#include "ordersupply/TraceOrderSupply.h"
#include "ordersupply/UIManager.h"
#include "plat/com.h"
#include "plat/folders.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "platbus/window.h"
#include "startcheck/StartCheck.h"

namespace OrderSupply {

namespace {

// How long the start waits for the single-instance mutex.
constexpr DWORD kMutexWaitMs = 50;
// A box with a warning sign and OK.
constexpr unsigned kWarningOk = 0x30;

} // namespace

// The command line is traced; nothing is read yet.
COrderSupplies_isolatedApp::COrderSupplies_isolatedApp(std::vector<std::wstring> arguments,
                                                       std::filesystem::path programFile)
    : arguments_(std::move(arguments)), programFile_(std::move(programFile))
{
    std::wstring line = plat::fromUtf8(programFile_.string());
    for (const std::wstring& a : arguments_)
        line += L" " + a;
    plat::trace(L"OrderSupplies::InitInstance:CmdLine:" + line);
}

// The mutex goes with the object.
COrderSupplies_isolatedApp::~COrderSupplies_isolatedApp() = default;

// "/" made "_", then "_mutex", all lower-cased.
std::wstring COrderSupplies_isolatedApp::MutexName(const std::filesystem::path& programFile)
{
    std::wstring name = plat::fromUtf8(programFile.string());
    for (wchar_t& c : name)
        if (c == L'/' || c == L'\\')
            c = L'_';
    return plat::toLower(name + L"_mutex");
}

// Only a web address reaches the desktop's opener; anything else is traced and dropped.
bool COrderSupplies_isolatedApp::OpenOrderLink(const QUrl& url)
{
    const std::wstring link = url.toString().toStdWString();
    if (!url.isValid() || !IsWebLink(link) ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        TraceOrderSupply(L"COrderSupplies_isolatedApp::OpenOrderLink - not a web address: " + link);
        return false;
    }
    // The screen goes on at once; a failure the opener reports later is told in a box.
    return OpenerWatch::Open(
        url.toString(QUrl::FullyEncoded).toStdString(), nullptr, [](const std::wstring& text) {
            TraceOrderSupply(L"COrderSupplies_isolatedApp::OpenOrderLink - " + text);
            std::wstring shown = text;
            if (Alert::Localize* localize = UIManager::Instance()->GetLocalizeManager()) {
                std::wstring translated;
                if (localize->GetLocalizedString(text, translated) && !translated.empty())
                    shown = translated;
            }
            if (ViewHost::BrowserMode()) {
                std::printf("messagebox: %s\n", plat::toUtf8(shown).c_str());
                std::fflush(stdout);
                return;
            }
            QVRMessageBox box(nullptr, L"", shown, kWarningOk, {});
            box.DoModalOrTrace(L"OrderSupplies");
        });
}

// The OEM name, product code, name and title, and the supplies window's title.
void COrderSupplies_isolatedApp::ReadOemStrings()
{
    COEMManager oem;
    oem.Initialize();
    const std::pair<const wchar_t*, std::wstring*> keys[] = {
        {L"oem.properties.name", &oemName_},
        {L"oem.properties.product_code", &productCode_},
        {L"oem.properties.product_name", &productName_},
        {L"oem.properties.product_title", &productTitle_},
        {L"oem.properties.ordersupplies_title", &suppliesTitle_},
    };
    for (const auto& [key, value] : keys) {
        value->clear();
        oem.getPropertyValue(enAgentCategoryOEM, key, *value);
    }
    oem.UnInitialize();
}

// The running instance's window, found by its class and translated title, comes forward.
void COrderSupplies_isolatedApp::RaiseRunningInstance()
{
    std::wstring title;
    UIManager::Instance()->GetLocalizeManager()->GetLocalizedString(suppliesTitle_, title);
    if (const plat::bus::FoundWindow running = plat::bus::findWindow(CQVRPopupDlg::kWindowClass, title)) {
        raisedOther_ = plat::bus::bringForward(running);
        return;
    }
    TraceOrderSupply(L"COrderSupplies_isolatedApp::InitInstance() - no window of the running instance");
}

// The start-up in order; a second instance only raises the first.
int COrderSupplies_isolatedApp::InitInstance()
{
    // The user's own named objects live in the private folder, the program's sockets in the runtime
    // folder: without them the program says why and ends.
    if (const std::wstring why = StartCheck::UserFolders(); !why.empty()) {
        CannotStart(why);
        return FALSE;
    }
    ReadOemStrings();
    const std::wstring name = MutexName(programFile_);
    {
        plat::NamedMutex running;
        if (running.open(name) == ERROR_SUCCESS) {
            RaiseRunningInstance();
            return FALSE;
        }
    }
    TraceOrderSupply(L"COrderSupplies_isolatedApp::InitInstance() - Begin");
    // A thread that runs COM in the other model already has it.
    const HRESULT ole = CoInitialize(nullptr);
    if (FAILED(ole) && ole != RPC_E_CHANGED_MODE) {
        plat::trace("OLE Initialization failed");
        return FALSE;
    }
    cmdInfo_.Parse(arguments_);
    cmdInfo_.Publish();
    Alert::UIConfigMgr::Instance()->GetSkinPath();
    mutex_ = std::make_unique<plat::NamedMutex>();
    if (const DWORD made = mutex_->create(name, false); made == ERROR_SUCCESS) {
        const plat::MutexWait w = mutex_->wait(kMutexWaitMs);
        held_ = w == plat::MutexWait::acquired || w == plat::MutexWait::abandoned;
    } else {
        CannotStart(StartCheck::LockFailure(made));
    }
    if (held_)
        ShowOrder();
    TraceOrderSupply(L"COrderSupplies_isolatedApp::InitInstance() - End");
    if (SUCCEEDED(ole))
        CoUninitialize();
    return FALSE;
}

// Tells the user why the program cannot start: on its error output, and in a message box (answered
// on its own output under the browser-test setting, where no one can press it).
void COrderSupplies_isolatedApp::CannotStart(const std::wstring& why)
{
    StartCheck::Teller tell = tellCannotStart_;
    if (!tell && ViewHost::BrowserMode())
        tell = [](const std::wstring& text) {
            std::printf("messagebox: %s\n", plat::toUtf8(text).c_str());
            std::fflush(stdout);
        };
    startFailure_ = StartCheck::CannotStart(L"Calder.OrderSupplies", why, tell);
}

// The UI manager's start, then the screen until it closes.
int COrderSupplies_isolatedApp::ShowOrder()
{
    TraceOrderSupply(L"COrderSupplies_isolatedApp::ShowOrder() - Begin");
    UIManager::Instance()->Initialize();
    // A USB device's picture fetched in the background reaches the screen as message 1026.
    GetDevImgHandler::SetProgramCompletion([](const std::wstring& path) { CQVRPopupDlg::PostPicture(path); });
    // The devices' pictures are served by full path; their folder must exist when the bridge starts.
    const std::filesystem::path pictures = QVRDeviceFileMgr::Folder(L"IMG_DB");
    std::error_code ec;
    std::filesystem::create_directories(pictures, ec);
    if (ViewHost::Instance()->Server() == nullptr &&
        !ViewHost::Instance()->Start(UIManager::PageFolderPath(), {pictures}))
        TraceOrderSupply(L"COrderSupplies_isolatedApp::ShowOrder() - the screens' bridge did not start");
    {
        CQVRPopupDlg popup(L"OrderSupplies");
        showed_ = true;
        popup.RunModal();
    }
    TraceOrderSupply(L"COrderSupplies_isolatedApp::ShowOrder() - End");
    return 1;
}

// The singletons go, then the mutex with every hold of this thread.
int COrderSupplies_isolatedApp::ExitInstance()
{
    // The picture fetches end first: their workers use the device classes and post to the screen.
    GetDevImgHandler::StopFetches();
    Alert::UIConfigMgr::DestroyInstance();
    UIManager::DestroyInstance();
    if (mutex_) {
        if (held_)
            mutex_->release();
        held_ = false;
        mutex_->close();
        mutex_.reset();
    }
    return startFailure_.empty() ? 0 : 1;
}

} // namespace OrderSupply
