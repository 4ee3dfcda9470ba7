// Attribute-set view over one element's attributes.
#include "XMLParser/CXMLAttrib.h"

#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"

namespace QVR::XMLParser {

namespace {

// Number of attributes of an element.
int attributeCount(const xmlNode* element)
{
    int c = 0;
    if (element && element->type == XML_ELEMENT_NODE)
        for (const xmlAttr* a = element->properties; a; a = a->next)
            ++c;
    return c;
}

// First attribute of an element.
xmlAttr* firstAttribute(const xmlNode* element)
{
    return element && element->type == XML_ELEMENT_NODE ? element->properties : nullptr;
}

} // namespace

// Empty view: no map, no current attribute.
CXMLAttrib::CXMLAttrib() : m_nCount(0), m_bExist(0) {}

// View over an attribute map with no current attribute.
CXMLAttrib::CXMLAttrib(IXMLDOMNamedNodeMapPtr attribMap)
    : m_nCount(0), m_bExist(0), m_pAttribMap(std::move(attribMap))
{
}

// Copies every member, sharing the DOM handles.
CXMLAttrib::CXMLAttrib(const CXMLAttrib& other) = default;

// Copies every member, sharing the DOM handles.
CXMLAttrib& CXMLAttrib::operator=(const CXMLAttrib& other) = default;

// Releases the DOM handles.
CXMLAttrib::~CXMLAttrib() = default;

// Makes the attribute of the given name current; m_bExist 0 and the rest unchanged when absent.
CXMLAttrib& CXMLAttrib::operator[](LPCTSTR name)
{
    dom::require(m_pAttribMap.element());
    const xmlNode* element = m_pAttribMap.element();
    m_nCount = attributeCount(element);
    CString wanted = name ? name : L"";
    for (xmlAttr* a = firstAttribute(element); a; a = a->next) {
        xmlNode* n = reinterpret_cast<xmlNode*>(a);
        if (dom::nodeName(n) == wanted) {
            m_strName = wanted;
            m_strValue = dom::nodeValue(n);
            m_pAttribNode = IXMLDOMNodePtr(m_pAttribMap.owner().holder(), n);
            m_bExist = 1;
            return *this;
        }
    }
    m_bExist = 0;
    return *this;
}

// Makes the attribute at a position current; out of range gives the fixed miss texts.
CXMLAttrib& CXMLAttrib::operator[](int index)
{
    dom::require(m_pAttribMap.element());
    const xmlNode* element = m_pAttribMap.element();
    m_nCount = attributeCount(element);
    if (index < 0) {
        m_strName = L"No Attrib with specified index";
        m_strValue = L"Crossed Min range";
        m_bExist = 0;
        return *this;
    }
    if (index >= m_nCount) {
        m_strName = L"No Attrib with specified index";
        m_strValue = L"Exceed Max range";
        m_bExist = 0;
        return *this;
    }
    xmlAttr* a = firstAttribute(element);
    for (int i = 0; i < index; ++i)
        a = a->next;
    xmlNode* n = reinterpret_cast<xmlNode*>(a);
    m_pAttribNode = IXMLDOMNodePtr(m_pAttribMap.owner().holder(), n);
    m_strName = dom::nodeName(n);
    m_strValue = dom::nodeValue(n);
    m_bExist = 1;
    return *this;
}

// Sets the current attribute's value; without one (or when the write fails) m_bExist becomes 0
// and a diagnostic line is written.
CXMLAttrib& CXMLAttrib::operator=(LPCTSTR value)
{
    m_strValue = value ? value : L"";
    xmlNode* n = m_pAttribNode.get();
    if (!n || n->type != XML_ATTRIBUTE_NODE || !n->parent) {
        plat::trace(L"Invalid Attribute name");
        m_bExist = 0;
        return *this;
    }
    std::string v = plat::toUtf8(m_strValue);
    if (!xmlSetNsProp(n->parent, n->ns, n->name, plat::xml::xs(v.c_str()))) {
        plat::trace(L"Invalid Attribute name");
        m_bExist = 0;
    }
    return *this;
}

// Adds an empty attribute of the given name to the map and makes it current.
CXMLAttrib& CXMLAttrib::Insert(LPCTSTR name, IXMLDOMNodePtr node)
{
    dom::require(m_pAttribMap.element());
    dom::require(node.get());
    std::string n = plat::toUtf8(name ? name : L"");
    if (xmlValidateName(plat::xml::xs(n.c_str()), 0) != 0)
        throw _com_error(E_FAIL, L"invalid attribute name");
    xmlNode* element = m_pAttribMap.element();
    if (element->type != XML_ELEMENT_NODE)
        throw _com_error(E_FAIL, L"attributes belong to elements only");
    xmlAttr* a = xmlSetProp(element, plat::xml::xs(n.c_str()), plat::xml::xs(""));
    if (!a)
        throw _com_error(E_OUTOFMEMORY);
    m_strName = name;
    m_pAttribNode = IXMLDOMNodePtr(m_pAttribMap.owner().holder(), reinterpret_cast<xmlNode*>(a));
    m_bExist = 1;
    return *this;
}

} // namespace QVR::XMLParser
