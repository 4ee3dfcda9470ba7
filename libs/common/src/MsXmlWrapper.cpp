#include "common/MsXmlWrapper.h"

#include "XmlChildPath.h"
#include "common/WholeFile.h"

#include <plat/text.h>
#include <plat/trace.h>
#include <plat/xml.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

constexpr LONG kFound = 0;
constexpr LONG kNotFound = static_cast<LONG>(ERROR_NOT_FOUND);

// The error a failed DOM call raises, naming this library as its source.
_com_error comError(HRESULT hr, std::wstring description)
{
    return _com_error(hr, std::move(description), L"qvrcommon");
}

// A document holder that frees the document with the last reference.
XmlDocumentPtr holdDocument(xmlDoc* d)
{
    return XmlDocumentPtr(d, [](xmlDoc* p) { xmlFreeDoc(p); });
}

// An empty document, as a new document without content is.
XmlDocumentPtr emptyDocument()
{
    xmlDoc* d = xmlNewDoc(plat::xml::xs("1.0"));
    if (d == nullptr)
        throw comError(E_OUTOFMEMORY, {});
    return holdDocument(d);
}

// The text of a libxml2 string as wide text.
std::wstring wide(const xmlChar* s)
{
    return plat::fromUtf8(plat::xml::str(s));
}

// The qualified name of an element or attribute ("prefix:name" when it has a prefix).
std::wstring qualifiedName(const xmlNode* n)
{
    std::string name = plat::xml::str(n->name);
    if (n->ns != nullptr && n->ns->prefix != nullptr)
        name = plat::xml::str(n->ns->prefix) + ":" + name;
    return plat::fromUtf8(name);
}

// The owner document of a node; a node that belongs to no document is a failed call.
xmlDoc* ownerDocument(const xmlNode* node)
{
    if (node->doc == nullptr)
        throw comError(E_FAIL, L"node belongs to no document");
    return node->doc;
}

// Requires an element node for attribute work.
void requireElement(const xmlNode* node)
{
    ownerDocument(node);
    if (node->type != XML_ELEMENT_NODE)
        throw comError(E_NOINTERFACE, L"node is not an element");
}

// A text given as a string is read as the text it is: a declared encoding names UTF-8 here.
std::string declareUtf8(std::string text, std::string* declared)
{
    std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || text.compare(start, 5, "<?xml") != 0)
        return text;
    std::size_t end = text.find("?>", start);
    std::size_t enc = text.find("encoding", start);
    if (end == std::string::npos || enc == std::string::npos || enc > end)
        return text;
    std::size_t q = text.find_first_of("\"'", enc);
    if (q == std::string::npos || q > end)
        return text;
    std::size_t q2 = text.find(text[q], q + 1);
    if (q2 == std::string::npos || q2 > end)
        return text;
    if (declared != nullptr)
        *declared = text.substr(q + 1, q2 - q - 1);
    text.replace(q + 1, q2 - q - 1, "UTF-8");
    return text;
}

// The given 1-based line of a text.
std::string lineOf(const std::string& text, int line)
{
    if (line < 1)
        return {};
    std::size_t pos = 0;
    for (int i = 1; i < line; ++i) {
        pos = text.find('\n', pos);
        if (pos == std::string::npos)
            return {};
        ++pos;
    }
    std::size_t end = text.find('\n', pos);
    std::string s = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!s.empty() && s.back() == '\r')
        s.pop_back();
    return s;
}

// The parse outcome of a text or the bytes of a file; the error filled when it fails.
XmlDocumentPtr parse(std::string bytes, const std::string& url, bool isText, XmlParseError& error,
                     xmlDict* names = nullptr)
{
    std::string declared;
    const std::string input = isText ? declareUtf8(std::move(bytes), &declared) : std::move(bytes);
    plat::xml::ParseOptions opt;
    opt.dropBlanks = true;
    opt.names = names;
    plat::xml::ParseResult r = plat::xml::parseMemory(input, opt, url.empty() ? nullptr : url.c_str());
    if (!r) {
        error = XmlParseError{};
        error.url = plat::fromUtf8(url);
        if (!r.errors.empty()) {
            error.errorCode = r.errors.front().code;
            error.line = r.errors.front().line;
            error.reason = plat::fromUtf8(r.errors.front().message);
            error.srcText = plat::fromUtf8(lineOf(input, error.line));
        }
        return nullptr;
    }
    if (!declared.empty()) {
        // Saving keeps the encoding the text declared.
        xmlFree(const_cast<xmlChar*>(r.doc->encoding));
        r.doc->encoding = xmlStrdup(plat::xml::xs(declared.c_str()));
    }
    return holdDocument(r.doc.release());
}

