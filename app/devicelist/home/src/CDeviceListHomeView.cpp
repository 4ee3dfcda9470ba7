#include "home/CDeviceListHomeView.h"

#include <atomic>
#include <mutex>
#include <optional>

#include "devicelist/DeviceList.h"
#include "home/HomeDeviceListAccess.h"
#include "home/HomePage.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"
#include "uimanager/IUIManager.h"
#include "uimanager/LogicEvent.h"

namespace {

std::mutex g_instanceLock;
std::atomic<CDeviceListHomeView*> g_instance{nullptr};

constexpr const char* kSkeleton = "<devicelist></devicelist>";

// The wide text as UTF-8 for an attribute.
std::string u8(const std::wstring& text)
{
    return plat::toUtf8(text);
}

} // namespace

// Created once under the lock, tested again inside it.
CDeviceListHomeView* CDeviceListHomeView::Instance()
{
    CDeviceListHomeView* instance = g_instance.load();
    if (instance == nullptr) {
        std::lock_guard<std::mutex> l(g_instanceLock);
        instance = g_instance.load();
        if (instance == nullptr) {
            instance = new CDeviceListHomeView();
            g_instance.store(instance);
        }
    }
    return instance;
}

CDeviceListHomeView::CDeviceListHomeView() = default;

// The access object stops its workers as it goes.
CDeviceListHomeView::~CDeviceListHomeView() = default;

// Nothing to prepare; 1.
int CDeviceListHomeView::initialize(const wchar_t*, wchar_t*)
{
    return 1;
}

// Keeps the manager and the device list and registers; without a manager only the map is filled.
int CDeviceListHomeView::initLogicClass(IUIManager* manager)
{
    InitEventMap();
    if (manager == nullptr)
        return 1;
    m_ui = manager;
    m_list = DeviceList::CreateInstance();
    m_ui->RegisterLogicClass(kScreenName, this);
    if (!m_access)
        m_access = std::make_unique<HomeDeviceListAccess>(m_list, m_ui);
    return 1;
}

// Empties the map and unregisters; the status pass and the selection's read are stopped first.
int CDeviceListHomeView::unInitLogicClass()
{
    StopStatusPass();
    if (m_access)
        m_access->StopSelection();
    m_events.clear();
    if (m_ui != nullptr)
        m_ui->UnRegisterLogicClass(kScreenName);
    return 1;
}

// Nothing to do; 1.
int CDeviceListHomeView::OnShow(const wchar_t*, wchar_t*)
{
    return 1;
}

// Nothing to do; 1.
int CDeviceListHomeView::OnHide(const wchar_t*, wchar_t*)
{
    return 1;
}

// The five page events.
void CDeviceListHomeView::InitEventMap()
{
    m_events[L"devicelisthomeview.loadoffline"] = &CDeviceListHomeView::OnLoadOffline;
    m_events[L"devicelisthomeview.loadstatus"] = &CDeviceListHomeView::OnLoadStatus;
    m_events[L"devicelisthomeview.getseldevice"] = &CDeviceListHomeView::OnGetSelDevice;
    m_events[L"devicelisthomeview.setseldevice"] = &CDeviceListHomeView::OnSetSelDevice;
    m_events[L"devicelisthomeview.selrefresheddevice"] = &CDeviceListHomeView::OnSelRefreshedDevice;
}

// Runs the handler of the lower-cased key; an unknown key leaves the answer as it was. 1.
int CDeviceListHomeView::OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                                 wchar_t* result)
{
    if (auto answer = LogicEvent::Run(*this, m_events, szControlId, szEvent, szData))
        HomePage::CopyAnswer(result, *answer);
    return 1;
}

// The saved devices behind the loading dialog.
void CDeviceListHomeView::OnLoadOffline(std::wstring, std::wstring& answer)
{
    answer = m_access ? m_access->LoadOfflineDevices() : L"";
}

// Starts the status pass; the answers come through "updateDeviceStatus".
void CDeviceListHomeView::OnLoadStatus(std::wstring, std::wstring& answer)
{
    if (m_access)
        m_access->StartStatusPass();
    answer.clear();
}

// The id of the device to show as selected.
void CDeviceListHomeView::OnGetSelDevice(std::wstring, std::wstring& answer)
{
    answer = m_access ? std::to_wstring(m_access->GetSelectedPrinterId()) : L"";
}

