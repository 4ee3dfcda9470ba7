#include "alertcore/AlertListLogicClass.h"

#include <OEMFramework/COEMManager.h>
#include <QMessageBox>
#include <QString>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <set>

#include "Guidepost/IGuidepost2_CALDER.h"
#include "alertbase/IUIManager.h"
#include "alertbase/Localize.h"
#include "alertbase/UIConfigMgr.h"
#include "alertcore/EventExecutive.h"
#include "alertcore/GuiQueue.h"
#include "alertcore/NWAlDeviceIO2.h"
#include "alertcore/PageProgram.h"
#include "alertcore/SMXMLHelper.h"
#include "alertcore/SortedAlertList.h"
#include "alertcore/UIManager.h"
#include "alertcore/USBAlDeviceIO.h"
#include "common/FileUtil.h"
#include "launch/OpenerWatch.h"
#include "launch/ProgramLaunch.h"
#include "plat/keepaside.h"
#include "plat/path.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"

namespace fs = std::filesystem;

namespace Alert {

namespace {

std::mutex g_instanceLock;
std::atomic<AlertListLogicClass*> g_instance{nullptr};
StateControl::Hooks g_hooks;

constexpr std::size_t kResultChars = 1024;
constexpr unsigned kCloseMessage = 0x40B; // WM_USER + 11

// Copies the text into the caller's 1024-character buffer, cut to fit.
void answer(wchar_t* result, const std::wstring& text)
{
    if (result == nullptr)
        return;
    const std::size_t n = std::min(text.size(), kResultChars - 1);
    std::wmemcpy(result, text.data(), n);
    result[n] = 0;
}

// An attribute as wide text.
std::wstring attr(const xmlNode* n, const char* name)
{
    return plat::fromUtf8(plat::xml::attributeOr(n, name));
}

// The whole file; empty when it cannot be read.
std::string readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text of a device that did not answer, in the user's language.
std::wstring notAnsweringText()
{
    std::wstring text = L"Not answering";
    std::wstring translated;
    if (Localize* l = Localize::Instance(); l != nullptr && l->GetLocalizedString(text, translated))
        text = translated;
    return text;
}

// The help guide, or null.
plat::com::ComPtr<IGuidepost2_CALDER> helpGuide()
{
    plat::com::ComPtr<IGuidepost2_CALDER> guide;
    if (FAILED(CoCreateInstance(CLSID_Guidepost2_CALDER, nullptr, CLSCTX_INPROC_SERVER, guide)))
        return {};
    return guide;
}

// A name that is one registry key: no separators and not "." or "..".
bool isKeyName(const std::wstring& name)
{
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"/\\") == std::wstring::npos;
}

} // namespace

// Created once, under the lock.
AlertListLogicClass* AlertListLogicClass::Instance()
{
    AlertListLogicClass* logic = g_instance.load();
    if (logic != nullptr)
        return logic;
    std::lock_guard<std::mutex> l(g_instanceLock);
    if (g_instance.load() == nullptr)
        g_instance.store(new AlertListLogicClass());
    return g_instance.load();
}

// Destroyed under the same lock.
void AlertListLogicClass::DeleteInstance()
{
    std::lock_guard<std::mutex> l(g_instanceLock);
    delete g_instance.exchange(nullptr);
}

// Kept for the state control of the next instance.
void AlertListLogicClass::SetStateHooks(StateControl::Hooks hooks)
{
    std::lock_guard<std::mutex> l(g_instanceLock);
    g_hooks = std::move(hooks);
}

// The page file and the state control.
AlertListLogicClass::AlertListLogicClass()
    : m_state_mgr(g_hooks), page_(plat::toWide(SortedAlertList::DefaultFile()))
{
}

// The device reader ends first.
AlertListLogicClass::~AlertListLogicClass()
{
    StopReader();
    alive_.reset();
}

// Until the reader has no work and runs none.
void AlertListLogicClass::WaitForPageLoad()
{
    std::unique_lock<std::mutex> l(readerLock_);
    readerIdle_.wait(l, [this] { return work_.empty() && !busy_; });
}

