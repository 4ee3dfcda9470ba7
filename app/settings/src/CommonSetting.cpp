#include "settings/CommonSetting.h"

#include <cwchar>
#include <filesystem>
#include <list>
#include <map>
#include <memory>

#include "common/DeviceData.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/XmlText.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "settings/DeviceSettingsMgr.h"
#include "settings/SettingsPage.h"
#include "uimanager/IUIManager.h"

namespace QVR::DevSett {

namespace {

// The DOM name of a node: an element's qualified name, "#text", "#comment" and so on.
std::wstring domName(const xmlNode* n)
{
    switch (n->type) {
    case XML_ELEMENT_NODE:
        return plat::fromUtf8(plat::xml::nameOf(n));
    case XML_TEXT_NODE:
        return L"#text";
    case XML_CDATA_SECTION_NODE:
        return L"#cdata-section";
    case XML_COMMENT_NODE:
        return L"#comment";
    default:
        return plat::fromUtf8(plat::xml::str(n->name));
    }
}

// The parsed document of a loaded wrapper; null when it did not load.
xmlDoc* documentOf(const MsXmlWrapper& xml)
{
    return xml.IsLoaded() ? xml.GetDocument().get() : nullptr;
}

// Copies a text into a page event's result buffer, cut to fit.
void copyResult(wchar_t* result, const std::wstring& text)
{
    if (result == nullptr)
        return;
    std::size_t n = std::min(text.size(), CommonSetting::kResultChars - 1);
    std::wmemcpy(result, text.data(), n);
    result[n] = 0;
}

// The selected device, or an empty record without a UI manager.
DeviceData selectedDevice(IUIManager* ui)
{
    DeviceData d;
    if (ui != nullptr)
        ui->GetSelectedDevice(&d);
    return d;
}

// Appends the dependency entries of the node's subtree, children before their parent.
void appendNodeDependencies(const xmlNode* node, DependencyEngine* engine, std::wstring& out)
{
    for (const xmlNode* child = node->children; child != nullptr; child = child->next)
        appendNodeDependencies(child, engine, out);
    if (engine == nullptr)
        return;
    std::wstring name = domName(node);
    if (!engine->HasRules(name))
        return;
    std::list<std::wstring> dependents;
    engine->GetConditionVariables(name, dependents);
    std::wstring depends;
    for (const std::wstring& d : dependents)
        depends += XmlText::MakeTag(L"depend", d);
    out += L"<dependency>" + XmlText::MakeTag(L"entity", name) + L"<depends>" + depends +
           L"</depends></dependency>";
}

} // namespace

CommonSetting::CommonSetting() = default;

CommonSetting::~CommonSetting() = default;

// Writes no page.
int CommonSetting::initialize(const wchar_t*, wchar_t*)
{
    return 0;
}

// Keeps the UI manager; the page's events come through the settings manager.
int CommonSetting::initLogicClass(IUIManager* manager)
{
    m_uiManager = manager;
    return 1;
}

// Nothing to set up.
int CommonSetting::HandleSetupRequest(int, const wchar_t*)
{
    return 1;
}

// Nothing to update.
int CommonSetting::HandleProfileRequest(int, const wchar_t*)
{
    return 1;
}

// Takes each tag of the map into its field.
void CommonSetting::LoadXmlMap(std::wstring map)
{
    const std::pair<const wchar_t*, std::wstring*> fields[] = {
        {L"XML_PATH", &m_xmlPath},          {L"NODE_NAME", &m_nodeName}, {L"OLD_NODE_NAME", &m_oldNodeName},
        {L"NEW_NODE_NAME", &m_newNodeName}, {L"XSLT_NAME", &m_xsltName}, {L"XML_NAME", &m_xmlName},
        {L"CLASS_NAME", &m_className},
    };
    for (const auto& [name, field] : fields)
        XmlText::GetTagValue(map, name, *field);
}

// Builds the page document from the device's section, its rule documents and the version element,
// saves it and rebuilds the dependency text.
bool CommonSetting::ExportPageXml(const wchar_t* settings)
{
    std::lock_guard<std::mutex> l(lock_);
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(plat::toUtf8(m_xmlPath)), ec);
    DependencyEngine* engine = m_settingsMgr != nullptr ? &m_settingsMgr->GetDependencyEngine() : nullptr;
    std::wstring page;
    const std::wstring text = settings != nullptr ? settings : L"";
    std::shared_ptr<const MsXmlWrapper> xml = m_settingsMgr != nullptr
                                                  ? m_settingsMgr->WrappedDocument(text)
                                                  : std::make_shared<const MsXmlWrapper>(text, false);
    if (xmlDoc* doc = documentOf(*xml)) {
        DeviceData device = selectedDevice(m_uiManager);
        std::wstring path = device.isqvrsupported == 0 ? L"//PrinterSettingsInfo/" + m_oldNodeName
                                                       : L"//QVRInfo/" + m_newNodeName;
        std::wstring content;
        if (xmlNode* section = plat::xml::selectSingle(doc, plat::toUtf8(path))) {
            MsXmlWrapper::GetChildrenXml(section, content);
            std::map<std::wstring, int> titles;
            for (xmlNode* child = section->children; child != nullptr; child = child->next)
                if (child->children != nullptr && engine != nullptr)
                    engine->FindTitledEntries(domName(child->children), titles);
            if (engine != nullptr)
                for (const auto& [title, position] : titles)
                    content += engine->GetTitledEntryXml(title, position);
        }
        if (!content.empty()) {
            page = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><?xml-stylesheet href=\"" + m_xsltName +
                   L"\" type=\"text/xsl\"?><" + m_nodeName + L">";
            if (xmlNode* version = plat::xml::selectSingle(doc, "//XMLVersion"))
                content += plat::fromUtf8(plat::xml::serializeNode(version));
            page += content + L"</" + m_nodeName + L">";
        }
    }
    BuildDependencies(page, m_nodeName);
    if (page.empty() || m_xmlPath.empty() || !FileUtil::CreateParentFolder(m_xmlPath))
        return false;
    return SettingsPage::SavePageDocument(page, m_xmlPath);
}

