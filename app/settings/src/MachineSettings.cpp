#include "settings/MachineSettings.h"

#include <map>

#include "PageText.h"
#include "common/DeviceData.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "common/XmlText.h"
#include "settings/DeviceSettingsMgr.h"

extern std::atomic<ILogger*> g_pLogger;

namespace QVR::DevSett {

// The machine page's parameters.
MachineSettings::MachineSettings()
    : SettingsPage({L"MachineSettings", L"MachineSettings.xml", L"MachineSetup", L"MachineSettings",
                    L"MachineSettings.xslt", L"Setting"})
{
}

// "UIScripts/Header.xml" of the data folder.
std::wstring MachineSettings::HeaderPath()
{
    return PageText::UIScriptsPath(L"Header.xml");
}

// The header document, then the page document.
bool MachineSettings::SaveToXML(const std::wstring& document)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"MachineSettings::SaveToXML");
    DeviceData device;
    const bool header = WriteHeaderXml(document, device);
    const bool page = SettingsPage::SaveToXML(document);
    return header && page;
}

// One element per group with its title; no groups for a document that does not parse.
std::wstring MachineSettings::HeaderText(xmlDoc* document, const DeviceData& device)
{
    std::wstring text = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><?xml-stylesheet href=\"Header.xslt\" "
                        L"type=\"text/xsl\"?><Headers>";
    const char* top = device.isqvrsupported != 0 ? "//QVRInfo" : "//PrinterSettingsInfo";
    if (xmlNode* groups = document != nullptr ? plat::xml::selectSingle(document, top) : nullptr)
        for (xmlNode* group : plat::xml::childElements(groups))
            text += L"<" + plat::fromUtf8(plat::xml::nameOf(group)) + L" STRING =\"" +
                    XmlText::EscapeAttribute(plat::fromUtf8(PageText::AttributeOf(group, "STRING"))) +
                    L"\" />";
    return text + L"</Headers>";
}

// Writes the header document; an older header never outlives a load.
bool MachineSettings::WriteHeaderXml(const std::wstring& document, DeviceData& device)
{
    std::shared_ptr<xmlDoc> doc = PageText::ParseDevice(manager_, document);
    device = SelectedDevice();
    return SavePageDocument(HeaderText(doc.get(), device), HeaderPath());
}

// The group's children, then, with the group found, the titled entries of the settings three levels
// below it (once per name, in name order) and the time labels.
std::wstring MachineSettings::PageContent(xmlDoc* document, const std::wstring& groupPath) const
{
    std::wstring content = SettingsPage::PageContent(document, groupPath);
    xmlNode* group = plat::xml::selectSingle(document, plat::toUtf8(groupPath));
    if (group == nullptr)
        return content;
    if (manager_ != nullptr) {
        const DependencyEngine& engine = manager_->GetDependencyEngine();
        std::map<std::wstring, int> entries;
        for (xmlNode* node : plat::xml::selectAll(document, "./*/*/*", group))
            engine.FindTitledEntries(plat::fromUtf8(plat::xml::nameOf(node)), entries);
        for (const auto& [name, position] : entries)
            content += engine.GetTitledEntryXml(name, position);
    }
    return content + TimeLabels();
}

} // namespace QVR::DevSett
