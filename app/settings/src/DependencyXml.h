// Small node and answer-text helpers shared by the dependency engine and its rules.
#pragma once

#include <libxml/tree.h>

#include <string>

#include <plat/text.h>
#include <plat/xml.h>

#include "common/XmlText.h"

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
