#include "devicelist/CDiscoverySearchResult.h"

#include <atomic>
#include <memory>
#include <string>

#include "UIConfigMgr.h"
#include "common/MsXmlWrapper.h"
#include "common/XmlText.h"
#include "devicelist/CDiscoveryData.h"
#include "devicelist/MyAppHandler.h"
#include "devicelist/NetworkAddress.h"
#include "localization/Localize.h"
#include "plat/library.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"
#include "uimanager/IUIManagerServices.h"

namespace {

constexpr unsigned kWarning = 0x30;
std::atomic<void*> g_mainWindow{nullptr};

// The text of the first element of the name anywhere in the document; empty when there is none.
std::wstring elementText(const MsXmlWrapper& doc, const wchar_t* name)
{
    std::wstring text;
    doc.SelectText(L"//" + std::wstring(name), text);
    return text;
}

// The text up to its first "%".
std::wstring beforeZone(const std::wstring& text)
{
    return text.substr(0, text.find(L'%'));
}

} // namespace

// The refusal at the limit, or the library's dialog and its reply.
int CDiscoverySearchResult::ShowDeviceSearchDialog(int allowedCount)
{
    if (allowedCount < 1) {
        std::wstring text = L"You can't add device, as maximum device count has been reached.";
        std::wstring shown;
        IUIManagerServices::Instance()->ShowMessageBox(
            Localize::Instance()->GetLocalizedString(text, shown) ? shown : text, kWarning, nullptr);
        return 1;
    }
    plat::SharedLibrary library;
    std::filesystem::path file =
        plat::locateLibrary(plat::fromUtf8(LibraryName()), IUIManagerServices::Instance()->ProgramFolder());
    if (file.empty() || !library.load(file)) {
        plat::tracef("CDiscoverySearchResult: %s not loaded", LibraryName());
        std::wstring text = L"Unable to launch the device search.";
        std::wstring shown;
        IUIManagerServices::Instance()->ShowMessageBox(
            Localize::Instance()->GetLocalizedString(text, shown) ? shown : text, kWarning, nullptr);
        return 1;
    }
    auto getDeviceList = library.function<GetDeviceListLCodeFn>("GetDeviceList_LCode");
    auto freeDeviceList = library.function<FreeDeviceListFn>("FreeDeviceList");
    if (getDeviceList == nullptr)
        return 1;
    int result = 0;
    wchar_t* reply = nullptr;
    const std::string language = plat::toUtf8(plat::toUpperAscii(Localize::Instance()->GetLocale()));
    auto code = std::make_unique<char[]>(language.size() + 1);
    language.copy(code.get(), language.size());
    code[language.size()] = '\0';
    MyAppHandler handler(allowedCount);
    const std::wstring request = RequestDocument();
    getDeviceList(g_mainWindow.load(), code.get(), request.c_str(), &result, &reply, &handler);
    code.reset();
    if (result == 1) {
        ParseSearchResult(reply != nullptr ? std::wstring(reply) : std::wstring(), allowedCount);
        if (freeDeviceList != nullptr)
            freeDeviceList(&reply);
    }
    return 1;
}

// One record per "device" sibling, up to the count.
bool CDiscoverySearchResult::ParseSearchResult(const std::wstring& reply, int maxCount)
{
    results_.clear();
    MsXmlWrapper doc(reply, false);
    if (reply.empty() || !doc.IsLoaded())
        return true;
    xmlNode* node = plat::xml::selectSingle(doc.GetDocument().get(), "/devicelist/device");
    int counter = 0;
    for (; node != nullptr && counter < maxCount; node = node->next) {
        if (!plat::xml::isElement(node))
            continue;
        // Every device's address is normalised, not only the first one's.
        SearchResultToPrinterInfo(plat::fromUtf8(plat::xml::serializeNode(node)), true);
        ++counter;
    }
    while (node != nullptr && !plat::xml::isElement(node))
        node = node->next;
    return node == nullptr;
}

