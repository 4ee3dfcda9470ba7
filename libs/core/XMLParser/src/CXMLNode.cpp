// Node object with child lookups by position, name and attribute constraint, and edits.
#include "XMLParser/CXMLNode.h"

#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"

namespace QVR::XMLParser {

namespace {

// The attribute map of a node: its own for an element, none otherwise.
IXMLDOMNamedNodeMapPtr attributesOf(const IXMLDOMNodePtr& n)
{
    if (n.get() && n.get()->type == XML_ELEMENT_NODE)
        return IXMLDOMNamedNodeMapPtr(n);
    return IXMLDOMNamedNodeMapPtr();
}

} // namespace

// Unbound node.
CXMLNode::CXMLNode() : m_lChildCnt(0), m_bExist(0) {}

// Binds to a node with the given child count.
CXMLNode::CXMLNode(IXMLDOMNodePtr node, long childCount)
    : m_lChildCnt(childCount), m_bExist(1), m_pNode(std::move(node))
{
    if (xmlNode* n = m_pNode.get()) {
        m_strXML = dom::nodeXML(n);
        m_strName = dom::nodeName(n);
        m_strText = dom::nodeText(n);
    }
}

// Copies counts, flags, strings and handles and takes over the child and attribute objects.
CXMLNode::CXMLNode(CXMLNode& other)
    : m_lChildCnt(other.m_lChildCnt), m_bExist(other.m_bExist), m_strValue(other.m_strValue),
      m_strName(other.m_strName), m_strText(other.m_strText), m_strChildValue(other.m_strChildValue),
      m_strXML(other.m_strXML), m_pChild(std::move(other.m_pChild)), m_pAttrib(std::move(other.m_pAttrib)),
      m_pNode(other.m_pNode), m_pAttribMap(other.m_pAttribMap)
{
}

// Same as the copy: takes over the child and attribute objects.
CXMLNode::CXMLNode(CXMLNode&& other) : CXMLNode(static_cast<CXMLNode&>(other)) {}

// Frees the child and attribute objects and releases the handles.
CXMLNode::~CXMLNode() = default;

// Describes the looked-up child: a node object bound to it and an attribute object over it.
void CXMLNode::takeChild(xmlNode* child)
{
    IXMLDOMNodePtr c(m_pNode.holder(), child);
    m_pAttribMap = attributesOf(c);
    m_pAttrib = std::make_unique<CXMLAttrib>(m_pAttribMap);
    m_pChild = std::make_unique<CXMLNode>(c, dom::childCount(child));
}

// Looks up the child at a position; out of range leaves m_bExist 0 and the rest unchanged.
CXMLNode& CXMLNode::operator[](int index)
{
    xmlNode* bound = m_pNode.get();
    dom::require(bound);
    long n = dom::childCount(bound);
    m_strValue = dom::nodeValue(bound);
    if (index < 0 || index >= n) {
        m_bExist = 0;
        return *this;
    }
    xmlNode* child = dom::childAt(bound, index);
    m_strName = dom::nodeName(child);
    m_strText = dom::nodeText(child);
    m_strChildValue = dom::nodeValue(child);
    m_strXML = dom::nodeXML(child);
    m_bExist = 1;
    takeChild(child);
    return *this;
}

// Looks up the first child of the given name (exact, case-sensitive); nothing is created.
CXMLNode& CXMLNode::operator[](LPCTSTR name)
{
    xmlNode* bound = m_pNode.get();
    dom::require(bound);
    CString wanted = name ? name : L"";
    for (xmlNode* child = bound->children; child; child = child->next) {
        if (dom::nodeName(child) == wanted) {
            m_strXML = dom::nodeXML(child);
            m_strName = wanted;
            m_bExist = 1;
            takeChild(child);
            return *this;
        }
    }
    m_bExist = 0;
    return *this;
}

// Looks up the first child of a name that has an attribute of the given value.
CXMLNode& CXMLNode::getchildNodewithConstraint(LPCTSTR elementName, LPCTSTR attribName, LPCTSTR attribValue)
{
    xmlNode* bound = m_pNode.get();
    dom::require(bound);
    CString name = elementName ? elementName : L"";
    CString attr = attribName ? attribName : L"";
    CString value = attribValue ? attribValue : L"";
    m_bExist = 0;
    xmlNode* stop = bound;
    for (xmlNode* child = bound->children; child; child = child->next) {
        stop = child;
        if (child->type != XML_ELEMENT_NODE || dom::nodeName(child) != name)
            continue;
        bool match = false;
        for (xmlAttr* a = child->properties; a && !match; a = a->next) {
            xmlNode* an = reinterpret_cast<xmlNode*>(a);
            match = dom::nodeName(an) == attr && dom::nodeValue(an) == value;
        }
        if (match) {
            m_bExist = 1;
            m_strXML = dom::nodeXML(child);
            break;
        }
    }
    takeChild(stop);
    return *this;
}

// Whether the binding or the last lookup found a node.
int CXMLNode::isExist()
{
    return m_bExist;
}

// Appends a child element with empty attributes of the given names; returns a node bound to it.
CXMLNode CXMLNode::Insert(CString name, std::vector<CString>& attribNames)
{
    xmlNode* bound = m_pNode.get();
    dom::require(bound);
    std::string n = plat::toUtf8(name);
    if (xmlValidateName(plat::xml::xs(n.c_str()), 0) != 0)
        throw _com_error(E_FAIL, L"invalid element name");
    if (bound->type != XML_ELEMENT_NODE && bound->type != XML_DOCUMENT_NODE)
        throw _com_error(E_FAIL, L"elements can only be added to elements");
    if (bound->type == XML_DOCUMENT_NODE && xmlDocGetRootElement(reinterpret_cast<xmlDoc*>(bound)))
        throw _com_error(E_FAIL, L"the document already has a root element");
    for (const CString& a : attribNames) {
        std::string an = plat::toUtf8(a);
        if (xmlValidateName(plat::xml::xs(an.c_str()), 0) != 0)
            throw _com_error(E_FAIL, L"invalid attribute name");
    }
    xmlNode* element = xmlNewDocNode(bound->doc, nullptr, plat::xml::xs(n.c_str()), nullptr);
    if (!element)
        throw _com_error(E_OUTOFMEMORY);
    for (const CString& a : attribNames) {
        std::string an = plat::toUtf8(a);
        if (!xmlSetProp(element, plat::xml::xs(an.c_str()), plat::xml::xs(""))) {
            xmlFreeNode(element);
            throw _com_error(E_OUTOFMEMORY);
        }
    }
    if (!xmlAddChild(bound, element)) {
        xmlFreeNode(element);
        throw _com_error(E_FAIL, L"cannot append the element");
    }
    return CXMLNode(IXMLDOMNodePtr(m_pNode.holder(), element), 0);
}

// Removes the child at a position (nothing out of range); returns 1.
int CXMLNode::Delete(int index)
{
    xmlNode* bound = m_pNode.get();
    dom::require(bound);
    if (xmlNode* child = dom::childAt(bound, index)) {
        if (m_pNode.holder())
            m_pNode.holder()->detach(child);
    }
    return 1;
}

// Removes every child from a position to the last; returns 1.
int CXMLNode::DeleteAllFrom(int index)
{
    dom::require(m_pNode.get());
    for (long j = dom::childCount(m_pNode.get()) - 1; j >= index && j >= 0; --j)
        Delete(static_cast<int>(j));
    return 1;
}

// The serialised XML of the bound node; returns 1.
int CXMLNode::getXML(CString& xml)
{
    dom::require(m_pNode.get());
    xml = dom::nodeXML(m_pNode.get());
    return 1;
}

// Replaces the bound node's text content; a failed write sets m_bExist 0 and writes a diagnostic line.
CXMLNode& CXMLNode::operator=(LPCTSTR text)
{
    xmlNode* bound = m_pNode.get();
    dom::require(bound);
    std::string t = plat::toUtf8(text ? text : L"");
    bool ok = true;
    switch (bound->type) {
    case XML_ELEMENT_NODE: {
        // cut the old children out so handles to them stay valid
        while (bound->children) {
            if (m_pNode.holder())
                m_pNode.holder()->detach(bound->children);
            else
                break;
        }
        if (!t.empty()) {
            xmlNode* tn = xmlNewDocText(bound->doc, plat::xml::xs(t.c_str()));
            ok = tn && xmlAddChild(bound, tn);
        }
        break;
    }
    case XML_ATTRIBUTE_NODE:
        ok = bound->parent && xmlSetNsProp(bound->parent, bound->ns, bound->name, plat::xml::xs(t.c_str()));
        break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
        xmlNodeSetContent(bound, plat::xml::xs(t.c_str()));
        break;
    default:
        ok = false;
        break;
    }
    if (!ok) {
        plat::trace(L"Writing not success");
        m_bExist = 0;
    }
    return *this;
}

// Same as CopyInstance.
CXMLNode& CXMLNode::operator=(CXMLNode& other)
{
    CopyInstance(other, false);
    return *this;
}

// Takes over the other node's child and attribute objects and shares its binding.
void CXMLNode::CopyInstance(CXMLNode& other, bool)
{
    if (&other == this)
        return;
    // `other` may be owned by this object (its child); take everything before replacing.
    std::unique_ptr<CXMLNode> child = std::move(other.m_pChild);
    std::unique_ptr<CXMLAttrib> attrib = std::move(other.m_pAttrib);
    IXMLDOMNamedNodeMapPtr map = other.m_pAttribMap;
    IXMLDOMNodePtr node = other.m_pNode;
    long count = other.m_lChildCnt;
    m_pAttribMap = map;
    m_pNode = node;
    m_lChildCnt = count;
    m_pAttrib = std::move(attrib);
    m_pChild = std::move(child);
}

} // namespace QVR::XMLParser