// The dependency text: one entry per element of the page document that has rules.
void CommonSetting::BuildDependencies(const std::wstring& page, const std::wstring& nodeName)
{
    m_dependencies.clear();
    MsXmlWrapper xml(page, false);
    xmlDoc* doc = documentOf(xml);
    if (doc == nullptr)
        return;
    xmlNode* root = plat::xml::selectSingle(doc, plat::toUtf8(L"/" + nodeName));
    if (root == nullptr)
        return;
    DependencyEngine* engine = m_settingsMgr != nullptr ? &m_settingsMgr->GetDependencyEngine() : nullptr;
    m_dependencies = L"<dependencies>";
    appendNodeDependencies(root, engine, m_dependencies);
    m_dependencies += L"</dependencies>";
}

// The dependency text of the last page load.
std::wstring CommonSetting::GetDependencies()
{
    std::lock_guard<std::mutex> l(lock_);
    return m_dependencies;
}

// Answers the dependency text of the last page load.
int CommonSetting::OnGetDependency(const wchar_t*, wchar_t* result)
{
    copyResult(result, GetDependencies());
    return 1;
}

// Asks the rule engine about the request's entity with its condition.
int CommonSetting::OnResolveDependency(const wchar_t* data, wchar_t* result)
{
    MsXmlWrapper xml(data != nullptr ? data : L"", false);
    xmlDoc* doc = documentOf(xml);
    if (doc == nullptr)
        return 1;
    xmlNode* entity = plat::xml::selectSingle(doc, "//depends/entity");
    if (entity == nullptr)
        return 1;
    std::wstring name = plat::fromUtf8(plat::xml::textOf(entity));
    std::wstring condition;
    if (xmlNode* c = plat::xml::selectSingle(doc, "//depends/condition"))
        condition = plat::fromUtf8(plat::xml::serializeNode(c));
    if (m_settingsMgr == nullptr)
        return 1;
    std::wstring answer;
    {
        std::lock_guard<std::mutex> l(lock_);
        m_settingsMgr->GetDependencyEngine().Resolve(name, condition, answer);
    }
    copyResult(result, answer);
    return 1;
}

// Checks the log-in of a network device that serves the configuration document with an empty
// settings document; "TRUE" for any other device.
int CommonSetting::OnAuthenticate(const wchar_t*, wchar_t* result)
{
    DeviceData device = selectedDevice(m_uiManager);
    bool ok = true;
    if (device.isusb == 0 && device.isqvrsupported != 0 && device.uniqueid != 0) {
        std::wstring reply;
        ok = m_settingsMgr != nullptr &&
             m_settingsMgr->SetNetworkDeviceSettings(
                 L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><QVRInfo></QVRInfo></root>", reply);
    }
    copyResult(result, ok ? L"TRUE" : L"FALSE");
    return 1;
}

} // namespace QVR::DevSett