// The work queued; the reader started when it is not running.
bool AlertListLogicClass::Queue(std::function<void()> work)
{
    std::lock_guard<std::mutex> l(readerLock_);
    if (stopping_)
        return false;
    work_.push_back(std::move(work));
    if (!reader_.joinable())
        reader_ = std::thread([this] { ReaderLoop(); });
    readerWake_.notify_one();
    return true;
}

// The work in order; the loop ends once it is stopped.
void AlertListLogicClass::ReaderLoop()
{
    std::unique_lock<std::mutex> l(readerLock_);
    for (;;) {
        readerWake_.wait(l, [this] { return stopping_ || !work_.empty(); });
        if (stopping_)
            break;
        std::function<void()> work = std::move(work_.front());
        work_.pop_front();
        busy_ = true;
        l.unlock();
        work();
        l.lock();
        busy_ = false;
        readerIdle_.notify_all();
    }
    work_.clear();
    busy_ = false;
    readerIdle_.notify_all();
}

// The work queued is dropped and a load under way ends after the device it reads; nothing waits for
// that device.
void AlertListLogicClass::DropWork()
{
    {
        std::lock_guard<std::mutex> l(readerLock_);
        work_.clear();
        ++generation_;
    }
    std::lock_guard<std::mutex> l(lock_);
    pendingReads_.clear();
}

// The work left is dropped; the device being read ends within its time-out. The reader never waits
// for the GUI thread, so the join ends.
void AlertListLogicClass::StopReader()
{
    std::thread reader;
    {
        std::lock_guard<std::mutex> l(readerLock_);
        stopping_ = true;
        ++generation_;
        readerWake_.notify_all();
        reader = std::move(reader_);
    }
    if (reader.joinable())
        reader.join();
    std::lock_guard<std::mutex> l(readerLock_);
    stopping_ = false;
}

// The eight page events, matched exactly.
const std::vector<std::pair<std::wstring, AlertListLogicClass::Handler>>& AlertListLogicClass::Events()
{
    static const std::vector<std::pair<std::wstring, Handler>> events = {
        {L"PAGE_LOAD", &AlertListLogicClass::OnPageLoad},
        {L"UPDATE_STATUS", &AlertListLogicClass::OnUpdateStatus},
        {L"ONCLOSE", &AlertListLogicClass::OnClose},
        {L"OnTroubleShoot", &AlertListLogicClass::OnTroubleShoot},
        {L"isTroubleShootAvailable", &AlertListLogicClass::IsTroubleShootAvailable},
        {L"OnAlertSettings", &AlertListLogicClass::OnAlertSettings},
        {L"OnOrderSupply", &AlertListLogicClass::OnOrderSupply},
        {L"ShowHideOrderSupplies", &AlertListLogicClass::ShowHideOrderSupplies},
    };
    return events;
}

// The page file's path; a missing file is written from its template, so the list opens.
int AlertListLogicClass::initializeScreen(const wchar_t*, wchar_t* page)
{
    {
        std::lock_guard<std::mutex> file(SortedAlertList::FileLock());
        SortedAlertList::EnsureFile(plat::toPath(page_));
    }
    if (page != nullptr) {
        const std::size_t n = std::min<std::size_t>(page_.size(), 259);
        std::wmemcpy(page, page_.data(), n);
        page[n] = 0;
    }
    return 1;
}

// Registers the screen and reads the OEM values.
int AlertListLogicClass::Initialize(IUIManager* manager)
{
    manager_ = manager;
    if (manager != nullptr)
        manager->RegisterLogicClass(L"AlertListLogicClass", this);
    COEMManager oem;
    oem.Initialize();
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.apppaths.properties.ordersupplies_exe_name",
                         suppliesProgram_);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.apppaths.properties.pennant_exe_name", trayProgram_);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.qorder_enable", orderSwitch_);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.apppaths.properties.order_supply_default_link",
                         orderLink_);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.name", manufacturerName_);
    oem.UnInitialize();
    return 1;
}

// Leaves the UI manager.
int AlertListLogicClass::UnInitialize()
{
    DropWork();
    if (IUIManager* manager = manager_.exchange(nullptr))
        manager->UnRegisterLogicClass(L"AlertListLogicClass");
    return 1;
}

