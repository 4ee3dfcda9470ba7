#include "settings/SolutionSettingsMgr.h"

#include "PageText.h"
#include "SaveFlow.h"
#include "uimanager/LoadingVisits.h"
#include "UIManager.h"
#include "common/DeviceData.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "common/Singleton.h"
#include "common/XmlText.h"
#include "deviceio/QVRUSBDevInfo.h"
#include "localization/ILocalize.h"
#include "localization/LocalizeText.h"
#include "plat/clock.h"
#include "plat/text.h"
#include "settings/DeviceSettingsMgr.h"
#include "settings/SolutionSetting.h"

#include <vector>

extern std::atomic<ILogger*> g_pLogger;

namespace QVR::SolSett {

namespace {

constexpr const wchar_t* kLoadingDialog = L"SOLUTIONSETTING_INFO_PROGRESS";
constexpr const wchar_t* kManagerName = L"SolutionSettingsMgr";

} // namespace

// The process-wide manager, created on first call under its own lock.
SolutionSettingsMgr* SolutionSettingsMgr::Instance()
{
    return Singleton<SolutionSettingsMgr>::Instance();
}

// Deletes the process-wide manager under the same lock.
void SolutionSettingsMgr::DestroyInstance()
{
    Singleton<SolutionSettingsMgr>::DestroyInstance();
}

SolutionSettingsMgr::SolutionSettingsMgr() : visits_(std::make_unique<LoadingVisits>(kLoadingDialog)) {}

// Stops a worker that still runs and waits for it, so it never outlives the manager.
SolutionSettingsMgr::~SolutionSettingsMgr()
{
    visits_->Join();
}

// The UI manager held, else the process-wide one.
IUIManager* SolutionSettingsMgr::ui() const
{
    return uiManager_ != nullptr ? uiManager_ : UIManager::Instance();
}

// The screen's page.
int SolutionSettingsMgr::initialize(const wchar_t*, wchar_t* page)
{
    PageText::Put(page, PageText::UIScriptsPath(L"SolnSettings.htm"));
    return 1;
}

// Keeps the UI manager and registers with it.
int SolutionSettingsMgr::initLogicClass(IUIManager* manager)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"SolutionSettingsMgr::initLogicClass");
    uiManager_ = manager;
    if (manager != nullptr)
        manager->RegisterLogicClass(kManagerName, this);
    return 1;
}

// Takes the pages down and unregisters.
int SolutionSettingsMgr::unInitLogicClass()
{
    if (uiManager_ == nullptr)
        return 1;
    visits_->Join();
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        for (auto& [name, page] : pages_)
            page->unInitLogicClass();
        pages_.clear();
    }
    uiManager_->UnRegisterLogicClass(kManagerName);
    uiManager_ = nullptr;
    return 1;
}

// The screen has been shown.
int SolutionSettingsMgr::OnShow(const wchar_t*, wchar_t* result)
{
    PageText::Put(result, L"Show Done");
    return 1;
}

// Nothing to do when the screen hides.
int SolutionSettingsMgr::OnHide(const wchar_t*, wchar_t*)
{
    return 1;
}

// Keeps the page under its name; one held before under that name is destroyed.
int SolutionSettingsMgr::RegisterPage(const std::wstring& name, SolutionSetting* page)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    auto& held = pages_[name];
    if (held.get() != page)
        held.reset(page);
    return 1;
}

// The page held under the name, or null.
SolutionSetting* SolutionSettingsMgr::findPage(const std::wstring& name)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    auto it = pages_.find(name);
    return it == pages_.end() ? nullptr : it->second.get();
}

// The translated document of the last read.
std::wstring SolutionSettingsMgr::GetSolutionDocument() const
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    return document_;
}

// The names of the pages held, in table order.
std::vector<std::wstring> SolutionSettingsMgr::PageNames() const
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    std::vector<std::wstring> names;
    for (const auto& [name, page] : pages_)
        names.push_back(name);
    return names;
}

