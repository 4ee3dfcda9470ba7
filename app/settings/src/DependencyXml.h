// Small node and answer-text helpers shared by the dependency engine and its rules.
#pragma once

#include <libxml/tree.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include <plat/text.h>
#include <plat/xml.h>

#include "common/XmlText.h"
#include "settings/DependencyEngine.h"

namespace DependencyXml {

// Whether a UTF-8 text is plain ASCII.
inline bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Sets `out` to the wide form of a UTF-8 text, reusing its storage when the text is ASCII.
inline void AssignWide(std::wstring& out, std::string_view utf8)
{
    if (!IsAscii(utf8)) {
        out = plat::fromUtf8(utf8);
        return;
    }
    out.resize(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i)
        out[i] = static_cast<wchar_t>(utf8[i]);
}

// Sets `out` to the name of an element node as wide text; empty for other nodes.
inline void NameInto(const xmlNode* node, std::wstring& out)
{
    if (!plat::xml::isElement(node))
        out.clear();
    else if (node->ns != nullptr && node->ns->prefix != nullptr)
        AssignWide(out, plat::xml::nameOf(node));
    else if (node->name == nullptr)
        out.clear();
    else
        AssignWide(out, reinterpret_cast<const char*>(node->name));
}

// The name of an element node as wide text; empty for other nodes.
inline std::wstring NameOf(const xmlNode* node)
{
    std::wstring name;
    NameInto(node, name);
    return name;
}

// The number of child elements of a node.
inline std::size_t CountChildElements(const xmlNode* node)
{
    std::size_t count = 0;
    for (xmlNode* child : plat::xml::childElements(node)) {
        (void)child;
        ++count;
    }
    return count;
}

// The XML text of a node as the parser writes it.
inline std::wstring XmlOf(const xmlNode* node)
{
    std::wstring out;
    AssignWide(out, plat::xml::serializeNode(node));
    return out;
}

// Sets `out` to every attribute of an element (namespace declarations included) in UTF-8,
// ordered by name.
inline void AttributesInto(const xmlNode* node, DependencyAttributes& out)
{
    out.clear();
    if (!plat::xml::isElement(node))
        return;
    std::size_t count = 0;
    for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next)
        ++count;
    for (const xmlAttr* a = node->properties; a != nullptr; a = a->next)
        ++count;
    out.reserve(count);
    for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next)
        out.emplace_back(ns->prefix ? "xmlns:" + plat::xml::str(ns->prefix) : "xmlns",
                         plat::xml::str(ns->href));
    for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        auto& [name, value] = out.emplace_back();
        if (a->ns != nullptr && a->ns->prefix != nullptr) {
            name = plat::xml::str(a->ns->prefix);
            name += ':';
        }
        if (a->name != nullptr)
            name += reinterpret_cast<const char*>(a->name);
        if (a->children != nullptr && a->children->next == nullptr && a->children->type == XML_TEXT_NODE) {
            if (a->children->content != nullptr)
                value = reinterpret_cast<const char*>(a->children->content);
        } else {
            xmlChar* text = xmlNodeListGetString(node->doc, a->children, 1);
            value = plat::xml::str(text);
            xmlFree(text);
        }
    }
    // Most elements have one or two attributes: sorted by insertion.
    for (std::size_t i = 1; i < out.size(); ++i)
        for (std::size_t j = i; j > 0 && out[j] < out[j - 1]; --j)
            std::swap(out[j], out[j - 1]);
}

// Every attribute of an element (namespace declarations included) in UTF-8, ordered by name.
inline DependencyAttributes AttributesOf(const xmlNode* node)
{
    DependencyAttributes out;
    AttributesInto(node, out);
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
