#include "devicelist/MyAppHandler.h"

#include <QWidget>

#include "UIConfigMgr.h"
#include "common/MsXmlWrapper.h"
#include "devicelist/CDiscoveryData.h"
#include "devicelist/CDiscoverySearchResult.h"
#include "devicelist/DeviceList.h"
#include "devicelist/NetworkAddress.h"
#include "localization/Localize.h"
#include "plat/skin.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"
#include "uimanager/IUIManagerServices.h"

namespace {

constexpr unsigned kInformation = 0x40;

// The text of the first element of the name anywhere in the document; empty when there is none.
std::wstring elementText(const MsXmlWrapper& doc, const wchar_t* name)
{
    std::wstring text;
    doc.SelectText(L"//" + std::wstring(name), text);
    return text;
}

// Whether the model name is in a legacy entry or holds one (exact case, first match).
bool isLegacyModel(const std::wstring& model)
{
    for (const std::wstring& entry : CDiscoverySearchResult::LegacyModels())
        if (model.find(entry) != std::wstring::npos || entry.find(model) != std::wstring::npos)
            return true;
    return false;
}

} // namespace

// No window yet.
MyAppHandler::MyAppHandler(int allowedCount) : allowedCount_(allowedCount) {}

// Shown: a supported manufacturer's device of the protocol or an older model, not yet listed.
int MyAppHandler::DeviceFilter(const wchar_t* deviceXml, void* unused)
{
    (void)unused;
    MsXmlWrapper doc(deviceXml != nullptr ? deviceXml : L"", false);
    if (deviceXml == nullptr || !doc.IsLoaded()) {
        plat::trace(
            L"MyAppHandler::DeviceFilter: DiscoverFilterXMLLoad Failed: the document does not parse\n");
        return 0;
    }
    const std::wstring model = elementText(doc, L"modelname");
    const std::wstring t = elementText(doc, L"ipaddress");
    const std::wstring mac = elementText(doc, L"macaddress");
    const std::wstring deviceId = elementText(doc, L"deviceid");
    const std::wstring ext = elementText(doc, L"ext");
    int verdict = 0;
    std::wstring listed;
    if (IUIManagerServices::Instance()->IsSupportedManufacturer(deviceId, listed) == 0)
        verdict = CDiscoverySearchResult::isQVRSupportedDev(ext) || isLegacyModel(model) ? 1 : 0;
    std::wstring address;
    std::wstring bare = t;
    while (!bare.empty() && bare.front() == L'[')
        bare.erase(0, 1);
    while (!bare.empty() && bare.back() == L']')
        bare.pop_back();
    if (IsValidIPv4Text(t, true) || IsIPv6Text(t))
        address = t.substr(0, t.find(L'%'));
    else if (IsIPv6Text(plat::toLowerAscii(bare)))
        address = t;
    else
        ResolveHostAddress(t, address);
    // A listed device is hidden; one found by its identity at another address, where its entry no
    // longer answers, has moved and is shown, so that adding it moves the entry.
    PrinterInfo found;
    found.serialnumber = elementText(doc, L"serialnumber");
    found.macaddress = mac;
    if (verdict == 1 && DeviceList::CreateInstance()->IsFoundDeviceListed(address, found))
        verdict = 0;
    return verdict;
}

// Skins the dialog, then reads the older models.
int MyAppHandler::OnDialogInit(void* window)
{
    if (window != nullptr) {
        window_ = window;
        Skin(window);
    }
    CDiscoveryData::InitConfig();
    return CDiscoverySearchResult::GetLegacyDeviceListFromConfig();
}

// The add button checks the count; an empty address field is answered; others are not handled.
int MyAppHandler::OnDialogEvent(const wchar_t* event, const wchar_t* data, void* unused, int* handled)
{
    (void)unused;
    const std::wstring name = plat::toLowerAscii(std::wstring(event != nullptr ? event : L""));
    int ignored = 0;
    int& flag = handled != nullptr ? *handled : ignored;
    if (name == L"addbtn.onclick") {
        int n = 0;
        MsXmlWrapper doc(data != nullptr ? data : L"", false);
        if (data != nullptr && doc.IsLoaded())
            for (xmlNode* node = plat::xml::selectSingle(doc.GetDocument().get(), "/devicelist/device");
                 node != nullptr; node = node->next)
                if (plat::xml::isElement(node))
                    ++n;
        flag = 1;
        if (n <= allowedCount_)
            return kGoOn;
        std::wstring text;
        const std::wstring message = L"Currently you can add maximum ^[ALLOWED_DEVICE_COUNT]^ device(s).";
        if (!Localize::Instance()->GetLocalizedStringWithTags(
                message, text, {{L"^[ALLOWED_DEVICE_COUNT]^", std::to_wstring(allowedCount_)}}))
            text = L"Currently you can add maximum " + std::to_wstring(allowedCount_) + L" device(s).";
        Inform(text);
        return kStop;
    }
    if (name == L"iptext1.onempty") {
        flag = 1;
        std::wstring text;
        if (!Localize::Instance()->GetLocalizedString(L"Please enter a valid ip address.", text))
            text = L"Please enter a valid ip address.";
        Inform(text + L"      ");
        return kStop;
    }
    flag = 0;
    return kNotHandled;
}

// Remembers and skins a child window.
int MyAppHandler::OnChildWindow(void* window)
{
    if (window == nullptr)
        return 0;
    window_ = window;
    return Skin(window) ? 1 : 0;
}

// The search dialog's schema as the window's style sheet.
bool MyAppHandler::Skin(void* window)
{
    std::optional<plat::skin::Schema> schema = plat::skin::createSchema(
        plat::skin::resolveSkinFile(UIConfigMgr::Instance()->LoadAppData()), "QVR_popupwindow.ini");
    if (!schema)
        return false;
    static_cast<QWidget*>(window)->setStyleSheet(QString::fromStdString(plat::skin::styleSheet(*schema)));
    return true;
}

// The box with the information icon, owned by the last window reported.
void MyAppHandler::Inform(const std::wstring& text)
{
    IUIManagerServices::Instance()->ShowMessageBox(text, kInformation, window_);
}
