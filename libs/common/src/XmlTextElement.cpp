#include "common/XmlTextElement.h"

#include "common/ComError.h"
#include "common/XmlText.h"

#include <plat/text.h>
#include <plat/xml.h>

#include <cstdint>

namespace {

// A character a parse keeps as it is in element text.
bool keptInText(wchar_t c)
{
    const auto u = static_cast<std::uint32_t>(c);
    return u == 0x9 || u == 0xA || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD) ||
           (u >= 0x10000 && u <= 0x10FFFF);
}

// A plain ASCII name, no namespace declaration.
bool plainName(const std::wstring& name)
{
    if (name.empty() || name.rfind(L"xmlns", 0) == 0)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const wchar_t c = name[i];
        const bool letter = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_';
        if (!letter && (i == 0 || !((c >= L'0' && c <= L'9') || c == L'-' || c == L'.')))
            return false;
    }
    return true;
}

// Whether a parse of the markup keeps every name, value and text of the element as it is.
bool keptByParse(const XmlTextElement& e)
{
    if (!plainName(e.name))
        return false;
    for (std::size_t i = 0; i < e.attributes.size(); ++i) {
        if (!plainName(e.attributes[i].first))
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (e.attributes[j].first == e.attributes[i].first)
                return false;
    }
    for (wchar_t c : e.text)
        if (!keptInText(c))
            return false;
    for (const auto& [name, value] : e.attributes)
        for (wchar_t c : value)
            if (!keptInText(c) || c == L'\t' || c == L'\n')
                return false;
    for (const XmlTextElement& c : e.children)
        if (!keptByParse(c))
            return false;
    return true;
}

// Adds a child node or fails the call.
void add(xmlNode* parent, xmlNode* child)
{
    if (child == nullptr || xmlAddChild(parent, child) == nullptr) {
        xmlFreeNode(child);
        throw _com_error(E_OUTOFMEMORY, {}, L"qvrcommon");
    }
}

// The element's children below the node, as a parse of their markup gives them.
void appendChildren(xmlNode* node, const XmlTextElement& e)
{
    for (const XmlTextElement& c : e.children) {
        xmlNode* child = xmlNewDocNode(node->doc, nullptr, plat::xml::xs(plat::toUtf8(c.name).c_str()), nullptr);
        add(node, child);
        for (const auto& [name, value] : c.attributes)
            if (xmlNewProp(child, plat::xml::xs(plat::toUtf8(name).c_str()),
                           plat::xml::xs(plat::toUtf8(value).c_str())) == nullptr)
                throw _com_error(E_OUTOFMEMORY, {}, L"qvrcommon");
        if (!c.children.empty())
            appendChildren(child, c);
        else if (!c.text.empty())
            add(child, xmlNewDocText(node->doc, plat::xml::xs(plat::toUtf8(c.text).c_str())));
    }
}

} // namespace

std::wstring XmlTextElement::Markup() const
{
    std::wstring out = L"<" + name;
    for (const auto& [n, v] : attributes)
        out += L" " + n + L"=\"" + XmlText::EscapeAttribute(v) + L"\"";
    if (!attributes.empty() && children.empty() && text.empty())
        return out + L"/>";
    out += L">";
    out += children.empty() ? XmlText::Escape(text) : ChildrenMarkup();
    return out + L"</" + name + L">";
}

std::wstring XmlTextElement::ChildrenMarkup() const
{
    std::wstring out;
    for (const XmlTextElement& c : children)
        out += c.Markup();
    return out;
}

// The node keeps its place; its old content is freed.
bool XmlTextElement::ReplaceContentOf(xmlNode* node) const
{
    if (node == nullptr || node->type != XML_ELEMENT_NODE || node->doc == nullptr || node->parent == nullptr ||
        node->properties != nullptr || node->ns != nullptr || node->nsDef != nullptr || !keptByParse(*this))
        return false;
    for (xmlNode* c = node->children; c != nullptr;) {
        xmlNode* next = c->next;
        xmlUnlinkNode(c);
        xmlFreeNode(c);
        c = next;
    }
    appendChildren(node, *this);
    return true;
}