// The document of a USB device that answers; network devices have no solution settings here.
int SolutionSettingsMgr::FetchSolutionDocument(std::wstring& text)
{
    DeviceData device;
    device.uniqueid = 0;
    if (ui()->GetSelectedDeviceEx(&device) != 1 || device.status == 5 || device.isusb == 0)
        return 0;
    device_.Initialize(QVR::DeviceIO::QVRUSBDevInfo(device.vendorid, device.productid, device.modelname));
    std::wstring read;
    int busy = 0;
    const bool ok = device_.GetSolutionQVRXML(read, busy);
    if (busy != 0)
        busy_ = busy;
    if (!ok)
        return 0;
    QVR::DevSett::DeviceSettingsMgr::MakeToWellFormXml(read);
    // A text without its "</root>" is no document: it is reported like a failed read.
    if (read.empty())
        return 0;
    text = read;
    return 1;
}

// Reads the document and rebuilds the pages and the rules; 1 or 0.
int SolutionSettingsMgr::GetSolutionSettings()
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"SolutionSettingsMgr::GetSolutionSettings");
    return readAndKeep(0);
}

// Reads and translates the document, then replaces the rules, the document and the pages.
int SolutionSettingsMgr::readAndKeep(unsigned visit)
{
    std::wstring fresh;
    if (!FetchSolutionDocument(fresh))
        return 0;
    std::wstring translated = fresh;
    if (ILocalize* localize = ui()->GetLocalize())
        translated = localize->LocalizeDeviceXml(fresh, {L"STRING", L"UNIT", L"BUTTONLABEL"});
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (visit != 0 && !visits_->Wanted(visit))
        return 0;
    engine_.ClearVariables();
    engine_.Clear();
    document_ = translated;
    firstPage_.clear();
    CreatePages(document_);
    engine_.LoadDependencies(document_, L"root/SolutionSettings");
    return 1;
}

// A page per group element with children; the pages of an earlier document are dropped, so none
// of them can be saved any more.
void SolutionSettingsMgr::CreatePages(const std::wstring& document)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (auto& [name, page] : pages_)
        page->unInitLogicClass();
    pages_.clear();
    plat::xml::ParseResult doc = PageText::Parse(document);
    if (!doc)
        return;
    xmlNode* settings = plat::xml::selectSingle(doc.doc.get(), "//root/SolutionSettings");
    if (settings == nullptr)
        return;
    for (xmlNode* group : plat::xml::childElements(settings)) {
        if (group->children == nullptr)
            continue;
        const std::wstring name = plat::fromUtf8(plat::xml::nameOf(group));
        auto* page = new SolutionSetting(name, plat::fromUtf8(PageText::AttributeOf(group, "STRING")));
        page->SetManager(this);
        page->initLogicClass(uiManager_);
        if (firstPage_.empty())
            firstPage_ = name;
    }
}

// "PAGE_LOAD" to every page in table order.
int SolutionSettingsMgr::loadAllPages(const wchar_t* controlId, wchar_t* answer,
                                      const SolutionSetting* except)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    int all = 1;
    for (auto& [name, page] : pages_)
        if (page.get() != except)
            all = page->OnEvent(controlId, L"PAGE_LOAD", document_.c_str(), answer) != 0 && all ? 1 : 0;
    return all;
}

// A visit's first read, behind the loading dialog, which it closes when it ends.
void SolutionSettingsMgr::LoadPageThread(unsigned visit)
{
    if (visits_->Wanted(visit)) {
        if (!readAndKeep(visit)) {
            if (visits_->Wanted(visit))
                failed_ = true;
        } else if (visits_->Wanted(visit)) {
            std::vector<wchar_t> scratch(QVR::DevSett::DeviceSettingsMgr::kAnswerChars, 0);
            loadAllPages(kManagerName, scratch.data());
        }
    }
    visits_->Ended(visit, ui());
}

