// The capability reader of the scan-to-PC program.
#include "SCapXmlProtocol.h"

#include "TavS2PCLog.h"
#include "XmlNodes.h"

namespace SXMLProtocolHelper {
namespace {

// The Value of HTTPURL/`which` below Scan2PCInfo; empty when missing or unfit for a request line.
std::string RequestPath(const TiXmlDocument& doc, const char* which)
{
    std::string v = AttributeText(FindPath(&doc, {"root", "DeviceCapability", "SoftwareInterfaceInfo",
                                                  "Scan2PC", "Scan2PCInfo", "HTTPURL", which}),
                                  "Value");
    if (!v.empty() && !IsRequestPath(v)) {
        S2PC_ERROR("Request path refused: not a printable path without blanks");
        return {};
    }
    return v;
}

} // namespace

// Makes the object.
SCapXmlProtocol::SCapXmlProtocol()
{
    S2PC_TRACE(" SCapXmlProtocol()\n");
}

// Makes the object.
SCapXmlProtocol::SCapXmlProtocol(const char* text) : SCapXmlProtocol()
{
    ParseXml(m_doc, text ? text : "", TIXML_ENCODING_UTF8);
    if (m_doc.Error())
        S2PC_TRACE(" ERROR : %s : %s \n", m_doc.Value(), m_doc.ErrorDesc());
}

SCapXmlProtocol::SCapXmlProtocol(const std::string& text) : SCapXmlProtocol(text.c_str()) {}

// Releases the object.
SCapXmlProtocol::~SCapXmlProtocol()
{
    S2PC_TRACE(" ~SCapXmlProtocol()\n");
}

// Loads a document text.
int SCapXmlProtocol::SetSource(const char* text)
{
    S2PC_TRACE(" SetSource()\n");
    ParseXml(m_doc, text ? text : "", TIXML_ENCODING_UTF8);
    if (m_doc.Error()) {
        S2PC_TRACE(" Error in %s: %s \n", m_doc.Value(), m_doc.ErrorDesc());
        return 0;
    }
    return 1;
}

// Loads a document text.
int SCapXmlProtocol::SetSource(const std::string& text)
{
    return SetSource(text.c_str());
}

// The application-list path, "/QVR/ScanFaxToPC.cgi" when missing or empty.
std::string SCapXmlProtocol::GetPostURL()
{
    S2PC_TRACE(" GetPostURL()\n");
    std::string v = RequestPath(m_doc, "POST");
    if (v.empty()) {
        S2PC_TRACE(" ePostUrl Element is empty!!!!\n");
        v = "/QVR/ScanFaxToPC.cgi";
    }
    return v;
}

// The user-selection path, "/QVR/UserSelect.xml" when missing or empty.
std::string SCapXmlProtocol::GetGetURL()
{
    S2PC_TRACE(" GetGetURL()\n");
    std::string v = RequestPath(m_doc, "GET");
    if (v.empty())
        v = "/QVR/UserSelect.xml";
    S2PC_TRACE(" GetURL(%s) \n", v.c_str());
    return v;
}

// The model name, empty when missing.
std::string SCapXmlProtocol::GetModelName()
{
    S2PC_TRACE(" GetModelName()\n");
    std::string v = ElementText(FindPath(&m_doc, {"root", "DeviceCapability", "ProductInfo", "ModelName"}));
    S2PC_TRACE(" GetModelName(%s) \n", v.c_str());
    return v;
}

} // namespace SXMLProtocolHelper