// The first node an XPath selects in a document; a malformed expression is a failed call.
xmlNode* selectFirst(xmlDoc* doc, const std::wstring& xpath)
{
    if (doc == nullptr)
        return nullptr;
    plat::xml::Error err;
    xmlNode* n = plat::xml::selectSingle(doc, plat::toUtf8(xpath), nullptr, &err);
    if (n == nullptr && err.code != 0)
        throw comError(E_FAIL, plat::fromUtf8(err.message));
    return n;
}

// Parses a fresh document for setXml and ReplaceNodeXml; its root element when it has the name.
XmlDocumentPtr parseFragment(const std::wstring& xml, const std::wstring& context, xmlNode** root,
                             const std::wstring& name)
{
    *root = nullptr;
    XmlParseError error;
    XmlDocumentPtr doc = parse(plat::toUtf8(xml), {}, true, error);
    if (!doc) {
        if (!context.empty())
            MsXmlWrapper::FormatParseError(&error, context);
        return nullptr;
    }
    xmlNode* r = xmlDocGetRootElement(doc.get());
    if (r != nullptr && qualifiedName(r) == name)
        *root = r;
    return doc;
}

// The attribute of that qualified name ("prefix:name" when it has a prefix); null when none.
xmlAttr* findAttribute(xmlNode* node, const std::string& name)
{
    for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        std::string_view local(reinterpret_cast<const char*>(a->name));
        if (a->ns == nullptr || a->ns->prefix == nullptr) {
            if (local == name)
                return a;
        } else if (plat::xml::str(a->ns->prefix) + ":" + std::string(local) == name) {
            return a;
        }
    }
    return nullptr;
}

// Whether the node declares the namespace an "xmlns" or "xmlns:prefix" name stands for.
bool declaresNamespace(const xmlNode* node, const std::string& name)
{
    if (name.rfind("xmlns", 0) != 0)
        return false;
    for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) {
        std::string declared = ns->prefix ? "xmlns:" + plat::xml::str(ns->prefix) : "xmlns";
        if (declared == name)
            return true;
    }
    return false;
}

// The whole content of a file; false when it cannot be opened.
bool readWhole(const std::string& path, std::string& bytes)
{
    return FileUtil::ReadWholeFile(path, bytes);
}

// Whether an attribute's value is one text node of exactly that text (setting it again would
// change nothing).
bool holdsText(const xmlAttr* a, const std::string& value)
{
    const xmlNode* c = a->children;
    return !value.empty() && c != nullptr && c->next == nullptr && c->type == XML_TEXT_NODE &&
           c->content != nullptr && value == reinterpret_cast<const char*>(c->content);
}

// Replaces a node by a copy of an element of another document; the old node is freed.
void replaceWith(xmlNode*& node, xmlNode* replacement)
{
    xmlNode* old = node;
    xmlReplaceNode(old, replacement);
    xmlFreeNode(old);
    node = replacement;
}

} // namespace

// Loads the document from a file or a text, with comments removed from the stored source.
MsXmlWrapper::MsXmlWrapper(const std::wstring& source, bool isFile) : isFile_(isFile)
{
    load(source, nullptr);
}

// A text loaded with its names in the other document's dictionary.
MsXmlWrapper::MsXmlWrapper(const std::wstring& text, const MsXmlWrapper& namesOf)
{
    load(text, namesOf.document_ ? namesOf.document_->dict : nullptr);
}