// "Show Done".
int AlertListLogicClass::OnShown(const wchar_t*, wchar_t* result)
{
    answer(result, L"Show Done");
    return 1;
}

// Nothing.
int AlertListLogicClass::OnHidden(const wchar_t*, wchar_t*)
{
    return 1;
}

// The first event of the table with exactly this name.
int AlertListLogicClass::OnEvent(const wchar_t*, const wchar_t* event, const wchar_t* data, wchar_t* result)
{
    const std::wstring name = event != nullptr ? event : L"";
    for (const auto& [eventName, handler] : Events())
        if (eventName == name)
            return (this->*handler)(data != nullptr ? data : L"", result);
    return 0;
}

// The page's "Reload".
int AlertListLogicClass::ReloadPage()
{
    if (IUIManager* manager = manager_.load())
        manager->callJavaScript(L"Reload", nullptr, nullptr, L"AlertListLogicClass");
    return 1;
}

// Posted with the object's token: work left after the object went does nothing.
void AlertListLogicClass::PostReloadPage()
{
    if (manager_.load() == nullptr)
        return;
    PostToGui([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock())
            ReloadPage();
    });
}

// The tray configurator with "/email_alert".
int AlertListLogicClass::LaunchEmailAlert()
{
    std::wstring name = trayProgram_;
    if (name.empty())
        COEMManager().getPropertyValue(enAgentCategoryOEM, L"oem.paths.apppaths.properties.pennant_exe_name",
                                       name);
    StartPageProgram(name, {L"/email_alert"});
    return 0;
}

// The device the page shows: one "device" element's name, model, USB flag and port.
bool AlertListLogicClass::ParseSelectedItem(const std::wstring& data, DEV_INFO& device)
{
    plat::xml::ParseResult r =
        plat::xml::parseMemory("<SelectedItem>" + plat::toUtf8(data) + "</SelectedItem>");
    xmlNode* root = r.doc ? plat::xml::rootElement(r.doc.get()) : nullptr;
    xmlNode* item = root != nullptr ? plat::xml::firstChildElement(root, "device") : nullptr;
    if (item == nullptr)
        return false;
    device = DEV_INFO();
    device.printerName = attr(item, "name");
    device.modelName = attr(item, "model");
    device.connectionType = attr(item, "isUSB") == L"1" ? 1 : 0;
    device.portName = device.ipAddress = attr(item, "portname");
    return true;
}

// The status document, the bytes over USB (by port) or SNMP, and their text.
int AlertListLogicClass::GetDeviceStatus(const DEV_INFO& device, DeviceStatusEntry& entry)
{
    SMXMLHelper helper;
    if (helper.Initialize(device) != 1)
        return 0;
    unsigned char status[8] = {};
    if (device.connectionType != 0) {
        USBAlDeviceIO2 usb;
        if (usb.OpenByPort(device.portName) != 0 || usb.GetDevStatus(status) != 0)
            return 0;
    } else {
        NWAlDeviceIO2 net;
        net.Initialize(device);
        if (net.GetStatus(status) != 0)
            return 0;
    }
    entry = DeviceStatusEntry();
    entry.device = device;
    helper.GetStatusString(status, entry.statusText);
    std::memcpy(entry.status, status, sizeof status);
    return 1;
}

