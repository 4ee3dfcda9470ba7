#include "settings/DeviceSettingsMgr.h"

#include <chrono>
#include <cstdint>
#include <cwchar>
#include <vector>

#include "PageText.h"
#include "SaveFlow.h"
#include "UIManager.h"
#include "common/DeviceData.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "common/MsXmlWrapper.h"
#include "common/Singleton.h"
#include "common/XmlText.h"
#include "deviceio/HTTPClient.h"
#include "deviceio/QVRUSBDevInfo.h"
#include "localization/ILocalize.h"
#include "localization/LocalizeText.h"
#include "plat/clock.h"
#include "plat/cnumbers.h"
#include "plat/text.h"
#include "settings/CopySettings.h"
#include "settings/EcoSettings.h"
#include "settings/EmulationSettings.h"
#include "settings/FaxSettings.h"
#include "settings/GraphicSettings.h"
#include "settings/LayoutSettings.h"
#include "settings/MachineSettings.h"
#include "settings/NetworkSettings.h"
#include "settings/PaperSettings.h"
#include "settings/PrintInfo.h"
#include "settings/ScanSettings.h"
#include "settings/SoundSettings.h"
#include "settings/invoiceSettings.h"
#include "uimanager/LoadingVisits.h"

extern std::atomic<ILogger*> g_pLogger;

namespace QVR::DevSett {

namespace {

// The UI manager a manager without one of its own uses.
IUIManager* uiOf(IUIManager* held)
{
    return held != nullptr ? held : UIManager::Instance();
}

// The selected device's record; uniqueid 0 when there is none.
DeviceData selectedDevice(IUIManager* ui)
{
    DeviceData d;
    d.uniqueid = 0;
    if (ui->GetSelectedDevice(&d) != 1)
        d.uniqueid = 0;
    return d;
}

} // namespace

// The process-wide manager, created on first call under its own lock.
DeviceSettingsMgr* DeviceSettingsMgr::Instance()
{
    return Singleton<DeviceSettingsMgr>::Instance();
}

// Deletes the manager under the same lock.
void DeviceSettingsMgr::DestroyInstance()
{
    Singleton<DeviceSettingsMgr>::DestroyInstance();
}

// Builds the pages in table order.
DeviceSettingsMgr::DeviceSettingsMgr()
    : emulation_(std::make_unique<EmulationSettings>()), copy_(std::make_unique<CopySettings>()),
      addressBook_(CreateAddressBookPage()), eco_(std::make_unique<EcoSettings>()),
      graphic_(std::make_unique<GraphicSettings>()), invoice_(std::make_unique<invoiceSettings>()),
      layout_(std::make_unique<LayoutSettings>()), machine_(std::make_unique<MachineSettings>()),
      paper_(std::make_unique<PaperSettings>()), scan_(std::make_unique<ScanSettings>()),
      sound_(std::make_unique<SoundSettings>()), fax_(std::make_unique<FaxSettings>()),
      printInfo_(std::make_unique<PrintInfo>()), network_(std::make_unique<NetworkSettings>()),
      visits_(std::make_unique<LoadingVisits>(L"DEVICESETTING_INFO_PROGRESS"))
{
    pages_ = {emulation_.get(), copy_.get(), addressBook_.get(), eco_.get()};
    pages_.insert(pages_.end(), {graphic_.get(), invoice_.get(), layout_.get(), machine_.get(), paper_.get(),
                                 scan_.get(), sound_.get(), fax_.get(), printInfo_.get(), network_.get()});
}

// Stops a loading worker that still runs and waits for it, so it never outlives the manager.
DeviceSettingsMgr::~DeviceSettingsMgr()
{
    visits_->Join();
}

// The settings screen's frame page.
int DeviceSettingsMgr::initialize(const wchar_t* szScreenId, wchar_t* page)
{
    (void)szScreenId;
    PageText::Put(page, PageText::UIScriptsPath(L"DeviceSettings.htm"));
    return 1;
}

// Keeps the UI manager, registers with it and sets up every page in table order.
int DeviceSettingsMgr::initLogicClass(IUIManager* manager)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"DeviceSettingsMgr::initLogicClass");
    uiManager_ = manager;
    if (manager != nullptr)
        manager->RegisterLogicClass(L"DeviceSettingsMgr", this);
    emulation_->SetManager(this);
    copy_->SetManager(this);
    addressBook_->SetManager(this);
    eco_->SetManager(this);
    graphic_->SetManager(this);
    invoice_->SetManager(this);
    layout_->SetManager(this);
    machine_->SetManager(this);
    paper_->SetManager(this);
    scan_->SetManager(this);
    sound_->SetManager(this);
    fax_->SetManager(this);
    printInfo_->SetManager(this);
    network_->SetManager(this);
    for (ILogicClass* page : pages_)
        page->initLogicClass(manager);
    return 1;
}

