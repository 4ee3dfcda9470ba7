#include "settings/NetworkSettings.h"

#include "PageText.h"
#include "UIManager.h"
#include "common/DeviceData.h"
#include "common/FileUtil.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"
#include "devicelist/NetworkAddress.h"
#include "localization/ILocalize.h"
#include "localization/LocalizeText.h"
#include "plat/clock.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "settings/DeviceSettingsMgr.h"
#include "settings/SettingsPage.h"
#include "settings/WirelessSetupLauncher.h"

#include <QUrl>

#include <vector>

extern std::atomic<ILogger*> g_pLogger;

namespace QVR::DevSett {

namespace {

constexpr unsigned kExclamationOk = 0x30;
constexpr unsigned kExclamationYesNo = 0x34;
constexpr std::uint64_t kSleepWaitMs = 5000;

using Handler = int (NetworkSettings::*)(const wchar_t*, wchar_t*);
struct Row {
    const wchar_t* event;
    Handler handler;
};

// The page's events; every row is compared and the last match runs.
const std::vector<Row>& eventTable()
{
    static const std::vector<Row> rows = {
        {L"PAGE_LOAD", &NetworkSettings::OnPageLoad},
        {L"PAGE_SAVE", &NetworkSettings::OnPageSave},
        {L"PAGE_DEFAULT", &NetworkSettings::OnPageSave},
        {L"GET_SETTINGS", &NetworkSettings::OnGetSettings},
        {L"SHOW_PROGRESS", &NetworkSettings::OnShowProgress},
        {L"LAUNCH_WIRELESS", &NetworkSettings::OnLaunchWireLess},
        {L"PAGE_GETDEPENDENCY", &NetworkSettings::OnGetDependency},
        {L"PAGE_RESOLVEDEPENDENCY", &NetworkSettings::OnResolveDependency},
        {L"AUTHENTICATE", &NetworkSettings::OnAuthenticate},
        {L"IPVALIDATE", &NetworkSettings::OnIPValidate},
    };
    return rows;
}

// The translation of a text shorter than 255 characters, else the text.
std::wstring translated(const std::wstring& text)
{
    std::wstring t = text;
    LocalizeText(t);
    return t;
}

// Shows a check's message translated part by part; the button pressed.
int showCheckMessage(std::wstring message, unsigned type)
{
    NetworkSettings::LocalizeMessage(message);
    return UIManager::Instance()->ShowMessageBox(message, type, nullptr);
}

} // namespace

// Keeps the address, the mask and the gateway.
void IPSettings::Set(const std::wstring& a, const std::wstring& m, const std::wstring& g)
{
    address = a;
    mask = m;
    gateway = g;
}

// The page record of the "Network" group.
NetworkSettings::NetworkSettings()
    : m_pagePath(FileUtil::GetAllUsersFolder() + L"/UIScripts/NetworkSettings.xml")
{
    std::wstring map;
    XmlText::SetTagValue(map, L"XML_PATH", m_pagePath);
    XmlText::SetTagValue(map, L"NODE_NAME", L"Network");
    XmlText::SetTagValue(map, L"OLD_NODE_NAME", L"Network");
    XmlText::SetTagValue(map, L"NEW_NODE_NAME", L"Network");
    XmlText::SetTagValue(map, L"XSLT_NAME", L"NetworkSettings.xslt");
    XmlText::SetTagValue(map, L"XML_NAME", L"NetworkSettings.xml");
    XmlText::SetTagValue(map, L"CLASS_NAME", L"NetworkSettings");
    LoadXmlMap(map);
}

// Keeps the manager and registers with it.
void NetworkSettings::SetManager(DeviceSettingsMgr* manager)
{
    CommonSetting::SetManager(manager);
    if (manager != nullptr)
        manager->RegisterPage(L"NetworkSettings", this);
}

// Nothing to take down.
int NetworkSettings::unInitLogicClass()
{
    return 1;
}

// Nothing to do when the tab shows.
int NetworkSettings::OnShow(const wchar_t*, wchar_t*)
{
    return 1;
}

// Nothing to do when the tab hides.
int NetworkSettings::OnHide(const wchar_t*, wchar_t*)
{
    return 1;
}

// Runs the handler of the last row named exactly as the event.
int NetworkSettings::OnEvent(const wchar_t*, const wchar_t* szEvent, const wchar_t* szData, wchar_t* result)
{
    const std::wstring event = szEvent != nullptr ? szEvent : L"";
    Handler handler = nullptr;
    for (const Row& row : eventTable())
        if (event == row.event)
            handler = row.handler;
    if (handler == nullptr)
        return 0;
    return (this->*handler)(szData != nullptr ? szData : L"", result);
}

// Writes the page document; a network device keeps the wireless-setup entry only when it may be
// set up over the network, and its page's path is taken from it.
bool NetworkSettings::SaveToXML(const wchar_t* settings)
{
    m_wirelessPath.clear();
    if (!ExportPageXml(settings))
        return false;
    const DeviceData device = PageText::SelectedDevice(m_uiManager);
    MsXmlWrapper page(m_pagePath, true);
    if (!page.IsLoaded())
        return false;
    xmlDoc* doc = page.GetDocument().get();
    if (plat::xml::selectSingle(doc, "//Network") == nullptr)
        return true;
    if (xmlNode* wireless = plat::xml::selectSingle(doc, "//WirelessSetting")) {
        bool overNetwork = device.isusb != 0;
        if (device.isusb == 0) {
            XmlAttributeMap attributes;
            MsXmlWrapper::GetAttributes(wireless, attributes);
            for (const auto& [name, value] : attributes) {
                if (StringUtil::CompareNoCase(name, L"USBOnly") != 0)
                    continue;
                if (value == L"FALSE" || value == L"false")
                    overNetwork = true;
                else
                    MsXmlWrapper::RemoveNode(wireless);
                break;
            }
        }
        if (wireless != nullptr && overNetwork && device.isusb == 0) {
            if (xmlNode* airlume = plat::xml::selectSingle(doc, "./AirlumeSettings", wireless))
                MsXmlWrapper::GetAttribute(airlume, L"URL", m_wirelessPath);
        }
    }
    return SettingsPage::SavePageDocument(doc, m_pagePath);
}

// Translates each ";"-separated part by the message rule and joins them again.
void NetworkSettings::LocalizeMessage(std::wstring& message)
{
    if (message.find(L';') == std::wstring::npos) {
        LocalizeText(message);
        return;
    }
    std::wstring joined;
    for (std::wstring part : StringUtil::Split(message, L";")) {
        LocalizeText(part);
        joined += part;
    }
    message = joined;
}

// "PAGE_LOAD": the page document, then its path; the empty text and 0 when no page was written.
int NetworkSettings::OnPageLoad(const wchar_t* data, wchar_t* result)
{
    const bool saved = SaveToXML(data);
    PageText::Put(result, saved ? m_pagePath : L"");
    return saved ? 1 : 0;
}

// "PAGE_SAVE" and "PAGE_DEFAULT": the values to the device by its connection.
int NetworkSettings::OnPageSave(const wchar_t* data, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"NetworkSettings::OnPageSave");
    return SettingsPage::SaveValues(m_settingsMgr, PageText::SelectedDevice(m_uiManager), data, result);
}

