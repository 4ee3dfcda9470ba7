#include "settings/ScanSettings.h"

#include <filesystem>

#include "PageText.h"
#include "common/DeviceData.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "common/XmlText.h"
#include "settings/DeviceSettingsMgr.h"
#include "settings/SettingsPage.h"

extern std::atomic<ILogger*> g_pLogger;

namespace QVR::DevSett {

// Fills the base's parameter record for the "Scan" group.
ScanSettings::ScanSettings() : pagePath_(PageText::UIScriptsPath(L"ScanSettings.xml"))
{
    std::wstring map;
    XmlText::SetTagValue(map, L"XML_PATH", pagePath_);
    XmlText::SetTagValue(map, L"NODE_NAME", L"Scan");
    XmlText::SetTagValue(map, L"OLD_NODE_NAME", L"Scan");
    XmlText::SetTagValue(map, L"NEW_NODE_NAME", L"Scan");
    XmlText::SetTagValue(map, L"XSLT_NAME", L"ScanSettings.xslt");
    XmlText::SetTagValue(map, L"XML_NAME", L"ScanSettings.xml");
    XmlText::SetTagValue(map, L"CLASS_NAME", L"ScanSettings");
    LoadXmlMap(map);
}

// Keeps the manager and registers with it.
void ScanSettings::SetManager(DeviceSettingsMgr* manager)
{
    CommonSetting::SetManager(manager);
    if (manager != nullptr)
        manager->RegisterPage(L"ScanSettings", this);
}

// Nothing to take down.
int ScanSettings::unInitLogicClass()
{
    return 1;
}

// Nothing to do when shown.
int ScanSettings::OnShow(const wchar_t*, wchar_t*)
{
    return 1;
}

// Nothing to do when hidden.
int ScanSettings::OnHide(const wchar_t*, wchar_t*)
{
    return 1;
}

// The page's five events.
int ScanSettings::OnEvent(const wchar_t*, const wchar_t* szEvent, const wchar_t* szData, wchar_t* result)
{
    using Handler = int (ScanSettings::*)(const wchar_t*, wchar_t*);
    static const std::pair<const wchar_t*, Handler> events[] = {
        {L"PAGE_LOAD", &ScanSettings::OnPageLoad},
        {L"PAGE_SAVE", &ScanSettings::OnPageSave},
        {L"PAGE_DEFAULT", &ScanSettings::OnPageSave},
        {L"PAGE_GETDEPENDENCY", &ScanSettings::OnDependencies},
        {L"PAGE_RESOLVEDEPENDENCY", &ScanSettings::OnResolve},
    };
    const std::wstring event = szEvent != nullptr ? szEvent : L"";
    for (const auto& [name, handler] : events)
        if (event == name)
            return (this->*handler)(szData != nullptr ? szData : L"", result);
    return 0;
}

// "PAGE_LOAD": the base's page document, or the bare root when the group has nothing; the path, or
// the empty text and 0 when no page could be written.
int ScanSettings::OnPageLoad(const wchar_t* data, wchar_t* answer)
{
    if (!ExportPageXml(data) &&
        !SettingsPage::SavePageDocument(SettingsPage::WrapPageText(nullptr, L"", m_nodeName, m_xsltName),
                                        pagePath_)) {
        PageText::Put(answer, L"");
        return 0;
    }
    PageText::Put(answer, pagePath_);
    return 1;
}

// "PAGE_SAVE" and "PAGE_DEFAULT".
int ScanSettings::OnPageSave(const wchar_t* data, wchar_t* answer)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"ScanSettings::OnPageSave");
    return SettingsPage::SaveValues(m_settingsMgr, PageText::SelectedDevice(m_uiManager), data, answer);
}

// "PAGE_GETDEPENDENCY": the base's dependency answer, never cut inside an entry.
int ScanSettings::OnDependencies(const wchar_t*, wchar_t* answer)
{
    SettingsPage::PutDependencyAnswer(answer, GetDependencies());
    return 1;
}

// "PAGE_RESOLVEDEPENDENCY": the engine's answer for the request's entity.
int ScanSettings::OnResolve(const wchar_t* data, wchar_t* answer)
{
    SettingsPage::ResolveDependency(m_settingsMgr, data, answer);
    return 1;
}

} // namespace QVR::DevSett