// The source, its names in the dictionary when one is given.
void MsXmlWrapper::load(const std::wstring& source, xmlDict* names)
{
    document_ = emptyDocument();
    // A text source is not kept: only a file source is saved back to.
    std::wstring stripped;
    const bool comments = source.find(L"<!--") != std::wstring::npos;
    if (comments) {
        stripped = source;
        RemoveComments(stripped);
    }
    const std::wstring& text = comments ? stripped : source;
    if (isFile_)
        xmlFile_ = text;
    if (text.empty())
        return;
    std::string bytes;
    std::string url;
    if (isFile_) {
        url = plat::toUtf8(xmlFile_);
        if (!readWhole(url, bytes)) {
            parseError_ = XmlParseError{plat::xml::kFileUnreadable, 0, xmlFile_, L"file cannot be read", {}};
            FormatParseError(&parseError_, L"MSXML File Load Failed");
            return;
        }
    } else {
        bytes = plat::toUtf8(text);
    }
    XmlDocumentPtr doc = parse(std::move(bytes), url, !isFile_, parseError_, names);
    if (!doc) {
        FormatParseError(&parseError_, isFile_ ? L"MSXML File Load Failed" : L"MSXML String Load Failed");
        return;
    }
    document_ = std::move(doc);
    loaded_ = true;
}

// Copies the document whole.
MsXmlWrapper::MsXmlWrapper(const xmlDoc* original)
{
    xmlDoc* copy = original != nullptr ? xmlCopyDoc(const_cast<xmlDoc*>(original), 1) : nullptr;
    document_ = copy != nullptr ? holdDocument(copy) : emptyDocument();
    loaded_ = xmlDocGetRootElement(document_.get()) != nullptr;
}

// The name as the file source constructor takes it.
bool MsXmlWrapper::ReadFile(const std::wstring& fileName, std::string& bytes)
{
    std::wstring name = fileName;
    RemoveComments(name);
    return !name.empty() && readWhole(plat::toUtf8(name), bytes);
}

// Copies the element as the root of a new document.
MsXmlWrapper::MsXmlWrapper(const xmlNode* element)
{
    document_ = emptyDocument();
    if (element == nullptr || element->type != XML_ELEMENT_NODE)
        return;
    xmlNode* copy = xmlDocCopyNode(const_cast<xmlNode*>(element), document_.get(), 1);
    if (copy == nullptr)
        throw comError(E_OUTOFMEMORY, {});
    xmlDocSetRootElement(document_.get(), copy);
    loaded_ = true;
}

// A document without a DTD or namespaces of its own shares the dictionary; any other is copied whole.
MsXmlWrapper::MsXmlWrapper(const xmlDoc* original, bool shareNames)
{
    if (!shareNames || original == nullptr || original->dict == nullptr || original->intSubset != nullptr ||
        original->extSubset != nullptr || original->oldNs != nullptr) {
        xmlDoc* copy = original != nullptr ? xmlCopyDoc(const_cast<xmlDoc*>(original), 1) : nullptr;
        document_ = copy != nullptr ? holdDocument(copy) : emptyDocument();
    } else {
        xmlDoc* copy = xmlCopyDoc(const_cast<xmlDoc*>(original), 0);
        if (copy == nullptr)
            throw comError(E_OUTOFMEMORY, {});
        copy->dict = original->dict;
        xmlDictReference(copy->dict);
        document_ = holdDocument(copy);
        xmlNode* children = xmlDocCopyNodeList(copy, original->children);
        if (original->children != nullptr && children == nullptr)
            throw comError(E_OUTOFMEMORY, {});
        copy->children = children;
        for (xmlNode* n = children; n != nullptr; n = n->next) {
            n->parent = reinterpret_cast<xmlNode*>(copy);
            copy->last = n;
        }
    }
    loaded_ = xmlDocGetRootElement(document_.get()) != nullptr;
}

// Releases the document.
MsXmlWrapper::~MsXmlWrapper() = default;

// The first node the XPath selects in the document; a plain child path is walked.
xmlNode* MsXmlWrapper::SelectFirst(const std::wstring& xpath) const
{
    XmlChildPath::Steps names;
    if (document_ && XmlChildPath::Split(xpath, true, names))
        return XmlChildPath::First(reinterpret_cast<xmlNode*>(document_.get()), names);
    return selectFirst(document_.get(), xpath);
}

// The text of the first node the XPath selects.
LONG MsXmlWrapper::SelectText(const std::wstring& xpath, std::wstring& out) const
{
    xmlNode* n = SelectFirst(xpath);
    if (n == nullptr)
        return kNotFound;
    out = plat::fromUtf8(plat::xml::textOf(n));
    return kFound;
}

