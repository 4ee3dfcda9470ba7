// The DOM handles the XML wrapper holds: a document, a node and an element's attribute map, each
// keeping the document alive while any handle to it lives. Plus the exception DOM failures raise.
#pragma once

#include "plat/types.h"

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

namespace QVR::XMLParser {

using CString = std::wstring;
using LPCTSTR = const wchar_t*;

// A parsed document and the nodes cut out of it, freed together when the last handle goes.
class XMLDocHolder {
public:
    explicit XMLDocHolder(xmlDoc* doc) : m_doc(doc) {}
    ~XMLDocHolder();
    XMLDocHolder(const XMLDocHolder&) = delete;
    XMLDocHolder& operator=(const XMLDocHolder&) = delete;

    xmlDoc* doc() const { return m_doc; }
    // Unlinks a node from its tree and keeps it until the document goes, so handles to it stay valid.
    void detach(xmlNode* n);

private:
    xmlDoc* m_doc;
    std::vector<xmlNode*> m_detached;
};

// A document handle (null when empty).
class IXMLDOMDocumentPtr {
public:
    IXMLDOMDocumentPtr() = default;
    explicit IXMLDOMDocumentPtr(std::shared_ptr<XMLDocHolder> h) : m_holder(std::move(h)) {}
    xmlDoc* get() const { return m_holder ? m_holder->doc() : nullptr; }
    const std::shared_ptr<XMLDocHolder>& holder() const { return m_holder; }
    explicit operator bool() const { return get() != nullptr; }
    void Release() { m_holder.reset(); }

private:
    std::shared_ptr<XMLDocHolder> m_holder;
};

// A node handle (element, text, attribute...; null when empty).
class IXMLDOMNodePtr {
public:
    IXMLDOMNodePtr() = default;
    IXMLDOMNodePtr(std::shared_ptr<XMLDocHolder> h, xmlNode* n) : m_holder(std::move(h)), m_node(n) {}
    xmlNode* get() const { return m_node; }
    const std::shared_ptr<XMLDocHolder>& holder() const { return m_holder; }
    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const IXMLDOMNodePtr& o) const { return m_node == o.m_node; }
    void Release()
    {
        m_node = nullptr;
        m_holder.reset();
    }

private:
    std::shared_ptr<XMLDocHolder> m_holder;
    xmlNode* m_node = nullptr;
};

// The attribute map of one element (null when empty).
class IXMLDOMNamedNodeMapPtr {
public:
    IXMLDOMNamedNodeMapPtr() = default;
    explicit IXMLDOMNamedNodeMapPtr(const IXMLDOMNodePtr& element) : m_element(element) {}
    xmlNode* element() const { return m_element.get(); }
    const IXMLDOMNodePtr& owner() const { return m_element; }
    explicit operator bool() const { return m_element.get() != nullptr; }
    void Release() { m_element.Release(); }

private:
    IXMLDOMNodePtr m_element;
};

// A DOM failure: its result code, a source and a description.
class _com_error {
public:
    explicit _com_error(HRESULT hr, CString description = {}, CString source = L"QVR.XMLParser")
        : m_hr(hr), m_description(std::move(description)), m_source(std::move(source))
    {
    }
    HRESULT Error() const { return m_hr; }
    const CString& Description() const { return m_description; }
    const CString& Source() const { return m_source; }
    // The error's message text ("IDispatch error #n" or "Unknown error 0x..." when there is no text
    // for the code).
    CString ErrorMessage() const;

private:
    HRESULT m_hr;
    CString m_description;
    CString m_source;
};

// What a failed load or save reports.
struct XMLParseError {
    long errorCode = 0;
    long line = 0;
    CString url;
    CString reason;
    CString srcText;
};

namespace dom {
// Node name as the DOM gives it ("#text", "#comment"... for nodes without a tag name).
CString nodeName(const xmlNode* n);
// Node value as text: the content of text, CDATA, comment and attribute nodes; empty otherwise.
CString nodeValue(const xmlNode* n);
// Text content of a node and its descendants.
CString nodeText(const xmlNode* n);
// Serialised markup of a node.
CString nodeXML(const xmlNode* n);
// Number of child nodes (attributes of an attribute node are not counted).
long childCount(const xmlNode* n);
// Child at a position from 0, null when out of range.
xmlNode* childAt(const xmlNode* n, long i);
// Throws E_POINTER for a null node.
void require(const void* p);
} // namespace dom

} // namespace QVR::XMLParser
