#include "InfoDocument.h"

#include "plat/replacefile.h"
#include "plat/text.h"

#include <filesystem>

namespace QVR::DetailInfo {

// Loads the file; a document with another root counts as not loaded.
InfoDocument::InfoDocument(const std::wstring& path, const std::wstring& root) : path_(path)
{
    plat::xml::ParseOptions opt;
    opt.dropBlanks = true;
    plat::xml::ParseResult r = plat::xml::parseFile(std::filesystem::path(plat::toUtf8(path)), opt);
    if (!r)
        return;
    xmlNode* top = plat::xml::rootElement(r.doc.get());
    if (!top || plat::xml::nameOf(top) != plat::toUtf8(root))
        return;
    doc_ = std::move(r.doc);
}

// Writes back what the handler changed.
InfoDocument::~InfoDocument()
{
    Save();
}

// The section element under the root.
xmlNode* InfoDocument::Section(const std::wstring& name)
{
    if (!doc_)
        return nullptr;
    return plat::xml::firstChildElement(plat::xml::rootElement(doc_.get()), plat::toUtf8(name));
}

// Replaces the file with the document as it stands.
bool InfoDocument::Save()
{
    if (!doc_)
        return false;
    plat::ReplacementFile file(std::filesystem::path(plat::toUtf8(path_)));
    if (!file.isOpen())
        return false;
    const std::string text = plat::xml::serializeDoc(doc_.get());
    return file.write(text) && file.commit();
}

// The element children.
std::vector<xmlNode*> InfoDocument::Children(xmlNode* node)
{
    std::vector<xmlNode*> out;
    if (node)
        for (xmlNode* c = node->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                out.push_back(c);
    return out;
}

// The attribute as wide text.
std::wstring InfoDocument::Attr(const xmlNode* node, const char* name)
{
    return node ? plat::fromUtf8(plat::xml::attributeOr(node, name)) : std::wstring();
}

// Sets (or adds) the attribute.
void InfoDocument::SetAttr(xmlNode* node, const std::string& name, const std::wstring& value)
{
    if (node)
        plat::xml::setAttribute(node, name, plat::toUtf8(value));
}

// The index-th attribute.
bool InfoDocument::AttrAt(const xmlNode* node, int index, std::string& name, std::wstring& value)
{
    if (!node)
        return false;
    int i = 0;
    for (xmlAttr* a = node->properties; a; a = a->next, ++i)
        if (i == index) {
            name = plat::xml::str(a->name);
            value = plat::fromUtf8(plat::xml::attributeOr(node, name));
            return true;
        }
    return false;
}

// Sets the index-th attribute's value.
void InfoDocument::SetAttrAt(xmlNode* node, int index, const std::wstring& value)
{
    std::string name;
    std::wstring old;
    if (AttrAt(node, index, name, old))
        SetAttr(node, name, value);
}

} // namespace QVR::DetailInfo