// Stops and joins a loading worker first, since it uses the pages and the UI manager; then takes
// the pages down, empties the registry and unregisters from the UI manager.
int DeviceSettingsMgr::unInitLogicClass()
{
    IUIManager* ui = uiManager_.load();
    if (ui == nullptr)
        return 1;
    visits_->Join();
    for (ILogicClass* page : pages_)
        page->unInitLogicClass();
    {
        std::lock_guard<std::recursive_mutex> l(pageLock_);
        registry_.clear();
    }
    ui->UnRegisterLogicClass(L"DeviceSettingsMgr");
    uiManager_ = nullptr;
    return 1;
}

// The screen has been shown.
int DeviceSettingsMgr::OnShow(const wchar_t* data, wchar_t* result)
{
    (void)data;
    PageText::Put(result, L"Show Done");
    return 1;
}

// Nothing to do when the screen hides.
int DeviceSettingsMgr::OnHide(const wchar_t* data, wchar_t* result)
{
    (void)data;
    (void)result;
    return 1;
}

// Keeps a page under its name.
int DeviceSettingsMgr::RegisterPage(const std::wstring& name, ILogicClass* page)
{
    std::lock_guard<std::recursive_mutex> l(pageLock_);
    registry_[name] = page;
    return 1;
}

// The page registered under the name, or null.
ILogicClass* DeviceSettingsMgr::FindPage(const std::wstring& name)
{
    std::lock_guard<std::recursive_mutex> l(pageLock_);
    auto it = registry_.find(name);
    return it == registry_.end() ? nullptr : it->second;
}

// The USB device object.
QVR::DeviceIO::QVRDevice& DeviceSettingsMgr::GetDevice()
{
    return device_;
}

// The USB device object set up for the record's device, so a save never goes to another one.
QVR::DeviceIO::QVRDevice& DeviceSettingsMgr::GetDevice(const DeviceData& device)
{
    device_.Initialize(QVR::DeviceIO::QVRUSBDevInfo(device.vendorid, device.productid, device.modelname));
    return device_;
}

// The translated document of the last successful read.
std::wstring DeviceSettingsMgr::GetDeviceDocument() const
{
    std::lock_guard<std::mutex> l(documentLock_);
    return document_;
}

// Cuts the text after its first "</root>"; a text without one becomes empty.
bool DeviceSettingsMgr::MakeToWellFormXml(std::wstring& text)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"DeviceSettingsMgr::MakeToWellFormXml");
    if (text.empty())
        return false;
    std::size_t at = text.find(L"</root>");
    std::wstring kept = at != std::wstring::npos && at > 0 ? text.substr(0, at) + L"</root>" : std::wstring();
    text = std::move(kept);
    return true;
}

// Reads the selected device's document over USB or HTTP and takes its XMLVersion. A device that
// gives no document (a failed read, a failed GET, a text without "</root>") answers false.
bool DeviceSettingsMgr::FetchDeviceDocument(std::wstring& text)
{
    text.clear();
    xmlVersion_ = 0.0f;
    DeviceData device = selectedDevice(uiOf(uiManager_.load()));
    if (device.uniqueid < 1 || device.status == 5)
        return false;
    if (device.isusb != 0) {
        GetDevice(device);
        int busy = 0;
        bool read = device.isqvrsupported != 0 ? device_.GetQVRXML(text, busy)
                                               : device_.GetDeviceSettings(text, busy);
        busy_ = busy;
        if (!read) {
            text.clear();
            return false;
        }
        MakeToWellFormXml(text);
    } else {
        if (device.isqvrsupported == 0 || device.ipaddress.empty())
            return false;
        QVR::DeviceIO::HTTPClient client;
        if (client.Initialize(device.ipaddress) && client.Connect()) {
            std::vector<std::uint8_t> bytes;
            if (client.Get(L"/QVR/QVR.XML", bytes) > 0) {
                std::size_t n = 0;
                while (n < bytes.size() && bytes[n] != 0)
                    ++n;
                text = plat::fromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), n));
            }
        }
        client.Disconnect();
    }
    if (text.empty())
        return false;
    if (std::shared_ptr<xmlDoc> doc = ParsedDocument(text)) {
        if (xmlNode* version = plat::xml::selectSingle(doc.get(), "//XMLVersion")) {
            plat::CNumbers c; // the device writes it in C conventions
            xmlVersion_ = std::wcstof(plat::fromUtf8(plat::xml::textOf(version)).c_str(), nullptr);
        }
        addressBook_->SetXmlVersion(xmlVersion_);
    }
    return true;
}

