#include "settings/SolutionSetting.h"

#include "PageText.h"
#include "UIManager.h"
#include "common/DeviceData.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "common/XmlText.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "settings/SettingsPage.h"
#include "settings/SolutionSettingsMgr.h"

#include <map>
#include <vector>

extern std::atomic<ILogger*> g_pLogger;

namespace QVR::SolSett {

namespace {

using Handler = int (SolutionSetting::*)(const wchar_t*, wchar_t*);
struct Row {
    const wchar_t* event;
    Handler handler;
};

// The page's events; every row is compared and the last match runs.
const std::vector<Row>& eventTable()
{
    static const std::vector<Row> rows = {
        {L"PAGE_LOAD", &SolutionSetting::OnPageLoad},
        {L"PAGE_SAVE", &SolutionSetting::OnPageSave},
        {L"PAGE_DEFAULT", &SolutionSetting::OnPageSave},
        {L"PAGE_GETDEPENDENCY", &SolutionSetting::OnGetDependency},
        {L"PAGE_RESOLVEDEPENDENCY", &SolutionSetting::OnResolveDependency},
    };
    return rows;
}

} // namespace

// The page of one group; its document is the group's name followed by "Settings.xml".
SolutionSetting::SolutionSetting(std::wstring name, std::wstring title)
    : m_name(std::move(name)), m_title(std::move(title)),
      m_pagePath(PageText::UIScriptsPath(m_name + L"Settings.xml"))
{
}

// Keeps the manager; the manager then holds the page under its name.
void SolutionSetting::SetManager(SolutionSettingsMgr* manager)
{
    m_settingsMgr = manager;
    if (manager != nullptr)
        manager->RegisterPage(m_name, this);
}

// Keeps the UI manager.
int SolutionSetting::initLogicClass(IUIManager* manager)
{
    m_uiManager = manager;
    return 1;
}

// Nothing to take down.
int SolutionSetting::unInitLogicClass()
{
    return 1;
}

// Nothing to do when the tab shows.
int SolutionSetting::OnShow(const wchar_t*, wchar_t*)
{
    return 1;
}

// Nothing to do when the tab hides.
int SolutionSetting::OnHide(const wchar_t*, wchar_t*)
{
    return 1;
}

// Runs the handler of the last row named exactly as the event.
int SolutionSetting::OnEvent(const wchar_t*, const wchar_t* szEvent, const wchar_t* szData, wchar_t* result)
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

// One empty element per group of the document, carrying the group's title.
std::wstring SolutionSetting::BuildHeaders(const std::wstring& document)
{
    std::wstring out = L"<Headers>";
    plat::xml::ParseResult doc = PageText::Parse(document);
    if (xmlNode* settings = doc ? plat::xml::selectSingle(doc.doc.get(), "//SolutionSettings") : nullptr) {
        for (xmlNode* group : plat::xml::childElements(settings)) {
            if (group->children == nullptr)
                continue;
            out += L"<" + plat::fromUtf8(plat::xml::nameOf(group)) + L" STRING =\"" +
                   XmlText::EscapeAttribute(plat::fromUtf8(PageText::AttributeOf(group, "STRING"))) +
                   L"\" />";
        }
    }
    return out + L"</Headers>";
}

// The page document: the header list, the title, the group's settings with their titled rule
// entries and the version, under the group's name.
bool SolutionSetting::SaveToXML(const std::wstring& document)
{
    std::wstring settings;
    std::wstring page;
    plat::xml::ParseResult doc = PageText::Parse(document);
    if (doc) {
        const std::wstring headers = BuildHeaders(document);
        xmlNode* group =
            plat::xml::selectSingle(doc.doc.get(), plat::toUtf8(L"//SolutionSettings/" + m_name));
        if (group != nullptr) {
            for (xmlNode* child = group->children; child != nullptr; child = child->next)
                settings += PageText::XmlOf(child);
            if (m_settingsMgr != nullptr) {
                DependencyEngine& engine = m_settingsMgr->GetDependencyEngine();
                std::map<std::wstring, int> titled;
                for (xmlNode* child = group->children; child != nullptr; child = child->next)
                    if (child->children != nullptr)
                        engine.FindTitledEntries(plat::fromUtf8(plat::xml::nameOf(child)), titled);
                for (const auto& [entry, position] : titled)
                    settings += engine.GetTitledEntryXml(entry, position);
            }
        }
        if (!settings.empty()) {
            if (xmlNode* version = plat::xml::selectSingle(doc.doc.get(), "//XMLVersion"))
                settings += PageText::XmlOf(version);
            page =
                L"<?xml version=\"1.0\" encoding=\"utf-8\"?><?xml-stylesheet href=\"SolutionSettings.xslt\" "
                L"type=\"text/xsl\"?><" +
                m_name + L">" + headers + XmlText::MakeTag(L"Title", m_title) +
                L"<PageManager>SolutionSettingsMgr</PageManager><Settings>" + settings + L"</Settings></" +
                m_name + L">";
        }
    }
    m_dependencies = QVR::DevSett::SettingsPage::BuildDependencies(
        m_settingsMgr != nullptr ? &m_settingsMgr->GetDependencyEngine() : nullptr, page, m_name);
    return QVR::DevSett::SettingsPage::SavePageDocument(page, m_pagePath);
}

// "PAGE_LOAD": the page document, then its path; the empty text and 0 when no page was written.
int SolutionSetting::OnPageLoad(const wchar_t* data, wchar_t* result)
{
    const bool saved = SaveToXML(data);
    PageText::Put(result, saved ? m_pagePath : L"");
    return saved ? 1 : 0;
}

// "PAGE_SAVE" and "PAGE_DEFAULT": the values as the screen sent them, over USB only.
int SolutionSetting::OnPageSave(const wchar_t* data, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"SolutionSettings::OnPageSave");
    const std::wstring document =
        L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root>" + std::wstring(data) + L"</root>";
    PageText::Put(result, L"TRUE");
    DeviceData device;
    (m_uiManager != nullptr ? m_uiManager : UIManager::Instance())->GetSelectedDevice(&device);
    if (m_settingsMgr == nullptr)
        return 1;
    const bool sent = device.isusb != 0 && m_settingsMgr->GetDevice().SetSolutionQVRXML(
                                               document, static_cast<std::uint32_t>(document.size()), 0);
    std::wstring answer;
    XmlText::SetTagValue(answer, L"result", sent ? L"TRUE" : L"FALSE");
    PageText::Put(result, answer);
    return sent ? 1 : 0;
}

// "PAGE_GETDEPENDENCY": the dependency answer of the last load.
int SolutionSetting::OnGetDependency(const wchar_t*, wchar_t* result)
{
    PageText::Put(result, m_dependencies);
    return 1;
}

// "PAGE_RESOLVEDEPENDENCY": the manager's rules for the entity under the condition.
int SolutionSetting::OnResolveDependency(const wchar_t* data, wchar_t* result)
{
    QVR::DevSett::SettingsPage::ResolveDependency(
        m_settingsMgr != nullptr ? &m_settingsMgr->GetDependencyEngine() : nullptr, data, result);
    return 1;
}

} // namespace QVR::SolSett
