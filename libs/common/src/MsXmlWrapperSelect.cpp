// The XPath-addressed text and attribute operations of MsXmlWrapper and the child lookup by an
// attribute's value.
#include "common/MsXmlWrapper.h"

#include "XmlChildPath.h"

#include <plat/text.h>
#include <plat/xml.h>

namespace {

constexpr LONG kFound = 0;
constexpr LONG kNotFound = static_cast<LONG>(ERROR_NOT_FOUND);

// The nodes a path selects below a node; a malformed path is a failed call.
std::vector<xmlNode*> selectBelow(xmlNode* node, const std::wstring& path)
{
    plat::xml::Error err;
    std::vector<xmlNode*> nodes = plat::xml::selectAll(node->doc, plat::toUtf8(path), node, &err);
    if (nodes.empty() && err.code != 0)
        throw _com_error(E_FAIL, plat::fromUtf8(err.message), L"qvrcommon");
    return nodes;
}

} // namespace

// Replaces the node's content by the text (none for an empty text).
LONG MsXmlWrapper::SetText(xmlNode* node, const std::wstring& text)
{
    if (node == nullptr)
        return kNotFound;
    if (node->doc == nullptr)
        throw _com_error(E_FAIL, L"node belongs to no document", L"qvrcommon");
    std::string t = plat::toUtf8(text);
    if (node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE) {
        // Text, comment and CDATA nodes hold their text as it is.
        xmlNodeSetContent(node, plat::xml::xs(t.c_str()));
        return kFound;
    }
    xmlNode* child = node->children;
    // A lone text child that holds the text already stays.
    if (!t.empty() && child != nullptr && child->next == nullptr && child->type == XML_TEXT_NODE &&
        child->content != nullptr && t == reinterpret_cast<const char*>(child->content))
        return kFound;
    while (child != nullptr) {
        xmlNode* next = child->next;
        xmlUnlinkNode(child);
        xmlFreeNode(child);
        child = next;
    }
    if (!t.empty()) {
        xmlNode* textNode = xmlNewDocText(node->doc, plat::xml::xs(t.c_str()));
        if (textNode == nullptr || xmlAddChild(node, textNode) == nullptr) {
            xmlFreeNode(textNode);
            throw _com_error(E_OUTOFMEMORY, {}, L"qvrcommon");
        }
    }
    return kFound;
}

// Sets the text of the first node the XPath selects.
LONG MsXmlWrapper::SelectSetText(const std::wstring& xpath, const std::wstring& text)
{
    return SetText(SelectFirst(xpath), text);
}

// Removes the first node the XPath selects from its parent; 1168 when none is selected.
LONG MsXmlWrapper::SelectRemoveNode(const std::wstring& xpath)
{
    xmlNode* node = SelectFirst(xpath);
    return RemoveNode(node);
}

// Appends a new element to the first node the XPath selects.
LONG MsXmlWrapper::SelectAppendChild(const std::wstring& xpath, const std::wstring& name,
                                     const std::wstring& text, xmlNode*& newNode)
{
    xmlNode* parent = SelectFirst(xpath);
    if (parent == nullptr)
        return kNotFound;
    return AppendElement(parent, name, text, newNode);
}

// Sets the attributes the first selected node already has.
LONG MsXmlWrapper::SelectUpdateAttributes(const std::wstring& xpath, const XmlAttributeMap& attributes)
{
    return UpdateAttributes(SelectFirst(xpath), attributes);
}

// Sets one attribute the first selected node already has.
LONG MsXmlWrapper::SelectUpdateAttribute(const std::wstring& xpath, const std::wstring& name,
                                         const std::wstring& value)
{
    return UpdateAttribute(SelectFirst(xpath), name, value);
}

// Adds the missing attributes to the first selected node, and replaces the others when asked.
LONG MsXmlWrapper::SelectSetAttributes(const std::wstring& xpath, const XmlAttributeMap& attributes,
                                       bool overwriteExisting)
{
    return SetAttributes(SelectFirst(xpath), attributes, overwriteExisting);
}

// Adds or replaces one attribute of the first selected node.
LONG MsXmlWrapper::SelectSetAttribute(const std::wstring& xpath, const std::wstring& name,
                                      const std::wstring& value)
{
    return SetAttribute(SelectFirst(xpath), name, value);
}

// The first child, or the first node of the path whose attribute equals the value; out unchanged
// for a null node.
void MsXmlWrapper::FindChildNode(xmlNode* node, const std::wstring& path, const std::wstring& attrName,
                                 const std::wstring& attrValue, xmlNode*& out)
{
    if (node == nullptr)
        return;
    if (path.empty()) {
        out = node->children;
        return;
    }
    const bool filter = !attrName.empty() && !attrValue.empty();
    const std::string name = plat::toUtf8(attrName);
    const std::string value = plat::toUtf8(attrValue);
    const XmlChildPath::Accept accept = [&](const xmlNode* n) {
        std::string v;
        return !filter || (plat::xml::attribute(n, name, v) && v == value);
    };
    XmlChildPath::Steps names;
    if (XmlChildPath::Split(path, false, names)) {
        out = XmlChildPath::First(node, names, &accept);
        return;
    }
    out = nullptr;
    for (xmlNode* n : selectBelow(node, path)) {
        if (accept(n)) {
            out = n;
            return;
        }
    }
}

// FindChildNode below the first node the XPath selects (a null node when none).
void MsXmlWrapper::SelectFindChildNode(const std::wstring& xpath, const std::wstring& path,
                                       const std::wstring& attrName, const std::wstring& attrValue,
                                       xmlNode*& out)
{
    FindChildNode(SelectFirst(xpath), path, attrName, attrValue, out);
}
