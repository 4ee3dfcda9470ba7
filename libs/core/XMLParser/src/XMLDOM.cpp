// DOM handles over libxml2 and the node helpers the wrapper classes share.
#include "XMLParser/XMLDOM.h"

#include "plat/text.h"
#include "plat/xml.h"

#include <cwchar>

namespace QVR::XMLParser {

// Frees the cut-out nodes, then the document.
XMLDocHolder::~XMLDocHolder()
{
    for (xmlNode* n : m_detached)
        xmlFreeNode(n);
    if (m_doc)
        xmlFreeDoc(m_doc);
}

// Unlinks a node and keeps it for the document's life.
void XMLDocHolder::detach(xmlNode* n)
{
    if (!n)
        return;
    xmlUnlinkNode(n);
    m_detached.push_back(n);
}

// The error's message text.
CString _com_error::ErrorMessage() const
{
    switch (m_hr) {
    case E_POINTER:
        return L"Invalid pointer";
    case E_OUTOFMEMORY:
        return L"Not enough memory resources are available to complete this operation.";
    case E_INVALIDARG:
        return L"The parameter is incorrect.";
    case E_FAIL:
        return L"Unspecified error";
    default:
        break;
    }
    wchar_t buf[64];
    const auto code = static_cast<std::uint32_t>(m_hr);
    // codes of the interface facility from 0x200 on are the dispatch errors
    if (code >= 0x80040200u && code <= 0x8004FFFFu)
        std::swprintf(buf, 64, L"IDispatch error #%d", static_cast<int>(code - 0x80040200u));
    else
        std::swprintf(buf, 64, L"Unknown error 0x%0lX", static_cast<unsigned long>(code));
    return buf;
}

namespace dom {

// Node name as the DOM gives it.
CString nodeName(const xmlNode* n)
{
    if (!n)
        return {};
    switch (n->type) {
    case XML_TEXT_NODE:
        return L"#text";
    case XML_CDATA_SECTION_NODE:
        return L"#cdata-section";
    case XML_COMMENT_NODE:
        return L"#comment";
    case XML_DOCUMENT_NODE:
        return L"#document";
    case XML_DOCUMENT_FRAG_NODE:
        return L"#document-fragment";
    default:
        break;
    }
    std::string name = plat::xml::str(n->name);
    if ((n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns && n->ns->prefix)
        name = plat::xml::str(n->ns->prefix) + ":" + name;
    return plat::fromUtf8(name);
}

// Node value as text.
CString nodeValue(const xmlNode* n)
{
    if (!n)
        return {};
    switch (n->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
    case XML_ATTRIBUTE_NODE:
        return plat::fromUtf8(plat::xml::textOf(n));
    default:
        return {};
    }
}

// Text content of a node.
CString nodeText(const xmlNode* n)
{
    return n ? plat::fromUtf8(plat::xml::textOf(n)) : CString();
}

// Serialised markup of a node.
CString nodeXML(const xmlNode* n)
{
    return n ? plat::fromUtf8(plat::xml::serializeNode(n)) : CString();
}

// Number of child nodes.
long childCount(const xmlNode* n)
{
    long c = 0;
    if (!n)
        return 0;
    for (const xmlNode* k = n->children; k; k = k->next)
        ++c;
    return c;
}

// Child at a position from 0.
xmlNode* childAt(const xmlNode* n, long i)
{
    if (!n || i < 0)
        return nullptr;
    xmlNode* k = n->children;
    for (; k && i > 0; k = k->next)
        --i;
    return k;
}

// Throws E_POINTER for a null object.
void require(const void* p)
{
    if (!p)
        throw _com_error(E_POINTER);
}

} // namespace dom

} // namespace QVR::XMLParser
