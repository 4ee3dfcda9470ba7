#include "settings/EcoCustomLogic.h"

#include <map>

#include "PageText.h"
#include "UIManager.h"
#include "common/DeviceData.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "common/XmlText.h"
#include "settings/DeviceSettingsMgr.h"
#include "settings/SettingsPage.h"

extern std::atomic<ILogger*> g_pLogger;

namespace QVR::DevSett::Custom_Eco {

namespace {

// The first child element of that name, or null.
xmlNode* childNamed(xmlNode* parent, const std::string& name)
{
    for (xmlNode* c : plat::xml::childElements(parent))
        if (plat::xml::nameOf(c) == name)
            return c;
    return nullptr;
}

} // namespace

// The popup document lies in the all-users "UIScripts" folder.
EcoCustomLogic::EcoCustomLogic() : popupPath_(PageText::UIScriptsPath(L"EcoCustomSettings.xml")) {}

// The popup's page: its document.
int EcoCustomLogic::initialize(const wchar_t*, wchar_t* page)
{
    PageText::Put(page, popupPath_);
    return 1;
}

// Nothing: Register sets the popup up.
int EcoCustomLogic::initLogicClass(IUIManager*)
{
    return 1;
}

// Unregisters the popup's screen.
int EcoCustomLogic::unInitLogicClass()
{
    if (uiManager_ != nullptr)
        uiManager_->UnRegisterLogicClass(L"EcoCustomSettings");
    return 1;
}

// Nothing to do when shown.
int EcoCustomLogic::OnShow(const wchar_t*, wchar_t*)
{
    return 1;
}

// Nothing to do when hidden.
int EcoCustomLogic::OnHide(const wchar_t*, wchar_t*)
{
    return 1;
}

// The popup's script talks to the eco page through the settings manager.
int EcoCustomLogic::OnEvent(const wchar_t*, const wchar_t*, const wchar_t*, wchar_t*)
{
    return 1;
}

// Keeps both managers and registers the popup screen.
void EcoCustomLogic::Register(IUIManager* ui, DeviceSettingsMgr* manager)
{
    uiManager_ = ui;
    manager_ = manager;
    if (ui != nullptr)
        ui->RegisterLogicClass(L"EcoCustomSettings", this);
}

// The popup document: the eco simulator's groups, then the rules that mention them.
bool EcoCustomLogic::SaveToXML(const std::wstring& document)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"EcoSettings::SaveToXML");
    std::wstring text = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><?xml-stylesheet "
                        L"href=\"EcoCustomSettings.xslt\" type=\"text/xsl\"?><EcoCustomSettings>";
    if (std::shared_ptr<xmlDoc> doc = PageText::ParseDevice(manager_, document)) {
        DeviceData device;
        device.uniqueid = 0;
        IUIManager* ui = uiManager_ != nullptr ? uiManager_ : UIManager::Instance();
        ui->GetSelectedDevice(&device);
        const char* path = device.isqvrsupported != 0 ? "//QVRInfo/Eco/EcoSimulator"
                                                      : "//PrinterSettingsInfo/Eco/EcoSimulator";
        std::wstring content;
        if (xmlNode* group = plat::xml::selectSingle(doc.get(), path)) {
            if (snapshotWanted_) {
                snapshot_ = L"<QVRInfo><Eco>" + PageText::XmlOf(group) + L"</Eco></QVRInfo>";
                snapshotWanted_ = false;
            }
            std::map<std::wstring, int> rules;
            for (xmlNode* child = group->children; child != nullptr; child = child->next) {
                content += PageText::XmlOf(child);
                if (plat::xml::isElement(child) &&
                    plat::xml::childElements(child).begin() != plat::xml::childElements(child).end() &&
                    manager_ != nullptr)
                    manager_->GetDependencyEngine().FindTitledEntries(
                        plat::fromUtf8(plat::xml::nameOf(child)), rules);
            }
            for (const auto& [key, ordinal] : rules)
                content += manager_->GetDependencyEngine().GetTitledEntryXml(key, ordinal);
        }
        text += content;
        if (!content.empty())
            if (xmlNode* version = plat::xml::selectSingle(doc.get(), "//XMLVersion"))
                text += PageText::XmlOf(version);
    }
    text += L"</EcoCustomSettings>";
    dependencies_ = SettingsPage::BuildDependencies(manager_, text, L"EcoCustomSettings");
    popupDocument_ = text;
    return SettingsPage::SavePageDocument(text, popupPath_);
}

// Sets the chosen values in the popup document and keeps the values to be sent.
void EcoCustomLogic::ApplyCustomValues(const std::wstring& values)
{
    plat::xml::ParseResult popup = PageText::Parse(popupDocument_);
    plat::xml::ParseResult chosen = PageText::Parse(values);
    if (popup && chosen) {
        xmlNode* root = xmlDocGetRootElement(popup.doc.get());
        xmlNode* simulator = plat::xml::selectSingle(chosen.doc.get(), "//PrinterSettingsInfo/EcoSimulator");
        for (xmlNode* group : plat::xml::childElements(simulator)) {
            xmlNode* target = plat::xml::isElementNamed(root, "EcoCustomSettings")
                                  ? childNamed(root, plat::xml::nameOf(group))
                                  : nullptr;
            for (xmlNode* setting : plat::xml::childElements(group)) {
                std::string value = PageText::AttributeOf(setting, "CURRENT");
                xmlNode* element = target ? childNamed(target, plat::xml::nameOf(setting)) : nullptr;
                if (!value.empty() && element != nullptr && xmlHasProp(element, plat::xml::xs("CURRENT")))
                    xmlSetProp(element, plat::xml::xs("CURRENT"), plat::xml::xs(value.c_str()));
            }
        }
        SettingsPage::SavePageDocument(plat::fromUtf8(plat::xml::serializeDoc(popup.doc.get())), popupPath_);
    } else {
        SettingsPage::SavePageDocument(popupDocument_, popupPath_);
    }
    pending_ = values;
}

// Back to the snapshot, nothing pending.
void EcoCustomLogic::Reload()
{
    if (snapshot_.empty())
        return;
    pending_.clear();
    SaveToXML(snapshot_);
}

} // namespace QVR::DevSett::Custom_Eco