// The saved devices (or the listed ones) read anew one after another: the list says it is being
// read, and each device shows as it is read, or as not answering.
void AlertListLogicClass::Refresh(bool saved)
{
    std::vector<DEV_INFO> devices;
    if (saved) {
        std::wstring value;
        UIConfigMgr::Instance()->GetConfigData1(L"UI", L"devicelist", value);
        plat::xml::ParseResult r =
            plat::xml::parseMemory("<devicelist>" + plat::toUtf8(value) + "</devicelist>");
        for (xmlNode* p :
             r.doc ? plat::xml::selectAll(r.doc.get(), "//printerinfo") : std::vector<xmlNode*>{}) {
            DEV_INFO d;
            d.printerName = attr(p, "printername");
            d.auxText1 = attr(p, "vendorid");
            d.auxText0 = attr(p, "productid");
            d.modelName = attr(p, "modelname");
            d.auxText7 = attr(p, "status");
            d.connectionType = static_cast<std::int32_t>(std::wcstol(attr(p, "isusb").c_str(), nullptr, 10));
            // The address is the network device's address; a USB device keeps its port.
            d.ipAddress = attr(p, "ipaddress");
            d.portName = d.connectionType != 0 ? attr(p, "portname") : d.ipAddress;
            devices.push_back(d);
        }
    } else {
        std::lock_guard<std::mutex> l(lock_);
        for (const auto& [name, entry] : devices_)
            devices.push_back(entry.device);
    }
    {
        std::lock_guard<std::mutex> l(lock_);
        reading_ = true;
    }
    if (WriteSortedList())
        PostReloadPage();
    const unsigned generation = generation_;
    for (const DEV_INFO& d : devices) {
        if (generation_ != generation)
            break;
        ReadInto(d);
        if (WriteSortedList())
            PostReloadPage();
    }
    {
        std::lock_guard<std::mutex> l(lock_);
        reading_ = false;
    }
    if (WriteSortedList())
        PostReloadPage();
}

// The status read with the document's answers to the page's questions; a device that does not
// answer is kept as not answering.
bool AlertListLogicClass::ReadInto(const DEV_INFO& device)
{
    DeviceStatusEntry entry;
    Reading reading;
    if (GetDeviceStatus(device, entry) == 1) {
        reading.answered = true;
        SMXMLHelper helper;
        helper.Initialize(device);
        reading.hasNode = helper.GetStatusNode(entry.status, reading.node, &reading.raw) == 1;
        reading.lowToner = reading.hasNode && helper.LowToner() != 0;
    } else {
        entry = DeviceStatusEntry();
        entry.device = device;
        entry.statusText = notAnsweringText();
    }
    std::lock_guard<std::mutex> l(lock_);
    devices_[device.printerName] = entry;
    readings_[device.printerName] = reading;
    return reading.answered;
}

// One read of the device waits at a time; the list written after it and the page reloaded when
// that changes what it shows, then the rest handed to the GUI thread.
void AlertListLogicClass::QueueRead(const DEV_INFO& device, std::function<void()> then)
{
    {
        std::lock_guard<std::mutex> l(lock_);
        if (!then && !pendingReads_.insert(device.printerName).second)
            return;
    }
    Queue([this, device, then = std::move(then)] {
        ReadInto(device);
        Reading reading;
        {
            std::lock_guard<std::mutex> l(lock_);
            pendingReads_.erase(device.printerName);
            reading = readings_[device.printerName];
        }
        // The page asks again when the list changed or its answer did (low toner).
        if (WriteSortedList() || reading.lowToner)
            PostReloadPage();
        if (then)
            PostToGui(then);
    });
}

// By the device's name, else by its address.
bool AlertListLogicClass::FindReading(const DEV_INFO& device, Reading& reading)
{
    std::lock_guard<std::mutex> l(lock_);
    auto it = readings_.find(device.printerName);
    if (it == readings_.end() && !device.portName.empty())
        for (const auto& [name, entry] : devices_)
            if (entry.device.portName == device.portName && readings_.count(name) != 0) {
                it = readings_.find(name);
                break;
            }
    if (it == readings_.end())
        return false;
    reading = it->second;
    return true;
}

