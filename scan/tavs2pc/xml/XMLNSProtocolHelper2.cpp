// The USB road's scan settings document and the fax-to-PC settings document.
#include "XMLNSProtocolHelper.h"

#include "AppListEntry.h"
#include "ProfileList.h"
#include "SelectionMerge.h"
#include "TavS2PCLog.h"
#include "XmlNodes.h"

#include "ProgramFolder.h"

using namespace SXMLProtocolHelper;

namespace XMLNSProtocolLPixop {
namespace {

// The template file's path; empty when it does not fit the 259 characters it has room for.
std::string TemplatePath()
{
    std::string path = (s2pc::ProgramFolder() / "Scan2PC_AppList.xml").string();
    return path.size() > 259 ? std::string() : path;
}

} // namespace

qvrscanxml::qvrscanxml() : TiXmlDocument("pcscanconfig.xml") {}

qvrscanxml::~qvrscanxml() = default;

// Parses UTF-8 text and removes the default profile; 0 when a profile is left, else -1.
int qvrscanxml::Load(const std::string& text)
{
    ParseXml(*this, text, TIXML_ENCODING_UTF8);
    if (Error())
        return -1;
    return RemoveDefaultProfile(this) > 0 ? 0 : -1;
}

// The application list for the device.
std::string qvrscanxml::get_XML_SCAN_APP_LIST()
{
    TiXmlElement* profiles = GetProfilesNode();
    if (!profiles)
        return {};
    std::string path = TemplatePath();
    TiXmlDocument tmpl;
    if (path.empty() || !LoadXmlFile(tmpl, path, TIXML_ENCODING_UNKNOWN))
        return {};
    TiXmlElement* appList = FindPath(&tmpl, {"root", "S2PC_AppList"});
    TiXmlElement* entry = SXMLProtocolHelper::FirstChildElement(appList, "List");
    if (!entry)
        return {};
    // Entries past the template's own are copies of its last List as the file has it, so a copy
    // never carries the previous profile's values.
    TiXmlElement* last = entry;
    for (TiXmlElement* e = entry; e; e = e->NextSiblingElement("List"))
        last = e;
    const TiXmlElement pristine(*last);

    int number = 1;
    for (TiXmlElement* p = SXMLProtocolHelper::FirstChildElement(profiles, "profile"); p;
         p = p->NextSiblingElement("profile")) {
        if (!entry)
            entry = appList->InsertEndChild(pristine)->ToElement();
        qvrprofile2deviceprofile(p, entry, number++);
        entry = entry->NextSiblingElement("List");
    }
    return PrintAppList(tmpl);
}

// Fills a template entry from a profile as entry `number`; always 0.
int qvrscanxml::qvrprofile2deviceprofile(TiXmlElement* profile, TiXmlElement* entry, int number)
{
    AppListRules rules;
    rules.formatOldForm = true;
    rules.duplexOnlyWhenPresent = true;
    rules.lightExtras = true;
    rules.createMissing = true;
    FillAppListEntry(profile, entry, number, rules,
                     [this](TiXmlNode* n, const std::string& d) { return GetNodeText(n, d); });
    return 0;
}

// Merges the device's selection into the chosen profile.
int qvrscanxml::merge_XML_SCAN_SET_OPTION(std::string selection, int* index)
{
    S2PC_METHOD_TRACE();
    return MergeSelection(*this, selection, index, MergeTraces::Usb);
}

// The selection's values written into the chosen profile; always 0.
int qvrscanxml::deviceprofile2qvrprofile(TiXmlElement* select, TiXmlElement* profile)
{
    S2PC_METHOD_TRACE();
    return ApplySelection(select, profile);
}

// The document printed by TinyXML's printer.
std::string qvrscanxml::ToString()
{
    return PrintNode(*this);
}

// pcscansettings/profiles, or null.
TiXmlElement* qvrscanxml::GetProfilesNode()
{
    return ProfilesNode(this);
}

// The Value of pcscansettings/UIType ("LCD" or "NoneLCD"), empty when missing.
std::string qvrscanxml::GetUIType()
{
    return AttributeText(FindPath(this, {"pcscansettings", "UIType"}), "Value");
}

// The element's text when its first child is a text node, else `def`; nothing logged.
std::string qvrscanxml::GetNodeText(TiXmlNode* node, std::string def)
{
    std::string text = ElementText(node);
    return text.empty() ? def : text;
}

} // namespace XMLNSProtocolLPixop

namespace XMLNSProtocol {

pcfaxconfig::pcfaxconfig() : TiXmlDocument("pcfaxconfig.xml") {}

pcfaxconfig::~pcfaxconfig() = default;

// Parses UTF-8 text; 0 when it is not empty and well-formed, else -1.
int pcfaxconfig::Load(const std::string& text)
{
    ParseXml(*this, text, TIXML_ENCODING_UTF8);
    return (!Error() && !text.empty()) ? 0 : -1;
}

// The document printed by TinyXML's printer.
std::string pcfaxconfig::ToString()
{
    return PrintNode(*this);
}

} // namespace XMLNSProtocol