// Parses a device document once for every page that loads it.
std::shared_ptr<xmlDoc> DeviceSettingsMgr::ParsedDocument(const std::wstring& text)
{
    std::lock_guard<std::mutex> l(parseLock_);
    if (parsedText_ != text || !parsed_) {
        plat::xml::ParseResult doc = PageText::Parse(text);
        parsed_ = doc ? std::shared_ptr<xmlDoc>(doc.doc.release(), xmlFreeDoc) : nullptr;
        parsedText_ = text;
    }
    return parsed_;
}

// Parses a device document once for every rule load that reads it.
std::shared_ptr<const MsXmlWrapper> DeviceSettingsMgr::WrappedDocument(const std::wstring& text)
{
    std::lock_guard<std::mutex> l(parseLock_);
    if (wrappedText_ != text || !wrapped_) {
        wrapped_ = std::make_shared<const MsXmlWrapper>(text, false);
        wrappedText_ = text;
    }
    return wrapped_;
}

// Reads, translates and keeps the document and rebuilds the rules.
bool DeviceSettingsMgr::GetDeviceSettings()
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"DeviceSettingsMgr::GetDeviceSettings");
    return ReadAndKeep(0);
}

// The read of GetDeviceSettings; a worker whose visit was stopped keeps nothing it read.
bool DeviceSettingsMgr::ReadAndKeep(unsigned visit)
{
    std::wstring fresh;
    if (!FetchDeviceDocument(fresh))
        return false;
    IUIManager* ui = uiOf(uiManager_.load());
    std::wstring translated = fresh;
    if (ILocalize* localize = ui->GetLocalize())
        translated = localize->LocalizeDeviceXml(fresh, {L"STRING", L"UNIT", L"BUTTONLABEL"});
    std::lock_guard<std::recursive_mutex> l(pageLock_);
    if (visit != 0 && !visits_->Wanted(visit))
        return false;
    engine_.ClearVariables();
    engine_.Clear();
    {
        std::lock_guard<std::mutex> d(documentLock_);
        document_ = translated;
    }
    engine_.LoadDependencies(*WrappedDocument(translated), L"root/QVRInfo");
    return true;
}

// "PAGE_LOAD" with the document to every page in registry order.
int DeviceSettingsMgr::LoadAllPages(const wchar_t* controlId, wchar_t* answer, const ILogicClass* except)
{
    std::lock_guard<std::recursive_mutex> l(pageLock_);
    const std::wstring document = GetDeviceDocument();
    int all = 1;
    for (auto& [name, page] : registry_)
        if (page != except)
            all = page->OnEvent(controlId, L"PAGE_LOAD", document.c_str(), answer) != 0 && all ? 1 : 0;
    return all;
}

// The loading worker. The page's call waits in the loading dialog, so the visit's load that ends
// closes it; a stopped visit's worker only finishes its read and keeps nothing.
void DeviceSettingsMgr::LoadPageThread(unsigned visit)
{
    if (visits_->Wanted(visit)) {
        if (!ReadAndKeep(visit)) {
            if (visits_->Wanted(visit))
                loadFailed_ = true;
        } else if (visits_->Wanted(visit)) {
            std::vector<wchar_t> scratch(kAnswerChars, 0);
            LoadAllPages(L"DeviceSettingsMgr", scratch.data());
        }
    }
    visits_->Ended(visit, uiOf(uiManager_.load()));
}

// Shows why the document could not be read and answers the no-information screen.
void DeviceSettingsMgr::ReportLoadFailure(wchar_t* answer, bool navigate)
{
    loadFailed_ = false;
    SaveFlow::ReportReadFailure(uiOf(uiManager_.load()), busy_, L"Device Settings", answer, navigate);
}