// One "device" element per mapped device, each with one "info" child; saved under the list
// file's lock so no other writer's change is lost.
bool AlertListLogicClass::WriteSortedList()
{
    std::lock_guard<std::mutex> file(SortedAlertList::FileLock());
    const fs::path path = plat::toPath(page_);
    plat::xml::ParseResult parsed = plat::xml::parseFile(path);
    xmlNode* root = parsed.doc ? plat::xml::rootElement(parsed.doc.get()) : nullptr;
    plat::xml::DocPtr doc;
    if (root != nullptr && plat::xml::nameOf(root) == "AlertList") {
        doc = std::move(parsed.doc);
    } else {
        std::error_code ec;
        if (parsed.doc || fs::exists(path, ec))
            plat::keepAside(path);
        doc = SortedAlertList::NewDocument();
        root = plat::xml::rootElement(doc.get());
    }
    xmlNode* list = plat::xml::firstChildElement(root, "sortedlist");
    if (list == nullptr)
        list = plat::xml::appendElement(root, "sortedlist");
    std::lock_guard<std::mutex> l(lock_);
    plat::xml::setAttribute(list, "reading", reading_ ? "1" : "0");
    // A device element of the alerts' (stamped with the time) stays as they wrote it, and the mapped
    // device of its name or address is not listed twice; this list's own elements ("123") go.
    auto sameDevice = [](xmlNode* element, const DeviceStatusEntry& entry) {
        const std::string address = plat::xml::attributeOr(element, "portname");
        return plat::xml::attributeOr(element, "name") == plat::toUtf8(entry.device.printerName) ||
               (!address.empty() && address == plat::toUtf8(entry.device.portName));
    };
    std::vector<xmlNode*> ours;
    std::set<std::wstring> shown;
    for (xmlNode* child : plat::xml::childElements(list)) {
        if (plat::xml::nameOf(child) != "device" || plat::xml::attributeOr(child, "timestamp") == "123") {
            ours.push_back(child);
            continue;
        }
        for (const auto& [name, entry] : devices_)
            if (sameDevice(child, entry))
                shown.insert(name);
    }
    for (xmlNode* child : ours) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    for (const auto& [name, entry] : devices_) {
        if (shown.count(name) != 0)
            continue;
        xmlNode* device = plat::xml::appendElement(list, "device");
        plat::xml::setAttribute(device, "name", plat::toUtf8(entry.device.printerName));
        plat::xml::setAttribute(device, "portname", plat::toUtf8(entry.device.portName));
        plat::xml::setAttribute(device, "timestamp", "123");
        plat::xml::setAttribute(device, "model", plat::toUtf8(entry.device.modelName));
        plat::xml::setAttribute(device, "isUSB", entry.device.connectionType != 0 ? "1" : "0");
        xmlNode* info = plat::xml::appendElement(device, "info");
        if (auto r = readings_.find(name); r != readings_.end() && !r->second.answered)
            plat::xml::setAttribute(info, "type", "noanswer");
        plat::xml::setAttribute(info, "status", plat::toUtf8(entry.statusText));
        plat::xml::setAttribute(info, "image", plat::toUtf8(entry.image));
    }
    fs::create_directories(path.parent_path());
    const std::string before = readBytes(path);
    plat::xml::saveFile(doc.get(), path);
    return readBytes(path) != before;
}

// The saved devices read, the list rewritten and the page reloaded, on the device reader: the
// page's thread neither waits for the devices nor for an earlier load.
int AlertListLogicClass::OnPageLoad(const std::wstring&, wchar_t*)
{
    Queue([this] { Refresh(true); });
    return 1;
}

// The listed devices read anew, the list rewritten and the page reloaded, on the device reader.
int AlertListLogicClass::OnUpdateStatus(const std::wstring&, wchar_t*)
{
    Queue([this] { Refresh(false); });
    return 1;
}

// The popup's cancel.
int AlertListLogicClass::OnClose(const std::wstring&, wchar_t*)
{
    if (IUIManager* manager = manager_.load())
        manager->SendMessageToScreen(L"AlertListLogicClass", kCloseMessage, 0, 0);
    return 1;
}

// The guide's page of the selected device's state, from its last reading; a device not read yet
// is read on the device reader first.
int AlertListLogicClass::OnTroubleShoot(const std::wstring& data, wchar_t*)
{
    DEV_INFO device;
    if (!ParseSelectedItem(data, device))
        return 1;
    Reading reading;
    if (FindReading(device, reading)) {
        TroubleShoot(device, reading);
        return 1;
    }
    QueueRead(device, [this, device, alive = std::weak_ptr<int>(alive_)] {
        Reading read;
        if (alive.lock() && FindReading(device, read))
            TroubleShoot(device, read);
    });
    return 1;
}