// The named attribute of the first node the XPath selects.
LONG MsXmlWrapper::SelectAttribute(const std::wstring& xpath, const std::wstring& name,
                                   std::wstring& value) const
{
    xmlNode* n = SelectFirst(xpath);
    if (n == nullptr)
        return kNotFound;
    return GetAttribute(n, name, value);
}

// Saves to the source file (empty name, file source) or to the given file.
bool MsXmlWrapper::Save(const std::wstring& fileName)
{
    std::wstring target;
    std::wstring context;
    if (isFile_ && fileName.empty()) {
        target = xmlFile_;
        context = L"MsXmlWrapper::Save:xmlFile_: save FAILED: " + xmlFile_ + L":";
    } else if (!fileName.empty()) {
        target = fileName;
        context = L"MsXmlWrapper::Save:fileName: save FAILED: " + fileName + L":";
    } else {
        return false;
    }
    XmlParseError error = parseError_;
    // A document with no content (its load failed and nothing was added) would empty the file.
    if (xmlDocGetRootElement(document_.get()) == nullptr) {
        error.reason = L"document has no root element";
        FormatParseError(&error, context);
        return false;
    }
    const char* encoding = document_->encoding ? reinterpret_cast<const char*>(document_->encoding) : "UTF-8";
    std::string why;
    if (!plat::xml::saveFile(document_.get(), std::filesystem::path(plat::toUtf8(target)), encoding, false,
                             &why)) {
        error.reason = plat::fromUtf8(why);
        FormatParseError(&error, context);
        return false;
    }
    return true;
}

// Removes a node from its parent and frees it.
LONG MsXmlWrapper::RemoveNode(xmlNode*& node)
{
    if (node == nullptr || node->parent == nullptr)
        return kNotFound;
    xmlUnlinkNode(node);
    xmlFreeNode(node);
    node = nullptr;
    return kFound;
}

// Appends the markup of every child to out.
LONG MsXmlWrapper::GetChildrenXml(xmlNode* node, std::wstring& out)
{
    if (node == nullptr || node->children == nullptr)
        return kNotFound;
    for (xmlNode* c = node->children; c != nullptr; c = c->next)
        out += plat::fromUtf8(plat::xml::serializeNode(c));
    return kFound;
}

// The text content of a node.
LONG MsXmlWrapper::GetText(xmlNode* node, std::wstring& out)
{
    if (node == nullptr)
        return kNotFound;
    out = plat::fromUtf8(plat::xml::textOf(node));
    return kFound;
}

// Adds every attribute of a node (namespace declarations included) to the map.
LONG MsXmlWrapper::GetAttributes(xmlNode* node, XmlAttributeMap& out)
{
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return kNotFound;
    bool any = false;
    for (xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) {
        std::wstring name = ns->prefix ? L"xmlns:" + wide(ns->prefix) : L"xmlns";
        out[name] = wide(ns->href);
        any = true;
    }
    for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        out[qualifiedName(reinterpret_cast<xmlNode*>(a))] =
            plat::fromUtf8(plat::xml::textOf(reinterpret_cast<xmlNode*>(a)));
        any = true;
    }
    return any ? kFound : kNotFound;
}

// The named attribute of a node.
LONG MsXmlWrapper::GetAttribute(xmlNode* node, const std::wstring& name, std::wstring& value)
{
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return kNotFound;
    const std::string n = plat::toUtf8(name);
    if (xmlAttr* a = findAttribute(node, n)) {
        value = plat::fromUtf8(plat::xml::textOf(reinterpret_cast<xmlNode*>(a)));
        return kFound;
    }
    if (!declaresNamespace(node, n))
        return kNotFound;
    XmlAttributeMap map;
    GetAttributes(node, map);
    value = map[name];
    return kFound;
}

// Sets each attribute of the map that the node lacks, or every one when overwrite is set.
LONG MsXmlWrapper::SetAttributes(xmlNode* node, const XmlAttributeMap& attributes, bool overwrite)
{
    if (node == nullptr)
        return kNotFound;
    requireElement(node);
    bool any = false;
    for (const auto& [name, value] : attributes) {
        if (name.empty())
            continue;
        std::string n = plat::toUtf8(name);
        xmlAttr* existing = findAttribute(node, n);
        if (!overwrite && (existing != nullptr || declaresNamespace(node, n)))
            continue;
        std::string v = plat::toUtf8(value);
        // An attribute of that qualified name gets the value where it stands; a missing one is added last.
        xmlAttr* set = existing != nullptr
                           ? xmlSetNsProp(node, existing->ns, existing->name, plat::xml::xs(v.c_str()))
                           : xmlSetProp(node, plat::xml::xs(n.c_str()), plat::xml::xs(v.c_str()));
        if (set == nullptr)
            throw comError(E_FAIL, L"attribute cannot be set");
        any = true;
    }
    return any ? kFound : kNotFound;
}

