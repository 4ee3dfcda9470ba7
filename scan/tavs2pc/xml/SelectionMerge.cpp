// The merge of the device's scan selection into a profile.
#include "SelectionMerge.h"

#include "ProfileList.h"
#include "TavS2PCLog.h"
#include "XmlNodes.h"

namespace SXMLProtocolHelper {
namespace {

// Sets an element's text: its first child's value when that is a text node, a new text node when
// the element is empty; an element holding other content is left as it is.
void SetText(TiXmlElement* element, const std::string& value)
{
    if (!element)
        return;
    TiXmlNode* first = element->FirstChild();
    if (first && first->ToText())
        first->SetValue(value.c_str());
    else if (!first)
        element->LinkEndChild(new TiXmlText(value.c_str()));
}

// The Value of the selection's element `name`; false when it or its Value is missing.
bool SelectionValue(const TiXmlElement* select, const char* name, std::string& value)
{
    TiXmlElement* e = FirstChildElement(select, name);
    if (!e || !HasAttribute(e, "Value"))
        return false;
    value = AttributeText(e, "Value");
    return true;
}

// The new form of basic/format: the first `type` carries an `id`.
void SelectFormat(TiXmlElement* format, const std::string& id)
{
    TiXmlElement* first = FirstChildElement(format, "type");
    if (!first)
        return;
    if (HasAttribute(first, "id")) {
        S2PC_TRACE(" deviceprofile2qvrprofile NEW fileformat spec. \n");
        for (TiXmlElement* t = first; t; t = t->NextSiblingElement("type")) {
            if (AttributeText(t, "id") == id)
                t->SetAttribute("isSelected", "1");
            else
                t->RemoveAttribute("isSelected");
        }
    } else {
        S2PC_TRACE(" deviceprofile2qvrprofile OLD fileformat spec. \n");
        SetText(first, id);
    }
}

} // namespace

// Overwrites the profile's settings with the selection's values; always 0.
int ApplySelection(TiXmlElement* select, TiXmlElement* profile)
{
    TiXmlElement* basic = FirstChildElement(profile, "basic");
    std::string v;

    S2PC_TRACE(" deviceprofile2qvrprofile checking Resolution");
    if (SelectionValue(select, "Resolution", v)) {
        S2PC_TRACE(" deviceprofile2qvrprofile checking Resolution is found");
        SetText(FirstChildElement(basic, "resolution"), v);
    }

    S2PC_TRACE(" deviceprofile2qvrprofile checking color");
    if (TiXmlElement* imagetype = FirstChildElement(basic, "imagetype")) {
        if (!imagetype->FirstChild()) {
            S2PC_TRACE(" deviceprofile2qvrprofile checking color 1");
            imagetype->LinkEndChild(new TiXmlText("COLOR_TRUE"));
        } else {
            S2PC_TRACE(" deviceprofile2qvrprofile checking color 2");
            if (SelectionValue(select, "Color", v)) {
                S2PC_TRACE(" deviceprofile2qvrprofile Color is not NULL");
                SetText(imagetype, v);
            }
        }
    }

    if (SelectionValue(select, "FileFormat", v))
        SelectFormat(FindPath(basic, {"format"}), v);

    S2PC_TRACE(" deviceprofile2qvrprofile checking scansize");
    if (SelectionValue(select, "ScanSize", v))
        SetText(FindPath(basic, {"scansize", "type"}), v);

    if (SelectionValue(select, "DuplexScan", v)) {
        if (TiXmlElement* duplex = FirstChildElement(basic, "duplex")) {
            if (!duplex->FirstChild())
                duplex->LinkEndChild(new TiXmlText("DUPLEX_OFF"));
            else
                SetText(duplex, v);
        }
    }

    S2PC_TRACE(" deviceprofile2qvrprofile checking FileName");
    if (basic) {
        TiXmlElement* fileName = FirstChildElement(basic, "FileName");
        if (!fileName) {
            S2PC_TRACE(" deviceprofile2qvrprofile FileName is NULL");
            fileName = basic->LinkEndChild(new TiXmlElement("FileName"))->ToElement();
            fileName->LinkEndChild(new TiXmlText("Scan001"));
        }
        SetText(fileName, SelectionValue(select, "FileName", v) ? v : std::string("Scan001"));
    }

    S2PC_TRACE(" deviceprofile2qvrprofile checking Orientation");
    if (SelectionValue(select, "Orientation", v)) {
        // The orientation goes where the profile keeps it: basic/orientation as the configuration
        // server writes it, else basic/scansize/orientation.
        TiXmlElement* orientation = FirstChildElement(basic, "orientation");
        SetText(orientation ? orientation : FindPath(basic, {"scansize", "orientation"}), v);
    }
    return 0;
}

// Merges the device's selection into the profile it chooses; 0 when merged, -1 on any failure.
int MergeSelection(TiXmlDocument& doc, const std::string& selection, int* index, MergeTraces traces)
{
    const bool usb = traces == MergeTraces::Usb;
    if (!usb)
        S2PC_TRACE(" merge_XML_SCAN_SET_OPTION()\n");
    TiXmlDocument sel("Scan2PC_UserSelect.xml");
    ParseXml(sel, selection, TIXML_ENCODING_UNKNOWN);
    if (sel.Error()) {
        if (usb)
            S2PC_TRACE(" [merge_deviceoption] Error in %s: %s\n", sel.Value(), sel.ErrorDesc());
        else
            S2PC_TRACE(" Error in %s: %s \n", sel.ErrorDesc(), sel.Value());
        return -1;
    }

    S2PC_TRACE(usb ? " ** device option **" : " ** device option ** \n");
    TiXmlElement* select = FindPath(&sel, {"root", "S2PC_Select"});
    if (!select) {
        S2PC_TRACE(usb ? " Could not find any Scan2PC_UserSelect in S2PC_Select\n"
                       : " Could not find any Scan2PC_UserSelect in S2PC_Select \n");
        return -1;
    }

    S2PC_TRACE(usb ? " ** device option **, checking AppIndex"
                   : "  ** device option **, checking AppIndex \n");
    int chosen = 0;
    if (TiXmlElement* appIndex = FirstChildElement(select, "AppIndex"); HasAttribute(appIndex, "Value")) {
        S2PC_TRACE(usb ? " ** device option **, AppIndex is existed"
                       : " ** device option **, AppIndex is existed \n");
        long n = static_cast<long>(ToInt(AttributeText(appIndex, "Value"))) - 1;
        chosen = n < 0 ? 0 : static_cast<int>(n);
    }
    if (index)
        *index = chosen;

    // The profile is counted among `profile` elements, as every reader counts it.
    TiXmlElement* profile = NthProfile(ProfilesNode(&doc), chosen);
    if (!profile || !index) {
        if (usb)
            S2PC_TRACE(" Could not find profiles node. Error='%s'. Exiting.\n", doc.ErrorDesc());
        else
            S2PC_TRACE(" Could not find profiles node. Error='%s'. Exiting. \n", doc.ErrorDesc());
        return -1;
    }

    S2PC_TRACE(usb ? " call deviceprofile2qvrprofile()" : " call deviceprofile2qvrprofile() \n");
    ApplySelection(select, profile);
    S2PC_TRACE(usb ? " ** merge result **" : " ** merge result ** \n");
    return 0;
}

} // namespace SXMLProtocolHelper