// Shows why the document could not be read and answers the no-information screen.
void SolutionSettingsMgr::reportReadFailure(wchar_t* answer, bool navigate)
{
    failed_ = false;
    SaveFlow::ReportReadFailure(ui(), busy_, L"Solution Settings", answer, navigate);
}

// Saves a page and tells the outcome; after a save that went out, reads the document again,
// reloads every page and shows the saved one.
int SolutionSettingsMgr::saveFlow(const std::wstring& pageName, const wchar_t* controlId,
                                  const std::wstring& event, const wchar_t* data, wchar_t* answer)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    IUIManager* u = ui();
    SolutionSetting* page = findPage(pageName);
    int ok = page->OnEvent(controlId, event.c_str(), data, answer);
    const SaveFlow::Reply reply = SaveFlow::Read(answer);
    if (reply.Failed()) {
        SaveFlow::ShowOutcome(u, event, ok, reply);
    } else if (!GetSolutionSettings()) {
        // The save reached the device: say so before the document that could not be read again.
        SaveFlow::ShowOutcome(u, event, ok, reply);
        reportReadFailure(answer, true);
        return 0;
    } else if (reply.Reload()) {
        SolutionSetting* saved = findPage(pageName);
        std::wstring path;
        if (saved != nullptr) {
            ok = ok != 0 && saved->OnEvent(controlId, L"PAGE_LOAD", document_.c_str(), answer) != 0 ? 1 : 0;
            path = PageText::Get(answer);
        }
        loadAllPages(controlId, answer, saved);
        SaveFlow::ShowOutcome(u, event, ok, reply);
        if (!path.empty())
            u->NaviageToUrl(path.c_str());
    }
    SaveFlow::PutAnswer(answer, ok, reply);
    return ok;
}

// Routes one event of the solution-settings screen.
int SolutionSettingsMgr::OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                                 wchar_t* result)
{
    std::wstring pageName, event;
    SaveFlow::SplitEvent(szEvent, pageName, event);
    const wchar_t* data = szData != nullptr ? szData : L"";
    IUIManager* u = ui();

    if (event == L"PAGE_LOAD") {
        std::lock_guard<std::recursive_mutex> l(lock_);
        if (!GetSolutionSettings()) {
            reportReadFailure(result, true);
            return 0;
        }
        return loadAllPages(szControlId, result);
    }
    if (event == L"ON_SOLN_SETTING_STOP") {
        // A read still running is not waited for: this thread would wait on the device.
        visits_->Stop();
        return 1;
    }
    if (event == L"ON_SOLN_SETTING_INITIALIZE") {
        failed_ = false;
        visits_->Start(u, [this](unsigned visit) { LoadPageThread(visit); });
        return 1;
    }
    if (event == L"ON_SOLN_SETTING_STATUS") {
        if (!visits_->Done()) {
            PageText::Put(result, L"");
            return 1;
        }
        if (failed_) {
            reportReadFailure(result, false);
        } else {
            SolutionSetting* first = findPage(firstPage_);
            PageText::Put(result, first != nullptr ? first->GetPagePath() : L"");
        }
        visits_->CloseDialog(u);
        return 1;
    }
    if (findPage(pageName) == nullptr)
        return 0;
    if (event == L"PAGE_SAVE" || event == L"PAGE_DEFAULT")
        return saveFlow(pageName, szControlId, event, data, result);
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (event == L"PAGE_RELOAD") {
        if (!GetSolutionSettings()) {
            reportReadFailure(result, true);
            return 0;
        }
        SolutionSetting* page = findPage(pageName);
        return page != nullptr ? page->OnEvent(szControlId, L"PAGE_LOAD", document_.c_str(), result) : 0;
    }
    SolutionSetting* page = findPage(pageName);
    return page != nullptr ? page->OnEvent(szControlId, plat::toUpperAscii(event).c_str(), data, result) : 0;
}

} // namespace QVR::SolSett