// Sets one attribute, replacing one of the same name.
LONG MsXmlWrapper::SetAttribute(xmlNode* node, const std::wstring& name, const std::wstring& value)
{
    // SetAttributes with one entry, overwriting.
    if (node == nullptr)
        return kNotFound;
    requireElement(node);
    if (name.empty())
        return kNotFound;
    const std::string n = plat::toUtf8(name);
    const std::string v = plat::toUtf8(value);
    xmlAttr* existing = findAttribute(node, n);
    if (existing != nullptr && holdsText(existing, v))
        return kFound;
    xmlAttr* set = existing != nullptr ? xmlSetNsProp(node, existing->ns, existing->name, plat::xml::xs(v.c_str()))
                                       : xmlSetProp(node, plat::xml::xs(n.c_str()), plat::xml::xs(v.c_str()));
    if (set == nullptr)
        throw comError(E_FAIL, L"attribute cannot be set");
    return kFound;
}

// Sets the text of the node's attributes that the map names; adds none.
LONG MsXmlWrapper::UpdateAttributes(xmlNode* node, const XmlAttributeMap& attributes)
{
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return kNotFound;
    ownerDocument(node);
    bool any = false;
    for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        auto it = attributes.find(qualifiedName(reinterpret_cast<xmlNode*>(a)));
        if (it == attributes.end())
            continue;
        std::string value = plat::toUtf8(it->second);
        if (xmlSetNsProp(node, a->ns, a->name, plat::xml::xs(value.c_str())) == nullptr)
            throw comError(E_FAIL, L"attribute cannot be set");
        any = true;
    }
    return any ? kFound : kNotFound;
}

// Updates one attribute that the node already has.
LONG MsXmlWrapper::UpdateAttribute(xmlNode* node, const std::wstring& name, const std::wstring& value)
{
    // UpdateAttributes with one entry; ASCII names compared as they are stored.
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return kNotFound;
    ownerDocument(node);
    const std::string n = plat::toUtf8(name);
    std::string v;
    bool any = false;
    for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        std::string_view local(reinterpret_cast<const char*>(a->name));
        const bool ascii = a->ns == nullptr &&
                           std::all_of(local.begin(), local.end(), [](char c) { return (c & 0x80) == 0; });
        if (ascii ? local != n : qualifiedName(reinterpret_cast<xmlNode*>(a)) != name)
            continue;
        if (!any)
            v = plat::toUtf8(value);
        any = true;
        if (holdsText(a, v))
            continue;
        if (xmlSetNsProp(node, a->ns, a->name, plat::xml::xs(v.c_str())) == nullptr)
            throw comError(E_FAIL, L"attribute cannot be set");
    }
    return any ? kFound : kNotFound;
}

// Appends a new element with an optional text as the parent's last child.
LONG MsXmlWrapper::AppendElement(xmlNode* parent, const std::wstring& name, const std::wstring& text,
                                 xmlNode*& newNode)
{
    if (parent == nullptr)
        return kNotFound;
    xmlDoc* doc = ownerDocument(parent);
    std::string n = plat::toUtf8(name);
    if (n.empty() || xmlValidateName(plat::xml::xs(n.c_str()), 0) != 0)
        throw comError(E_INVALIDARG, L"not a valid element name");
    xmlNode* element = xmlNewDocNode(doc, nullptr, plat::xml::xs(n.c_str()), nullptr);
    if (element == nullptr)
        throw comError(E_OUTOFMEMORY, {});
    newNode = element;
    if (!text.empty()) {
        xmlNode* t = xmlNewDocText(doc, plat::xml::xs(plat::toUtf8(text).c_str()));
        if (t == nullptr || xmlAddChild(element, t) == nullptr) {
            xmlFreeNode(t);
            xmlFreeNode(element);
            newNode = nullptr;
            throw comError(E_OUTOFMEMORY, {});
        }
    }
    if (xmlAddChild(parent, element) == nullptr) {
        xmlFreeNode(element);
        newNode = nullptr;
        throw comError(E_FAIL, L"element cannot be appended");
    }
    return kFound;
}