// "GET_SETTINGS": after a change the device may have moved; reload only when it still answers.
int NetworkSettings::OnGetSettings(const wchar_t* data, wchar_t* result)
{
    const DeviceData device = PageText::SelectedDevice(m_uiManager);
    if (device.isusb == 0) {
        if (StringUtil::CompareNoCase(data, L"sleep") == 0)
            plat::sleepMs(kSleepWaitMs);
        FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"NetworkSettings::OnGetSettings");
        UIManager* ui = UIManager::Instance();
        if (ui->NotifyManager(L"GET_DEVICE_STATUS", L"") == 0) {
            ui->ShowMessageBox(translated(L"Change in network settings affected device communication.") +
                                   L"\n" + translated(L"Application is unable to communicate with device !"),
                               kExclamationOk, nullptr);
            ui->NotifyManager(L"REFRESH_DEVICE_LIST", L"");
            return 1;
        }
    }
    if (m_settingsMgr != nullptr)
        m_settingsMgr->OnEvent(L"DeviceSettingsMgr", L"NetworkSettings.PAGE_RELOAD", data, result);
    PageText::Put(result, L"TRUE");
    return 1;
}

// "SHOW_PROGRESS": nothing to show.
int NetworkSettings::OnShowProgress(const wchar_t*, wchar_t*)
{
    return 1;
}

