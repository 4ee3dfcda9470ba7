#include "settings/invoiceSettings.h"

#include "PageText.h"
#include "common/DeviceData.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "common/XmlText.h"
#include "settings/DeviceSettingsMgr.h"
#include "settings/SettingsPage.h"

extern std::atomic<ILogger*> g_pLogger;

namespace QVR::DevSett {

// Fills the base's parameter record for the "InvoiceCopy" group.
invoiceSettings::invoiceSettings() : pagePath_(PageText::UIScriptsPath(L"invoiceSettings.xml"))
{
    std::wstring map;
    XmlText::SetTagValue(map, L"XML_PATH", pagePath_);
    XmlText::SetTagValue(map, L"NODE_NAME", L"InvoiceCopy");
    XmlText::SetTagValue(map, L"OLD_NODE_NAME", L"InvoiceCopy");
    XmlText::SetTagValue(map, L"NEW_NODE_NAME", L"InvoiceCopy");
    XmlText::SetTagValue(map, L"XSLT_NAME", L"invoiceSettings.xslt");
    XmlText::SetTagValue(map, L"XML_NAME", L"invoiceSettings.xml");
    XmlText::SetTagValue(map, L"CLASS_NAME", L"invoiceSettings");
    LoadXmlMap(map);
}

// Keeps the UI manager.
int invoiceSettings::initLogicClass(IUIManager* manager)
{
    uiManager_ = manager;
    return 1;
}

// Keeps the manager and registers with it.
void invoiceSettings::SetManager(DeviceSettingsMgr* manager)
{
    manager_ = manager;
    if (manager != nullptr)
        manager->RegisterPage(L"invoiceSettings", this);
}

// Nothing to take down.
int invoiceSettings::unInitLogicClass()
{
    return 1;
}

// Nothing to do when shown.
int invoiceSettings::OnShow(const wchar_t*, wchar_t*)
{
    return 1;
}

// Nothing to do when hidden.
int invoiceSettings::OnHide(const wchar_t*, wchar_t*)
{
    return 1;
}

// The page's five events.
int invoiceSettings::OnEvent(const wchar_t*, const wchar_t* szEvent, const wchar_t* szData, wchar_t* result)
{
    using Handler = int (invoiceSettings::*)(const wchar_t*, wchar_t*);
    static const std::pair<const wchar_t*, Handler> events[] = {
        {L"PAGE_LOAD", &invoiceSettings::OnPageLoad},
        {L"PAGE_SAVE", &invoiceSettings::OnPageSave},
        {L"PAGE_DEFAULT", &invoiceSettings::OnPageSave},
        {L"PAGE_GETDEPENDENCY", &invoiceSettings::OnGetDependency},
        {L"PAGE_RESOLVEDEPENDENCY", &invoiceSettings::OnResolveDependency},
    };
    const std::wstring event = szEvent != nullptr ? szEvent : L"";
    for (const auto& [name, handler] : events)
        if (event == name)
            return (this->*handler)(szData != nullptr ? szData : L"", result);
    return 0;
}

// The page document of the group, saved, and its dependency answer.
bool invoiceSettings::SaveToXML(const std::wstring& document)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"invoiceSettings::SaveToXML");
    std::shared_ptr<xmlDoc> doc = PageText::ParseDevice(manager_, document);
    const std::wstring path =
        SettingsPage::GroupPath(PageText::SelectedDevice(uiManager_), m_newNodeName, m_oldNodeName);
    const std::wstring content = doc ? SettingsPage::GroupChildren(doc.get(), path) : L"";
    const std::wstring text = SettingsPage::WrapPageText(doc.get(), content, m_nodeName, m_xsltName);
    dependencies_ = SettingsPage::BuildDependencies(manager_, text, m_nodeName);
    return SettingsPage::SavePageDocument(text, pagePath_);
}

// "PAGE_LOAD": the path, or the empty text and 0 when the page could not be written.
int invoiceSettings::OnPageLoad(const wchar_t* data, wchar_t* answer)
{
    const bool saved = SaveToXML(data);
    PageText::Put(answer, saved ? pagePath_ : L"");
    return saved ? 1 : 0;
}

// "PAGE_SAVE" and "PAGE_DEFAULT".
int invoiceSettings::OnPageSave(const wchar_t* data, wchar_t* answer)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"invoiceSettings::OnPageSave");
    return SettingsPage::SaveValues(manager_, PageText::SelectedDevice(uiManager_), data, answer);
}

// "PAGE_GETDEPENDENCY".
int invoiceSettings::OnGetDependency(const wchar_t*, wchar_t* answer)
{
    SettingsPage::PutDependencyAnswer(answer, dependencies_);
    return 1;
}

// "PAGE_RESOLVEDEPENDENCY".
int invoiceSettings::OnResolveDependency(const wchar_t* data, wchar_t* answer)
{
    SettingsPage::ResolveDependency(manager_, data, answer);
    return 1;
}

} // namespace QVR::DevSett