// Replaces a node by the element parsed from a text whose root has the node's name.
LONG MsXmlWrapper::setXml(xmlNode*& node, const std::wstring& xml)
{
    if (node == nullptr || node->parent == nullptr)
        return kNotFound;
    xmlDoc* doc = ownerDocument(node);
    xmlNode* root = nullptr;
    XmlDocumentPtr fresh = parseFragment(xml, L"MsXmlWrapper::setXml: loadXML FAILED: " + xml + L":", &root,
                                         qualifiedName(node));
    if (root == nullptr)
        return kNotFound;
    xmlNode* copy = xmlDocCopyNode(root, doc, 1);
    if (copy == nullptr)
        throw comError(E_OUTOFMEMORY, {});
    replaceWith(node, copy);
    return kFound;
}

// Replaces a node's content by an XML fragment, keeping the node's attributes.
LONG MsXmlWrapper::ReplaceNodeXml(xmlNode*& node, const std::wstring& innerXml)
{
    if (node == nullptr || node->parent == nullptr)
        return kNotFound;
    xmlDoc* doc = ownerDocument(node);
    std::wstring name = qualifiedName(node);
    xmlNode* root = nullptr;
    XmlDocumentPtr fresh =
        parseFragment(L"<" + name + L">" + innerXml + L"</" + name + L">", {}, &root, name);
    if (root == nullptr)
        return kNotFound;
    xmlNode* copy = xmlDocCopyNode(root, doc, 1);
    if (copy == nullptr)
        throw comError(E_OUTOFMEMORY, {});
    XmlAttributeMap attributes;
    GetAttributes(node, attributes);
    for (const auto& [attrName, value] : attributes) {
        if (attrName.rfind(L"xmlns", 0) == 0)
            continue; // namespace declarations travel with the copied node's namespaces
        std::string n = plat::toUtf8(attrName);
        xmlSetProp(copy, plat::xml::xs(n.c_str()), plat::xml::xs(plat::toUtf8(value).c_str()));
    }
    replaceWith(node, copy);
    return kFound;
}

// Removes every comment from an XML text; an unclosed comment ends the search.
void MsXmlWrapper::RemoveComments(std::wstring& xml)
{
    std::size_t start = 0;
    while ((start = xml.find(L"<!--", start)) != std::wstring::npos) {
        std::size_t end = xml.find(L"-->", start + 4);
        if (end == std::wstring::npos)
            return;
        xml.erase(start, end + 3 - start);
        // The erase may join a new "<!--" that begins just before the erased text.
        start = start > 3 ? start - 3 : 0;
    }
}

// Walks the subtree in document order.
bool MsXmlWrapper::IsPlainTree(const xmlNode* element)
{
    if (element == nullptr)
        return false;
    const xmlNode* n = element;
    while (true) {
        if (n->type == XML_COMMENT_NODE || n->type == XML_PI_NODE || n->type == XML_CDATA_SECTION_NODE)
            return false;
        if (n->type == XML_ELEMENT_NODE) {
            if (n->ns != nullptr || n->nsDef != nullptr)
                return false;
            for (const xmlAttr* a = n->properties; a != nullptr; a = a->next)
                if (a->ns != nullptr)
                    return false;
            if (n->children != nullptr) {
                n = n->children;
                continue;
            }
        }
        while (n != element && n->next == nullptr)
            n = n->parent;
        if (n == element)
            return true;
        n = n->next;
    }
}

// Writes one line describing a parse or save failure to the trace.
void MsXmlWrapper::FormatParseError(const XmlParseError* parseError, const std::wstring& context)
{
    if (parseError == nullptr)
        return;
    std::wostringstream line;
    line << L"[Context=" << context << L"] " << L"[Error Code=" << parseError->errorCode << L"] "
         << L"[Line Number=" << parseError->line << L"] " << L"[Url=" << parseError->url << L"] "
         << L"[Reason=" << parseError->reason << L"] " << L"[SrcText=" << parseError->srcText << L"] ";
    plat::trace(line.str());
}
