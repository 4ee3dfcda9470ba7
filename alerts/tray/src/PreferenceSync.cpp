#include "tray/PreferenceSync.h"

#include "common/FileUtil.h"
#include "common/XmlText.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"
#include "tray/Pennant_Helper.h"

namespace {

// The five flags after "default", in the file's order.
struct Flag {
    const char* name;
    bool TrayPreferences::*field;
};
constexpr Flag kFlags[] = {{"Wex", &TrayPreferences::Wex},
                           {"toner_order", &TrayPreferences::toner_order},
                           {"alert_settings", &TrayPreferences::alert_settings},
                           {"alert_list", &TrayPreferences::alert_list},
                           {"smartprnt_screen", &TrayPreferences::smartprnt_screen}};

// Whether an OEM switch is on: "Enable", or "1" as the suite's OEM file writes it.
bool switchedOn(const std::wstring& key)
{
    const std::wstring value = Pennant_Helper::OemProperty(key);
    return value == L"Enable" || value == L"1";
}

// The file parsed; null when it does not load.
plat::xml::DocPtr loadPreferences()
{
    plat::trace(L"\n [pennant] PreferenceSync::FromConfig appDataPath: " + PreferenceSync::PreferencesPath());
    return plat::xml::parseFile(plat::toUtf8(PreferenceSync::PreferencesPath())).doc;
}

} // namespace

// The suite's data folder's preferences.xml.
std::wstring PreferenceSync::PreferencesPath()
{
    return FileUtil::GetAllUsersFolder() + L"/preferences.xml";
}

// The children of "/preferences" wrapped again and read as a document of their own.
HRESULT PreferenceSync::FromConfig(TrayPreferences& preferences)
{
    plat::xml::DocPtr doc = loadPreferences();
    xmlNode* root = doc ? plat::xml::selectSingle(doc.get(), "/preferences") : nullptr;
    if (root == nullptr)
        return E_FAIL;
    std::string children;
    for (xmlNode* child = root->children; child != nullptr; child = child->next)
        children += plat::xml::serializeNode(child);
    return FromXML(preferences, plat::fromUtf8("<preferences>" + children + "</preferences>"));
}

// "default" other than "0" starts from the defaults; then each flag that is exactly "0" or "1".
HRESULT PreferenceSync::FromXML(TrayPreferences& preferences, const std::wstring& xml)
{
    plat::trace("\n  [pennant] PreferenceSync::FromXML entry");
    plat::xml::ParseResult parsed = plat::xml::parseMemory(plat::toUtf8(xml));
    if (!parsed.doc) {
        plat::trace("\n [pennant] PreferenceSync::FromXML fail");
        return E_FAIL;
    }
    auto text = [&](const std::string& name) {
        xmlNode* n = plat::xml::selectSingle(parsed.doc.get(), "/preferences/trayicon/" + name);
        return n ? plat::xml::textOf(n) : std::string();
    };
    if (text("default") == "0")
        preferences.default_ = false;
    else
        SetDefaults(preferences);
    for (const Flag& f : kFlags) {
        const std::string value = text(f.name);
        if (value == "0" || value == "1")
            preferences.*f.field = value == "1";
        plat::tracef("\n [pennant] PreferenceSync::FromXML %s: %d", f.name, preferences.*f.field ? 1 : 0);
    }
    plat::trace("\n [pennant] PreferenceSync::FromXML success");
    return S_OK;
}

// "trayicon" replaced by one of the same name and attributes holding the flags; other content kept.
void PreferenceSync::ToConfig(const TrayPreferences& preferences)
{
    plat::xml::DocPtr doc = loadPreferences();
    xmlNode* tray = doc ? plat::xml::selectSingle(doc.get(), "/preferences/trayicon") : nullptr;
    if (tray == nullptr)
        return;
    std::wstring content;
    XmlText::SetTagValue(content, L"default", L"0");
    for (const Flag& f : kFlags)
        XmlText::SetTagValue(content, plat::fromUtf8(f.name), preferences.*f.field ? L"1" : L"0");
    plat::xml::ParseResult inner =
        plat::xml::parseMemory(plat::toUtf8(L"<trayicon>" + content + L"</trayicon>"));
    if (!inner.doc)
        return;
    while (tray->children != nullptr) {
        xmlNode* child = tray->children;
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    for (xmlNode* n : plat::xml::childElements(plat::xml::rootElement(inner.doc.get())))
        xmlAddChild(tray, xmlDocCopyNode(n, doc.get(), 1));
    plat::xml::saveFile(doc.get(), plat::toUtf8(PreferencesPath()));
}

// Wex on, the rest off but for the two that the OEM properties switch on.
void PreferenceSync::SetDefaults(TrayPreferences& preferences)
{
    preferences.Wex = true;
    preferences.alert_settings = false;
    preferences.alert_list = false;
    preferences.default_ = true;
    preferences.toner_order = switchedOn(L"oem.properties.userpref_ordersupplies");
    // The system is always one of the kinds the screen-print program runs on.
    preferences.smartprnt_screen = switchedOn(L"oem.properties.userpref_capturo");
}
