// Small node and answer-text helpers shared by the dependency engine and its rules.
#pragma once

#include <libxml/tree.h>

#include <algorithm>
#include <string>
#include <utility>

#include <plat/text.h>
#include <plat/xml.h>

#include "common/XmlText.h"
#include "settings/DependencyEngine.h"

namespace DependencyXml {

// The name of an element node as wide text; empty for other nodes.
inline std::wstring NameOf(const xmlNode* node)
{
    return plat::fromUtf8(plat::xml::nameOf(node));
}

// The XML text of a node as the parser writes it.
inline std::wstring XmlOf(const xmlNode* node)
{
    return plat::fromUtf8(plat::xml::serializeNode(node));
}

// Every attribute of an element (namespace declarations included) in UTF-8, ordered by name.
inline DependencyAttributes AttributesOf(const xmlNode* node)
{
    DependencyAttributes out;
    if (!plat::xml::isElement(node))
        return out;
    for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next)
        out.emplace_back(ns->prefix ? "xmlns:" + plat::xml::str(ns->prefix) : "xmlns",
                         plat::xml::str(ns->href));
    for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        std::string name = plat::xml::str(a->name);
        if (a->ns != nullptr && a->ns->prefix != nullptr)
            name = plat::xml::str(a->ns->prefix) + ":" + name;
        std::string value;
        if (a->children != nullptr && a->children->next == nullptr && a->children->type == XML_TEXT_NODE) {
            value = plat::xml::str(a->children->content);
        } else {
            xmlChar* text = xmlNodeListGetString(node->doc, a->children, 1);
            value = plat::xml::str(text);
            xmlFree(text);
        }
        out.emplace_back(std::move(name), std::move(value));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The first element named exactly `name` in document order within a subtree, its top included.
inline xmlNode* FindElement(xmlNode* top, const std::string& name)
{
    if (!plat::xml::isElement(top))
        return nullptr;
    if (plat::xml::isElementNamed(top, name))
        return top;
    for (xmlNode* child : plat::xml::childElements(top))
        if (xmlNode* found = FindElement(child, name))
            return found;
    return nullptr;
}

// Replaces the first element of a name with one holding the value, appended, the value unescaped.
inline void SetTag(std::wstring& text, const std::wstring& name, const std::wstring& value)
{
    XmlText::RemoveTag(text, name);
    auto [open, close] = XmlText::TagPair(name);
    text += open;
    text += value;
    text += close;
}

} // namespace DependencyXml
