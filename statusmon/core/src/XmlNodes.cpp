#include "XmlNodes.h"

#include "plat/text.h"

namespace xmlnodes {

namespace {

// Whether the node is text made only of blanks.
bool blankText(const xmlNode* node)
{
    if (node->type != XML_TEXT_NODE)
        return false;
    const std::string content = plat::xml::str(node->content);
    return content.find_first_not_of(" \t\r\n") == std::string::npos;
}

} // namespace

// Every child but blank text.
std::vector<xmlNode*> children(const xmlNode* node)
{
    std::vector<xmlNode*> out;
    if (!node)
        return out;
    for (xmlNode* c = node->children; c; c = c->next)
        if (!blankText(c))
            out.push_back(c);
    return out;
}

// The node's text content as wide text.
std::wstring text(const xmlNode* node)
{
    return plat::fromUtf8(plat::xml::textOf(node));
}

// The attribute's text children joined.
std::wstring value(const xmlAttr* attribute)
{
    if (!attribute)
        return {};
    xmlChar* v = xmlNodeListGetString(attribute->doc, attribute->children, 1);
    const std::wstring out = plat::fromUtf8(plat::xml::str(v));
    xmlFree(v);
    return out;
}

// The name with a-z made A-Z.
std::wstring upperName(const xmlAttr* attribute)
{
    return plat::toUpperAscii(std::wstring_view(plat::fromUtf8(plat::xml::str(attribute->name))));
}

// A depth-first walk from the root, without recursion.
xmlNode* firstElementNamed(const xmlDoc* doc, const std::string& name)
{
    xmlNode* node = plat::xml::rootElement(doc);
    while (node) {
        if (plat::xml::isElementNamed(node, name))
            return node;
        if (node->children && node->type == XML_ELEMENT_NODE) {
            node = node->children;
            continue;
        }
        while (node && !node->next)
            node = node->parent && node->parent->type == XML_ELEMENT_NODE ? node->parent : nullptr;
        if (node)
            node = node->next;
    }
    return nullptr;
}

} // namespace xmlnodes