// Posts a save document to the selected network device.
bool DeviceSettingsMgr::SetNetworkDeviceSettings(const std::wstring& document, std::wstring& answer)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"DeviceSettingsMgr::SetNetworkDeviceSettings");
    DeviceData device = selectedDevice(uiOf(uiManager_.load()));
    if (device.uniqueid < 1 || device.status == 5 || device.isusb == 1)
        return false;
    QVR::DeviceIO::HTTPClient client;
    int posted = 0;
    if (client.Initialize(device.ipaddress) && client.Connect()) {
        std::wstring reply;
        posted = client.PostConfigDocument(L"/QVR/StoreQVR.cgi", document, reply, answer, 0, false);
    }
    client.Disconnect();
    return posted == 1;
}

// Saves a page and tells the outcome; re-reads and reloads the pages after a save that went out.
int DeviceSettingsMgr::SaveFlow(ILogicClass* page, const wchar_t* controlId, const std::wstring& event,
                                const wchar_t* data, wchar_t* answer)
{
    std::lock_guard<std::recursive_mutex> l(pageLock_);
    IUIManager* ui = uiOf(uiManager_.load());
    int r = page->OnEvent(controlId, event.c_str(), data, answer);
    const SaveFlow::Reply reply = SaveFlow::Read(answer);
    if (reply.Failed()) {
        SaveFlow::ShowOutcome(ui, event, r, reply);
    } else if (!GetDeviceSettings()) {
        // The save reached the device: say so before the document that could not be read again.
        SaveFlow::ShowOutcome(ui, event, r, reply);
        ReportLoadFailure(answer, true);
        return 0;
    } else if (reply.Reload()) {
        const int loaded = page->OnEvent(controlId, L"PAGE_LOAD", GetDeviceDocument().c_str(), answer);
        r = r != 0 && loaded != 0 ? 1 : 0;
        const std::wstring path = PageText::Get(answer);
        LoadAllPages(controlId, answer, page);
        SaveFlow::ShowOutcome(ui, event, r, reply);
        ui->NaviageToUrl(path.c_str());
    }
    SaveFlow::PutAnswer(answer, r, reply);
    return r;
}

// Routes one event of the settings screen.
int DeviceSettingsMgr::OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                               wchar_t* result)
{
    std::wstring pageName, event;
    SaveFlow::SplitEvent(szEvent, pageName, event);
    const wchar_t* data = szData != nullptr ? szData : L"";
    IUIManager* ui = uiOf(uiManager_.load());

    if (event == L"SHOW_CALENDER") {
        std::wstring dialog = L"<dlgdata>" + XmlText::MakeTag(L"date", data) + L"</dlgdata>";
        std::vector<wchar_t> chosen(1024, 0);
        if (ui->showModalDlg(L"WEX_CALENDER", dialog.c_str(), chosen.data()) == 1)
            PageText::Put(result, std::wstring(chosen.data()).substr(0, 50));
        return 1;
    }
    if (event == L"PAGE_LOAD") {
        std::lock_guard<std::recursive_mutex> l(pageLock_);
        if (!GetDeviceSettings()) {
            ReportLoadFailure(result, true);
            return 0;
        }
        return LoadAllPages(szControlId, result);
    }
    if (event == L"ON_DEV_SETTING_STOP") {
        // A read still running is not waited for: this thread would wait on the device.
        visits_->Stop();
        return 1;
    }
    if (event == L"ON_DEV_SETTING_INITIALIZE") {
        loadFailed_ = false;
        visits_->Start(ui, [this](unsigned visit) { LoadPageThread(visit); });
        return 1;
    }
    if (event == L"ON_DEV_SETTING_STATUS") {
        if (!visits_->Done()) {
            PageText::Put(result, L"");
            return 1;
        }
        if (loadFailed_)
            ReportLoadFailure(result, false);
        else
            PageText::Put(result, PageText::UIScriptsPath(L"MachineSettings.xml"));
        // Only the dialog of this visit: a close with none open would wait and then end the next one.
        visits_->CloseDialog(ui);
        return 1;
    }
    ILogicClass* page = FindPage(pageName);
    if (page == nullptr)
        return 0;
    if (event == L"PAGE_SAVE" || event == L"PAGE_DEFAULT")
        return SaveFlow(page, szControlId, event, data, result);
    std::lock_guard<std::recursive_mutex> l(pageLock_);
    if (event == L"PAGE_RELOAD") {
        if (!GetDeviceSettings()) {
            ReportLoadFailure(result, true);
            return 0;
        }
        return page->OnEvent(szControlId, L"PAGE_LOAD", GetDeviceDocument().c_str(), result);
    }
    return page->OnEvent(szControlId, plat::toUpperAscii(event).c_str(), data, result);
}

} // namespace QVR::DevSett
