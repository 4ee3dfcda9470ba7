#include "AlertXml.h"

#include "plat/text.h"
#include "plat/xml.h"

namespace AlertXml {

// The first node of the path, null on a malformed path or none.
xmlNode* Select(MsXmlWrapper& doc, const std::wstring& path, xmlNode* context)
{
    if (!doc.IsLoaded())
        return nullptr;
    return plat::xml::selectSingle(doc.GetDocument().get(), plat::toUtf8(path), context);
}

// The text of the path's node.
bool TextByPath(MsXmlWrapper& doc, const std::wstring& path, std::wstring& text)
{
    xmlNode* node = Select(doc, path);
    if (node == nullptr)
        return false;
    text = plat::fromUtf8(plat::xml::textOf(node));
    return true;
}

// The path's node gets the text as its content.
bool SetTextByPath(MsXmlWrapper& doc, const std::wstring& path, const std::wstring& text)
{
    xmlNode* node = Select(doc, path);
    if (node == nullptr)
        return false;
    SetText(node, text);
    return true;
}

// Drops the node's children and adds the text unparsed (it is escaped when serialised).
void SetText(xmlNode* node, const std::wstring& text)
{
    if (node == nullptr)
        return;
    xmlNodeSetContent(node, nullptr);
    const std::string utf8 = plat::toUtf8(text);
    xmlNodeAddContentLen(node, plat::xml::xs(utf8.c_str()), static_cast<int>(utf8.size()));
}

// The attribute set on the element, replacing one of the same name.
bool SetAttribute(xmlNode* node, const std::wstring& name, const std::wstring& value)
{
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return false;
    xmlSetProp(node, plat::xml::xs(plat::toUtf8(name).c_str()), plat::xml::xs(plat::toUtf8(value).c_str()));
    return true;
}

// The wrapper's content replacement, its failures stopped here.
bool ReplaceElementContent(xmlNode* node, const std::wstring& innerXml)
{
    if (node == nullptr)
        return false;
    try {
        return MsXmlWrapper::ReplaceNodeXml(node, innerXml) == 0;
    } catch (...) {
        return false;
    }
}

// The children's markup.
std::wstring ChildrenXml(xmlNode* node)
{
    std::wstring out;
    MsXmlWrapper::GetChildrenXml(node, out);
    return out;
}

// One node's markup.
std::wstring NodeXml(const xmlNode* node)
{
    return node == nullptr ? std::wstring() : plat::fromUtf8(plat::xml::serializeNode(node));
}

// Every top-level node's markup.
std::wstring DocumentXml(const MsXmlWrapper& doc)
{
    std::wstring out;
    if (!doc.IsLoaded())
        return out;
    for (const xmlNode* n = doc.GetDocument()->children; n != nullptr; n = n->next) {
        if (out.empty())
            out = NodeXml(n);
        else
            out += NodeXml(n);
    }
    return out;
}

} // namespace AlertXml