// The guide with the state's node; a missing reader is told on the GUI thread.
void AlertListLogicClass::TroubleShoot(const DEV_INFO& device, const Reading& reading)
{
    plat::com::ComPtr<IGuidepost2_CALDER> guide = helpGuide();
    if (!guide || !reading.answered || !reading.hasNode)
        return;
    unsigned char status[8] = {};
    {
        std::lock_guard<std::mutex> l(lock_);
        for (const auto& [name, entry] : devices_)
            if (name == device.printerName ||
                (!device.portName.empty() && entry.device.portName == device.portName))
                std::memcpy(status, entry.status, sizeof status);
    }
    const int errorType = (status[0] & 0x02) != 0 ? 1 : (status[0] & 0x04) != 0 ? 2 : 0;
    const HRESULT hr = guide->LaunchHelp(reading.raw, plat::com::Bstr(device.modelName),
                                         plat::com::Bstr(reading.node), errorType);
    if (hr == GUIDEPOST_E_NOPDFREADER) {
        std::wstring message = L"This feature requires pdf reader to be present on your system. Please "
                               L"install a pdf reader on your system.";
        std::wstring translated;
        if (Localize* l = Localize::Instance();
            l != nullptr && l->GetLocalizedString(message, translated) && translated.size() < 255)
            message = translated;
        PostToGui([message] {
            QMessageBox::warning(nullptr, QString(), QString::fromStdWString(message), QMessageBox::Ok);
        });
    }
}

// "true" when the guide has trouble-shooting for the model.
int AlertListLogicClass::IsTroubleShootAvailable(const std::wstring& data, wchar_t* result)
{
    answer(result, L"false");
    if (plat::com::ComPtr<IGuidepost2_CALDER> guide = helpGuide();
        guide && SUCCEEDED(guide->IsTroubleShootGuideAvailable(plat::com::Bstr(data))))
        answer(result, L"true");
    return 1;
}

// The settings program of the program folder on its Alert Settings tab ("/T=3", the tab's id in
// the main program's tab list).
int AlertListLogicClass::OnAlertSettings(const std::wstring& data, wchar_t*)
{
    if (!data.empty())
        StartPageProgram(data, {L"/T=3"});
    return 1;
}

// The supplies program, or with ordering on the installed order program of the maker and
// product, else the default order link.
int AlertListLogicClass::OnOrderSupply(const std::wstring& data, wchar_t* result)
{
    if (data.empty())
        return 1;
    if (orderSwitch_ != L"Enable") {
        StartPageProgram(suppliesProgram_, {});
        return 1;
    }
    if (manufacturer_.empty()) {
        std::wstring listed;
        manufacturer_ = COEMManager().IsSupportedManufacturer(data, listed) == 0 ? listed : manufacturerName_;
    }
    std::optional<std::wstring> program;
    if (isKeyName(manufacturer_) && isKeyName(data)) {
        plat::RegKey key;
        if (key.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\" + manufacturer_ + L"\\" + data + L"\\QORDER") ==
            ERROR_SUCCESS)
            program = key.getString(L"Path");
    }
    if (program && !program->empty()) {
        const fs::path path = plat::toUtf8(*program);
        ProgramLaunch::Start(path, {}, path.parent_path());
    } else if (!orderLink_.empty()) {
        // The list goes on at once; a failure the opener reports later is told as the list's
        // other notices are.
        OpenerWatch::Open(plat::toUtf8(orderLink_), nullptr, [](std::wstring text) {
            plat::trace(L"AlertListLogicClass: " + text);
            std::wstring translated;
            if (Localize* l = Localize::Instance();
                l != nullptr && l->GetLocalizedString(text, translated) && !translated.empty())
                text = translated;
            QMessageBox::warning(nullptr, QString(), QString::fromStdWString(text), QMessageBox::Ok);
        });
    }
    answer(result, L"true");
    return 1;
}

// "true" when the selected device's last reading reports low toner; a device not read yet is read
// on the device reader, and the page reloaded asks again.
int AlertListLogicClass::ShowHideOrderSupplies(const std::wstring& data, wchar_t* result)
{
    DEV_INFO device;
    if (!ParseSelectedItem(data, device))
        return 0;
    answer(result, L"false");
    Reading reading;
    if (!FindReading(device, reading)) {
        QueueRead(device, {});
        return 0;
    }
    if (reading.answered && reading.hasNode && reading.lowToner) {
        answer(result, L"true");
        return 1;
    }
    return 0;
}

} // namespace Alert