// The record of the element's texts, its address normalised when asked.
int CDiscoverySearchResult::SearchResultToPrinterInfo(const std::wstring& deviceXml, bool checkAddress)
{
    MsXmlWrapper doc(deviceXml, false);
    if (!doc.IsLoaded())
        return 1;
    PrinterInfo record;
    record.printername = elementText(doc, L"devicename");
    record.modelname = elementText(doc, L"modelname");
    record.ipaddress = elementText(doc, L"ipaddress");
    record.deviceid = elementText(doc, L"deviceid");
    record.extdevid = elementText(doc, L"ext");
    record.serialnumber = elementText(doc, L"serialnumber");
    record.isqvrsupported = isQVRSupportedDev(record.extdevid) ? 1 : 0;
    record.macaddress = elementText(doc, L"macaddress");
    if (checkAddress) {
        const std::wstring t = record.ipaddress;
        std::wstring bare = t;
        while (!bare.empty() && bare.front() == L'[')
            bare.erase(0, 1);
        while (!bare.empty() && bare.back() == L']')
            bare.pop_back();
        bare = plat::toLowerAscii(bare);
        if (IsValidIPv4Text(t, true) || IsIPv6Text(t)) {
            record.ipaddress = beforeZone(t);
        } else if (IsIPv6Text(bare)) {
            record.ipaddress = bare;
        } else {
            record.hostname = t;
            std::wstring resolved;
            ResolveHostAddress(t, resolved);
            record.ipaddress = resolved;
            record.displayhostname = 1;
        }
    }
    if (IsIPv6Text(record.ipaddress)) {
        record.isipv6 = 1;
        record.ipv6absoluteaddr = record.ipaddress;
    } else {
        record.isipv6 = 0;
        record.ipv6absoluteaddr = elementText(doc, L"ipv6address");
    }
    StripZoneIndex(record.ipv6absoluteaddr);
    IUIManagerServices::Instance()->GetOemProperty(L"oem.properties.name", record.manufacturer);
    record.isinfoavailable = 1;
    record.isusb = 0;
    record.bisfromspooler = 0;
    results_.push_back(record);
    return 1;
}

// "QVR" anywhere, exact case.
bool CDiscoverySearchResult::isQVRSupportedDev(const std::wstring& text)
{
    return text.find(L"QVR") != std::wstring::npos;
}

// The legacy model list, read once.
std::vector<std::wstring>& CDiscoverySearchResult::LegacyModels()
{
    static std::vector<std::wstring> models;
    return models;
}

// The "name" of every element beside the first "/models/model".
int CDiscoverySearchResult::GetLegacyDeviceListFromConfig()
{
    UIConfigMgr* config = CDiscoveryData::Config();
    std::vector<std::wstring>& models = LegacyModels();
    if (config == nullptr || !models.empty())
        return 1;
    std::wstring text;
    config->GetConfigData(L"legacydevicelist", L"models", text);
    MsXmlWrapper doc(text, false);
    xmlNode* first = text.empty() || !doc.IsLoaded()
                         ? nullptr
                         : plat::xml::selectSingle(doc.GetDocument().get(), "/models/model");
    if (first == nullptr)
        return 0;
    for (xmlNode* node = first->parent->children; node != nullptr; node = node->next) {
        std::wstring name;
        if (plat::xml::isElement(node) && MsXmlWrapper::GetAttribute(node, L"name", name) == 0 &&
            !name.empty())
            models.push_back(name);
    }
    return 1;
}

// The fixed request with the configured community name.
std::wstring CDiscoverySearchResult::RequestDocument()
{
    std::wstring community = L"Wex";
    std::wstring entry;
    if (UIConfigMgr* config = UIConfigMgr::Instance();
        config != nullptr && config->GetConfigData(L"UI", L"snmp_community_key", entry) == 0) {
        MsXmlWrapper doc(entry, false);
        std::wstring text;
        if (doc.IsLoaded() && doc.SelectText(L"/snmp_community_key", text) == 0 && !text.empty())
            community = text;
    }
    return L"<?xml version=\"1.0\" encoding=\"utf-16\"?> <option> <dialogmode>1</dialogmode>   "
           L"<snmp_community_key>" +
           XmlText::Escape(community) + L"</snmp_community_key> </option> ";
}

// The library's file name.
const char* CDiscoverySearchResult::LibraryName()
{
    return "libFindlet.so";
}

// Stores the parent window of later dialogs.
void CDiscoverySearchResult::SetMainWindow(void* window)
{
    g_mainWindow.store(window);
}
