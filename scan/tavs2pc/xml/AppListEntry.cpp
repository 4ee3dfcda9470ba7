// Application-list entries filled from profiles.
#include "AppListEntry.h"

#include "XmlNodes.h"

#include <plat/text.h>

#include "TavS2PCLog.h"

namespace SXMLProtocolHelper {
namespace {

// The entry's element `name`, created at its end when the rules say so.
TiXmlElement* EntryElement(TiXmlElement* list, const char* name, bool create)
{
    TiXmlElement* e = FirstChildElement(list, name);
    if (!e && create)
        e = list->LinkEndChild(new TiXmlElement(name))->ToElement();
    return e;
}

// Sets `attr` of the entry's element `name` (in place when it has one already).
void SetEntry(TiXmlElement* list, const char* name, const std::string& value, bool create = false,
              const char* attr = "Value")
{
    if (TiXmlElement* e = EntryElement(list, name, create))
        e->SetAttribute(attr, value.c_str());
}

// The element's text when its first child is a text node.
bool TextOf(const TiXmlElement* element, std::string& text)
{
    const TiXmlNode* first = element ? element->FirstChild() : nullptr;
    if (!first || !first->ToText())
        return false;
    text = first->Value();
    return true;
}

// Sets the entry's element from an element's text when the profile has that text.
void SetEntryFromText(TiXmlElement* list, const char* name, const TiXmlElement* source)
{
    if (std::string text; TextOf(source, text))
        SetEntry(list, name, text);
}

// The id of the first `type` of basic/format whose isSelected converts to exactly 1.
bool SelectedFormat(const TiXmlElement* format, std::string& id)
{
    for (TiXmlElement* t = FirstChildElement(format, "type"); t; t = t->NextSiblingElement("type")) {
        if (HasAttribute(t, "isSelected") && ToInt(AttributeText(t, "isSelected")) == 1) {
            if (!HasAttribute(t, "id"))
                return false;
            id = AttributeText(t, "id");
            return true;
        }
    }
    return false;
}

} // namespace

// Fills `list` from `profile` as entry `number` (counted from 1).
void FillAppListEntry(TiXmlElement* profile, TiXmlElement* list, int number, const AppListRules& rules,
                      const NodeTextFn& nodeText)
{
    TiXmlElement* basic = FirstChildElement(profile, "basic");
    SetEntry(list, "AppIndex", std::to_string(number));
    SetEntry(list, "AppName", AttributeText(profile, "name"));
    if (std::string type; TextOf(FindPath(basic, {"actionaftersaving", "type"}), type))
        SetEntry(list, "AppType", UpperAscii(type));
    SetEntryFromText(list, "Resolution", FirstChildElement(basic, "resolution"));
    SetEntry(list, "Color", nodeText(FirstChildElement(basic, "imagetype"), "COLOR_TRUE"));

    TiXmlElement* formatType = FindPath(basic, {"format", "type"});
    if (!formatType) {
        if (rules.traceMissingFormat)
            S2PC_TRACE("[TavS2PC] basic->format->type node == NULL \n");
    } else if (std::string text; rules.formatOldForm && TextOf(formatType, text)) {
        SetEntry(list, "FileFormat", text);
    } else if (std::string id; SelectedFormat(FirstChildElement(basic, "format"), id)) {
        SetEntry(list, "FileFormat", id);
    }

    if (std::string value; TextOf(FindPath(basic, {"scansize", "type"}), value)) {
        SetEntry(list, "ScanSize", value);
        if (rules.customSize && value == "SIZE_CUSTOM") {
            if (TiXmlElement* w = FindPath(basic, {"scansize", "custom", "width"}); HasAttribute(w, "value"))
                SetEntry(list, "ScanSize", AttributeText(w, "value"), false, "Width");
            if (TiXmlElement* h = FindPath(basic, {"scansize", "custom", "height"}); HasAttribute(h, "value"))
                SetEntry(list, "ScanSize", AttributeText(h, "value"), false, "Height");
        }
    }

    TiXmlElement* duplex = FirstChildElement(basic, "duplex");
    if (!rules.duplexOnlyWhenPresent || duplex)
        SetEntry(list, "DuplexScan", nodeText(duplex, "DUPLEX_OFF"));

    auto orientation = [&] {
        if (rules.orientationInScansize)
            SetEntryFromText(list, "Orientation", FindPath(basic, {"scansize", "orientation"}));
        else
            SetEntry(list, "Orientation",
                     nodeText(FirstChildElement(basic, "orientation"), "ORIENTATION_UPRIGHT"),
                     rules.createMissing);
    };
    if (!rules.createMissing)
        orientation();
    if (rules.lightExtras) {
        SetEntry(list, "FileName", nodeText(FindPath(basic, {"format", "prefix"}), "SCAN"),
                 rules.createMissing);
        SetEntry(list, "Darkness", nodeText(FirstChildElement(basic, "darkness"), "DARKNESS_NORMAL"),
                 rules.createMissing);
        SetEntry(list, "OriginalType", nodeText(FirstChildElement(basic, "originaltype"), "ORIGINTYPE_TEXT"),
                 rules.createMissing);
        SetEntry(list, "Quality", nodeText(FirstChildElement(basic, "quality"), "QUALITY_NORMAL"),
                 rules.createMissing);
    }
    if (rules.createMissing)
        orientation();
}

// A new `List` holding the given elements without attributes.
TiXmlElement* NewAppListEntry(std::initializer_list<const char*> names)
{
    auto* list = new TiXmlElement("List");
    for (const char* n : names)
        list->LinkEndChild(new TiXmlElement(n));
    return list;
}

// The application list document: declaration, root/S2PC_AppList.
void NewAppListDocument(TiXmlDocument& doc)
{
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlNode* root = doc.LinkEndChild(new TiXmlElement("root"));
    root->LinkEndChild(new TiXmlElement("S2PC_AppList"));
}

// The list printed with TinyXML's printer and passed through UTF-16 and back.
std::string PrintAppList(const TiXmlDocument& doc)
{
    return plat::toUtf8(plat::fromUtf8(PrintNode(doc)));
}

} // namespace SXMLProtocolHelper