// The wireless-setup address; a path that would leave the device's host is not used.
std::wstring NetworkSettings::WirelessAddress(const DeviceData& device) const
{
    const std::wstring host = device.isipv6 != 0 ? L"[" + device.ipv6absoluteaddr + L"]" : device.ipaddress;
    const std::wstring base = L"http://" + host;
    if (m_wirelessPath.empty())
        return base;
    if (m_wirelessPath[0] != L'/' || m_wirelessPath.rfind(L"//", 0) == 0)
        return base;
    const QUrl hostOnly(QString::fromStdWString(base), QUrl::StrictMode);
    const QUrl withPath(QString::fromStdWString(base + m_wirelessPath), QUrl::StrictMode);
    if (!withPath.isValid() || withPath.host() != hostOnly.host() || withPath.port() != hostOnly.port() ||
        !withPath.userInfo().isEmpty())
        return base;
    return base + m_wirelessPath;
}

// "LAUNCH_WIRELESS": the device's web page for a network device, the setup library for USB.
int NetworkSettings::OnLaunchWireLess(const wchar_t*, wchar_t*)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"NetworkSettings::OnLaunchWireLess");
    UIManager* ui = UIManager::Instance();
    DeviceData device;
    ui->GetSelectedDevice(&device);
    ui->SetModalDlgShown(1);
    {
        WirelessSetupLauncher launcher(device);
        if (device.isusb == 0) {
            launcher.OpenUrl(WirelessAddress(device));
        } else if (!launcher.ReadLaunchParameters() || !launcher.Launch()) {
            trace.Log(L"Unable to launch application WIRELESS SETTINGS APPLICATION");
            if (m_uiManager != nullptr)
                ui->ShowMessageBox(
                    translated(L"Unable to launch the applicaton.Please install the application properly"),
                    kExclamationOk, nullptr);
        }
    }
    ui->SetModalDlgShown(0);
    return 1;
}

// "IPVALIDATE": the address checks of the tags the screen sent, stopping at the first failure.
int NetworkSettings::OnIPValidate(const wchar_t* data, wchar_t* result)
{
    const std::wstring text = data;
    auto tag = [&text](const wchar_t* name, std::wstring& value) {
        return XmlText::GetTagValue(text, name, value);
    };
    std::wstring address, mask, gateway, primary, secondary, wifi;
    const bool hasAddress = tag(L"ipaddress", address);
    const bool hasMask = tag(L"subnetmask", mask);
    const bool hasGateway = tag(L"gateway", gateway);
    const bool hasPrimary = tag(L"primarydnsserver", primary);
    const bool hasSecondary = tag(L"secondarydnsserver", secondary);
    const bool hasWifi = tag(L"wifiipaddress", wifi);
    auto refuse = [result](const std::wstring& message) {
        showCheckMessage(message, kExclamationOk);
        PageText::Put(result, L"false");
        return 0;
    };
    std::wstring message;
    if (hasAddress && hasMask && hasGateway) {
        m_ipSettings.Set(address, mask, gateway);
        bool ask = false;
        if (!ValidateIPSettings(address, mask, gateway, message, ask)) {
            if (!ask)
                return refuse(message);
            if (showCheckMessage(message, kExclamationYesNo) != UIManager::kIdYes) {
                PageText::Put(result, L"false");
                return 0;
            }
        }
    } else {
        if (hasAddress && !ValidateIPAddress(address, message))
            return refuse(message);
        if (hasMask && !ValidateSubnetMask(mask, message))
            return refuse(message);
        if (hasGateway && !ValidateGateway(gateway, message))
            return refuse(message);
    }
    if (hasPrimary && !ValidatePrimaryDNS(primary, message))
        return refuse(message);
    if (hasSecondary && !ValidateSecondaryDNS(secondary, message))
        return refuse(message);
    if (hasWifi && !ValidateWifiIPAddress(wifi, message))
        return refuse(message);
    PageText::Put(result, L"true");
    return 1;
}

} // namespace QVR::DevSett