// Selects the device of the id.
void CDeviceListHomeView::OnSetSelDevice(std::wstring data, std::wstring& answer)
{
    answer = m_access ? m_access->SelectDevice(data) : L"";
}

// The id to select after a refresh.
void CDeviceListHomeView::OnSelRefreshedDevice(std::wstring, std::wstring& answer)
{
    answer = m_access ? std::to_wstring(m_access->GetRefreshedSelectionId()) : L"";
}

// A running pass stops before its next device; the list is refreshed, saved and pushed.
int CDeviceListHomeView::RefreshDeviceList()
{
    if (!m_access)
        return 1;
    if (m_list->GetHomeRefreshFlag())
        m_list->ClearHomeRefreshFlag();
    PushList(m_access->BuildDeviceListXml());
    return 1;
}

// The lists as they are, into the page.
int CDeviceListHomeView::ReloadDeviceList()
{
    if (!m_access)
        return 1;
    PushList(m_access->CurrentDeviceListXml());
    return 1;
}

// Waits for the status pass.
void CDeviceListHomeView::StopStatusPass()
{
    if (m_access)
        m_access->StopStatusPass();
}

// The page function with the document as its one argument.
void CDeviceListHomeView::PushList(const std::wstring& xml)
{
    HomePage::CallScript(m_ui, L"RefreshDeviceList", {xml});
}

// The skeleton parsed, filled from both lists and written out; the skeleton's text when it fails.
std::wstring CDeviceListHomeView::WriteDeviceListXml(const std::vector<PrinterInfo>& active,
                                                     const std::vector<PrinterInfo>& inactive)
{
    plat::xml::ParseResult parsed = plat::xml::parseMemory(kSkeleton);
    if (!parsed)
        return plat::fromUtf8(kSkeleton);
    if (xmlNode* root = plat::xml::selectSingle(parsed.doc.get(), "/devicelist")) {
        if (!active.empty())
            WritePrinterNodetoXML(active, parsed.doc.get(), root);
        if (!inactive.empty())
            WritePrinterNodetoXML(inactive, parsed.doc.get(), root);
    }
    return plat::fromUtf8(plat::xml::serializeNode(plat::xml::rootElement(parsed.doc.get())));
}

// One "device" element per entry, its attributes in the list order.
void CDeviceListHomeView::WritePrinterNodetoXML(const std::vector<PrinterInfo>& list, xmlDoc*,
                                                xmlNode* parent)
{
    plat::trace(L"DeviceList::WritePrinterNodetoXML - Enter");
    for (const PrinterInfo& entry : list) {
        xmlNode* device = plat::xml::appendElement(parent, "device");
        const bool usb = entry.isusb != 0;
        plat::xml::setAttribute(device, "portorip", u8(usb ? entry.portname : entry.ipaddress));
        if (!usb)
            plat::xml::setAttribute(device, "hostname", u8(entry.hostname));
        plat::xml::setAttribute(device, "uniqueid", std::to_string(entry.uniqueid));
        plat::xml::setAttribute(device, "isspool", std::to_string(entry.bisfromspooler));
        plat::xml::setAttribute(device, "name", u8(DisplayName(entry)));
        if (std::optional<std::wstring> word = HomePage::StatusWord(entry.status))
            plat::xml::setAttribute(device, "status", u8(*word));
        plat::xml::setAttribute(device, "selected", "");
        plat::xml::setAttribute(device, "isusb", std::to_string(entry.isusb));
        plat::xml::setAttribute(device, "displayhostname", std::to_string(entry.displayhostname));
    }
    plat::trace(L"DeviceList::WritePrinterNodetoXML - Exit");
}

// The full model name; else the driver's manufacturer or the brand, then two blanks and "Printer".
std::wstring CDeviceListHomeView::DisplayName(const PrinterInfo& entry)
{
    if (!entry.fullmodelname.empty())
        return entry.fullmodelname;
    IUIManager* ui = Instance()->m_ui;
    if (ui == nullptr)
        return L"  Printer";
    std::wstring maker;
    if (!entry.drivername.empty() && ui->IsSupportedManufacturer(entry.drivername, maker) == 0 &&
        !maker.empty())
        return maker + L" " + L" Printer";
    std::wstring brand;
    ui->GetOemProperty(L"oem.properties.name", brand);
    return brand + L" " + L" Printer";
}
