#include "ordersupply/OrderSupplies.h"

#include <algorithm>
#include <cwchar>

#include "alertbase/FunctionTrace.h"
#include "alertbase/IUIManager.h"
#include "alertbase/Localize.h"
#include "common/FileUtil.h"
#include "common/Singleton.h"
#include "common/StringUtil.h"
#include "ordersupply/QVRDeviceFileMgr.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace OrderSupply {

namespace {

constexpr std::size_t kPageChars = 260;
constexpr std::size_t kResultChars = 1024;

// Copies the text into a buffer of `size` characters, cut to fit.
void copyTo(wchar_t* buffer, std::size_t size, const std::wstring& text)
{
    if (buffer == nullptr || size == 0)
        return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// The screen document, loaded from its file; null when it does not load.
plat::xml::DocPtr openDocument(const std::wstring& path)
{
    return std::move(plat::xml::parseFile(plat::toUtf8(path)).doc);
}

// Writes the document back to its file.
void saveDocument(const plat::xml::DocPtr& doc, const std::wstring& path)
{
    if (doc)
        plat::xml::saveFile(doc.get(), plat::toUtf8(path));
}

// The root's child element of that name, or null.
xmlNode* part(const plat::xml::DocPtr& doc, const char* name)
{
    xmlNode* root = doc ? plat::xml::rootElement(doc.get()) : nullptr;
    return root != nullptr ? plat::xml::firstChildElement(root, name) : nullptr;
}

// Removes every child of the element.
void deleteAllChildren(xmlNode* element)
{
    if (element == nullptr)
        return;
    while (xmlNode* child = element->children) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
}

// Whether the element has a child element.
bool hasChildElement(const xmlNode* element)
{
    return *plat::xml::childElements(element).begin() != nullptr;
}

// The element's attribute as wide text; empty when absent.
std::wstring attributeOf(const xmlNode* element, const wchar_t* name)
{
    return plat::fromUtf8(plat::xml::attributeOr(element, plat::toUtf8(name)));
}

// The C library's decimal reading: leading blanks, a sign and digits; 0 for anything else.
int decimalOf(const std::wstring& text)
{
    return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

} // namespace

// The process-wide logic, created under its own lock.
OrderSupplies* OrderSupplies::Instance()
{
    return Singleton<OrderSupplies>::Instance();
}

// Deleted under the same lock.
void OrderSupplies::DestroyInstance()
{
    Singleton<OrderSupplies>::DestroyInstance();
}

// The document in the user's page folder (the bare name when the folder cannot be made), the
// attribute list and the event table.
OrderSupplies::OrderSupplies()
{
    const std::wstring folder = FileUtil::GetAllUsersFolder();
    documentPath_ = folder + L"/UIScripts/OrderSupplies.xml";
    if (folder.empty())
        documentPath_ = L"UIScripts/OrderSupplies.xml";
    attributes_.assign(std::begin(kDeviceAttributes), std::end(kDeviceAttributes));
    events_ = {{L"PAGE_LOAD", &OrderSupplies::OnPageLoad},
               {L"SELECT_CHANGE", &OrderSupplies::OnSelectChange},
               {L"SORT_BYNAME", &OrderSupplies::OnSortByName},
               {L"SORT_BYEMPTY_TONER", &OrderSupplies::OnSortByEmptyToner}};
}

// Nothing beyond the members.
OrderSupplies::~OrderSupplies() = default;

// The page load, then the document's path as the page.
int OrderSupplies::initializeScreen(const wchar_t* screen, wchar_t* page)
{
    (void)screen;
    const int answer = OnEvent(L"", L"PAGE_LOAD", L"", page);
    copyTo(page, kPageChars, documentPath_);
    return answer;
}

// Files the logic under "OrderSupplies" and takes the user's language name.
int OrderSupplies::Initialize(Alert::IUIManager* manager)
{
    manager_ = manager;
    if (manager_ == nullptr)
        return 0;
    manager_->RegisterLogicClass(kScreen, this);
    if (Alert::Localize* localize = manager_->GetLocalizeManager())
        languageName_ = localize->GetLanguageName();
    return 1;
}

// Leaves the UI manager.
int OrderSupplies::UnInitialize()
{
    const int answer = manager_ != nullptr ? manager_->UnRegisterLogicClass(kScreen) : 0;
    manager_ = nullptr;
    return answer;
}

// "Show Done".
int OrderSupplies::OnShown(const wchar_t* text, wchar_t* result)
{
    (void)text;
    copyTo(result, kResultChars, L"Show Done");
    return 1;
}

// Nothing.
int OrderSupplies::OnHidden(const wchar_t* text, wchar_t* data)
{
    (void)text;
    (void)data;
    return 0;
}

// The handler of the exact event name; the control is not used.
int OrderSupplies::OnEvent(const wchar_t* control, const wchar_t* event, const wchar_t* data, wchar_t* result)
{
    (void)control;
    auto it = events_.find(event != nullptr ? event : L"");
    if (it == events_.end())
        return 0;
    return (this->*(it->second))(data, result);
}

// The page's "Reload", its answer discarded.
int OrderSupplies::Reload()
{
    if (manager_ != nullptr) {
        DISPPARAMS none{};
        VARIANT result;
        manager_->callJavaScript(L"Reload", &none, &result, kScreen);
    }
    return 1;
}

// The attributes of one item in the list's order.
void OrderSupplies::SetItemAttributes(xmlNode* item, const OrderDeviceRecord& record)
{
    OrderDeviceRecord r = record;
    for (int i = 0; i < static_cast<int>(attributes_.size()); ++i) {
        const std::wstring& name = attributes_[i];
        std::wstring value;
        if (name == L"isusb")
            value = std::to_wstring(r.isUsb);
        else if (name == L"bisfromspooler")
            value = std::to_wstring(r.fromSpooler);
        else if (name == L"printername")
            value = r.fromSpooler != 0 ? r.printerName : r.modelName;
        else if (name == L"modelname")
            value =
                r.modelName.find(L"Series") == std::wstring::npos ? r.modelName + L" Series" : r.modelName;
        else if (name == L"portname")
            value = r.portName;
        else if (name == L"deviceid")
            value = r.deviceId;
        else if (name == L"extdevid")
            value = r.extDeviceId;
        else if (name == L"fullmodelname")
            value = r.fullModelName;
        else if (name == L"isqvrsupported")
            value = r.supported == 1 ? L"1" : L"0";
        else
            value = r.FieldByIndex(i);
        plat::xml::setAttribute(item, plat::toUtf8(name), plat::toUtf8(value));
    }
}

// "sortedlist" emptied and refilled with one item per device of the key, answering="1", then the
// devices that did not answer, answering="0", in the saved list's order.
int OrderSupplies::WriteSortedList(const std::wstring& key, bool reload)
{
    plat::xml::DocPtr doc = openDocument(documentPath_);
    xmlNode* list = part(doc, "sortedlist");
    deleteAllChildren(list);
    SortedDevices devices;
    SortDeviceList(key, devices);
    if (list != nullptr) {
        const auto add = [&](const OrderDeviceRecord& record, const char* answering) {
            xmlNode* item = plat::xml::appendElement(list, "item");
            SetItemAttributes(item, record);
            plat::xml::setAttribute(item, "answering", answering);
            // What the row shows: the name the device was saved under and its address (its port
            // without one), so that devices of one model tell apart.
            const std::wstring& name = record.printerName.empty() ? record.modelName : record.printerName;
            const std::wstring& address = record.ipAddress.empty() ? record.portName : record.ipAddress;
            plat::xml::setAttribute(item, "savedname", plat::toUtf8(name));
            plat::xml::setAttribute(item, "address", plat::toUtf8(address));
        };
        for (const auto& [sortKey, record] : devices)
            add(record, "1");
        for (const OrderDeviceRecord& record : silent_)
            add(record, "0");
    }
    saveDocument(doc, documentPath_);
    if (reload)
        Reload();
    return 1;
}

// The answering devices by name.
int OrderSupplies::FillSortedList()
{
    Alert::FunctionTrace trace(L"OrderSupplies::FillSortedList()");
    return WriteSortedList(kByName, false);
}

// By name, then the page reloads.
int OrderSupplies::OnSortByName(const wchar_t* data, wchar_t* result)
{
    (void)data;
    (void)result;
    Alert::FunctionTrace trace(L"OrderSupplies::OnSortByName");
    return WriteSortedList(kByName, true);
}

// Emptiest toner first, then the page reloads.
int OrderSupplies::OnSortByEmptyToner(const wchar_t* data, wchar_t* result)
{
    (void)data;
    (void)result;
    Alert::FunctionTrace trace(L"OrderSupplies::OnSortByEmptyToner");
    return WriteSortedList(kByEmptyToner, true);
}

// The list by name; the first device's toners, picture and link.
int OrderSupplies::OnPageLoad(const wchar_t* data, wchar_t* result)
{
    (void)data;
    (void)result;
    Alert::FunctionTrace trace(L"OrderSupplies::OnPageLoad");
    FillSortedList();
    plat::xml::DocPtr doc = openDocument(documentPath_);
    xmlNode* list = part(doc, "sortedlist");
    xmlNode* toners = part(doc, "TonerInfo");
    xmlNode* image = part(doc, "image");
    xmlNode* order = part(doc, "Order");
    deleteAllChildren(toners);
    if (!hasChildElement(list)) {
        // No device: no link of an earlier run.
        if (order != nullptr) {
            plat::xml::setAttribute(order, "value", "");
            plat::xml::setAttribute(order, "unreadable", "0");
        }
        saveDocument(doc, documentPath_);
        return 0;
    }
    deleteAllChildren(image);
    OrderDeviceRecord record;
    FillDevInfo(record, *plat::xml::childElements(list).begin());
    FillTonerInfo(order, record, toners);
    FillImageInfo(record, image);
    saveDocument(doc, documentPath_);
    return 1;
}

// The chosen device's toners, picture and link; "TRUE", or "FALSE" without an item.
int OrderSupplies::OnSelectChange(const wchar_t* data, wchar_t* result)
{
    Alert::FunctionTrace trace(L"OrderSupplies::OnSelectChange");
    plat::xml::ParseResult chosen = plat::xml::parseMemory(plat::toUtf8(data != nullptr ? data : L""));
    xmlNode* item = nullptr;
    if (chosen.doc)
        if (xmlNode* root = plat::xml::rootElement(chosen.doc.get());
            root != nullptr && plat::xml::nameOf(root) == "DevInfo")
            item = plat::xml::firstChildElement(root, "item");
    if (item == nullptr) {
        Reload();
        copyTo(result, kResultChars, L"FALSE");
        return 0;
    }
    OrderDeviceRecord record;
    FillDevInfo(record, item);
    plat::xml::DocPtr doc = openDocument(documentPath_);
    xmlNode* toners = part(doc, "TonerInfo");
    xmlNode* order = part(doc, "Order");
    xmlNode* image = part(doc, "image");
    deleteAllChildren(toners);
    deleteAllChildren(image);
    FillTonerInfo(order, record, toners);
    FillImageInfo(record, image);
    saveDocument(doc, documentPath_);
    Reload();
    copyTo(result, kResultChars, L"TRUE");
    return 1;
}

// Each attribute of the list to its field; an empty port becomes the host name or the address.
int OrderSupplies::FillDevInfo(OrderDeviceRecord& record, const xmlNode* element)
{
    Alert::FunctionTrace trace(L"OrderSupplies::FillDevInfo");
    for (int i = 0; i < static_cast<int>(attributes_.size()); ++i) {
        const std::wstring& name = attributes_[i];
        std::wstring value = attributeOf(element, name.c_str());
        if (name == L"isusb")
            record.isUsb = decimalOf(value);
        else if (name == L"bisfromspooler")
            record.fromSpooler = decimalOf(value);
        else if (name == L"portname")
            record.portName = value;
        else if (name == L"deviceid" || name == L"extdevid") {
            StringUtil::Trim(value, L'"');
            (name == L"deviceid" ? record.deviceId : record.extDeviceId) = value;
        } else if (name == L"isqvrsupported")
            record.supported = StringUtil::EqualNoCase(value, L"1") ? 1 : 0;
        else if (name == L"fullmodelname")
            record.fullModelName = value;
        else
            record.FieldByIndex(i) = value;
    }
    if (record.portName.empty()) {
        if (StringUtil::EqualNoCase(attributeOf(element, L"displayhostname"), L"1")) {
            record.portName = attributeOf(element, L"hostname");
            record.ipAddress = record.portName;
        } else {
            record.portName = record.ipAddress;
        }
    }
    return 1;
}

// The file manager's picture of the device.
int OrderSupplies::FillImageInfo(const OrderDeviceRecord& record, xmlNode* image)
{
    Alert::FunctionTrace trace(L"OrderSupplies::FillImageInfo");
    QVRDeviceFileMgr files;
    files.Initialize(record.ToDevInfo());
    const std::wstring picture = files.GetDeviceImageFile();
    if (image != nullptr)
        plat::xml::setAttribute(image, "src", plat::toUtf8(picture));
    return 1;
}

// Every "[LANGUAGE_CODE]" becomes the language name.
std::wstring OrderSupplies::WithLanguage(const std::wstring& link) const
{
    return StringUtil::ReplaceAll(link, L"[LANGUAGE_CODE]", languageName_);
}

} // namespace OrderSupply
