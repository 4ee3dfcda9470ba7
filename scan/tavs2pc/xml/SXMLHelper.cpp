// The XML helper base of the scan protocol classes.
#include "SXMLHelper.h"

#include "TavS2PCLog.h"
#include "XmlNodes.h"

#include <plat/clock.h>
#include <plat/text.h>

#include <cstdio>

namespace SXMLProtocolHelper {
namespace {

// Which path a text's URL or scan method is read from.
enum class Shape { Capability, Profile, None };

// The shape of a parsed document: a top-level "root" wins over a top-level "pcscansettings".
Shape ShapeOf(const TiXmlDocument& doc)
{
    if (FirstChildElement(&doc, "root"))
        return Shape::Capability;
    if (FirstChildElement(&doc, "pcscansettings"))
        return Shape::Profile;
    return Shape::None;
}

// The element of `leaf` below Scan2PCInfo (capability) or below pcscansettings (profile).
TiXmlElement* Scan2PCElement(const TiXmlDocument& doc, std::initializer_list<const char*> leaf)
{
    const TiXmlNode* base = nullptr;
    switch (ShapeOf(doc)) {
    case Shape::Capability:
        base =
            FindPath(&doc, {"root", "DeviceCapability", "SoftwareInterfaceInfo", "Scan2PC", "Scan2PCInfo"});
        break;
    case Shape::Profile:
        base = FirstChildElement(&doc, "pcscansettings");
        break;
    case Shape::None:
        break;
    }
    return base ? FindPath(base, leaf) : nullptr;
}

// The request path `which` (GET or POST) of a text, or "" (also for a path unfit for a request
// line).
std::string UrlOf(const std::string& text, const char* which)
{
    TiXmlDocument doc;
    ParseXml(doc, text, TIXML_ENCODING_UNKNOWN);
    TiXmlElement* e = Scan2PCElement(doc, {"HTTPURL", which});
    if (!e) {
        S2PC_ERROR("Get GetUrl Failed!");
        return {};
    }
    std::string value = AttributeText(e, "Value");
    S2PC_TRACE("GetGetURL : %s", value.c_str());
    if (!value.empty() && !IsRequestPath(value)) {
        S2PC_ERROR("Request path refused: not a printable path without blanks");
        return {};
    }
    return value;
}

} // namespace

// Makes the object.
SXMLHelper::SXMLHelper() : m_strComponent("SXMLHelper")
{
    plat::LocalTime t = plat::localNow();
    char date[32];
    char time[32];
    std::snprintf(date, sizeof date, "%04d%02d%02d", t.year, t.month, t.day);
    // Three digits of milliseconds, so that names made from the time sort by time.
    std::snprintf(time, sizeof time, "%02d%02d%02d%03d", t.hour, t.minute, t.second, t.millis);
    m_strDate = plat::fromUtf8(date);
    m_strTime = plat::fromUtf8(time);
    S2PC_TRACE("Creation Date : %s , Time : %s", date, time);
}

SXMLHelper::~SXMLHelper() = default;

// Loads a document text.
int SXMLHelper::SetSource(const char* text)
{
    ParseXml(m_doc, text ? text : "", TIXML_ENCODING_UTF8);
    if (m_doc.Error()) {
        S2PC_TRACE(" Error in %s: %s\n", m_doc.Value(), m_doc.ErrorDesc());
        return 0;
    }
    return 1;
}

// Loads a document text.
int SXMLHelper::SetSource(const std::string& text)
{
    return SetSource(text.c_str());
}

// The document printed by TinyXML's printer.
std::string SXMLHelper::GetXMLString()
{
    return PrintNode(m_doc);
}

// The printed document, kept until the next call.
const char* SXMLHelper::GetXMLCString()
{
    m_cString = GetXMLString();
    return m_cString.c_str();
}

// A new element `name` appended as the last child of `parent`.
TiXmlNode* SXMLHelper::AddChildElement(TiXmlNode* parent, const char* name)
{
    if (!parent)
        return nullptr;
    return parent->LinkEndChild(new TiXmlElement(name));
}

// The text of an element whose first child is a text node, else `def` (also for empty text).
std::string SXMLHelper::GetNodeText(TiXmlNode* node, std::string def)
{
    std::string text = ElementText(node);
    if (text.empty()) {
        S2PC_TRACE(" GetNodeText() - Node Value is None \n");
        return def;
    }
    return text;
}

// Whether the own document asks for the light scan session.
int SXMLHelper::GetScanMethod()
{
    return GetScanMethod(GetXMLString());
}

// Whether the own profile document asks for the Keshen OCR engine ("1").
int SXMLHelper::GetKeshenOcrSupport()
{
    TiXmlDocument doc;
    ParseXml(doc, GetXMLString(), TIXML_ENCODING_UNKNOWN);
    TiXmlElement* e = FindPath(&doc, {"pcscansettings", "keshenocrsupport"});
    return AttributeText(e, "Value") == "1" ? 1 : 0;
}

// 1 when the text parses without a TinyXML error.
int SXMLHelper::IsXMLDocument(const std::string& text)
{
    S2PC_TRACE(" IsXMLDocument()\n");
    TiXmlDocument doc;
    ParseXml(doc, text, TIXML_ENCODING_UNKNOWN);
    if (doc.Error()) {
        S2PC_TRACE(" Error in %s: %s \n", doc.Value(), doc.ErrorDesc());
        return 0;
    }
    return 1;
}

// 1 when a capability or profile text names the scan method "Light Pixop".
int SXMLHelper::GetScanMethod(const std::string& text)
{
    TiXmlDocument doc;
    ParseXml(doc, text, TIXML_ENCODING_UNKNOWN);
    std::string value = AttributeText(Scan2PCElement(doc, {"ScanMethod"}), "Value");
    S2PC_TRACE(" ScanMethod(%s) \n", value.c_str());
    return value == "Light Pixop" ? 1 : 0;
}

// The user-selection path of a capability or profile text, or "".
std::string SXMLHelper::GetGetURL(const std::string& text)
{
    return UrlOf(text, "GET");
}

// The application-list path of a capability or profile text, or "".
std::string SXMLHelper::GetPostURL(const std::string& text)
{
    return UrlOf(text, "POST");
}

} // namespace SXMLProtocolHelper
