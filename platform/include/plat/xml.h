// Safe XML parsing over libxml2 for the whole suite: documents from memory or files are parsed with
// no entity declarations honoured, no DTD loading and no network access; errors are collected, never
// printed. Plus an owning holder for documents, XPath lookups and serialisation helpers.
#pragma once

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include "plat/replacefile.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat::xml {

// One error reported while parsing or evaluating.
struct Error {
    int code = 0;        // libxml2 error number (xmlParserErrors), or -1 for our own refusals
    int line = 0;        // 1-based line, 0 when unknown
    int column = 0;      // 1-based column, 0 when unknown
    std::string message; // text without trailing newline
};

// Error code used when a document is refused for declaring entities.
constexpr int kEntityDeclRefused = -1;
// Error code used when a file cannot be read.
constexpr int kFileUnreadable = -2;

// Frees a libxml2 document.
struct DocDeleter {
    void operator()(xmlDoc* d) const noexcept;
};
using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;

// How to parse.
struct ParseOptions {
    bool dropBlanks = false;             // drop whitespace-only text between elements (ignorable blanks)
    bool keepCData = true;               // keep CDATA sections as such (false merges them into text)
    bool ignoreDeclaredEncoding = false; // the bytes are UTF-8 whatever the declaration says
    xmlDict* names = nullptr;            // the names go into this dictionary, shared with whose it is
};

// The outcome of a parse: a document when well formed, and every error seen.
struct ParseResult {
    DocPtr doc;
    std::vector<Error> errors;
    explicit operator bool() const { return doc != nullptr; }
    // The first error as one line ("line L, column C: message"), empty when none.
    std::string firstError() const;
};

// Parses a document held in memory (any encoding libxml2 detects; UTF-8 by default).
// Entity declarations (internal or external, general or parameter) make the parse fail; no DTD is
// loaded, nothing is fetched from the network. `url` only names the document in errors and for
// relative references.
ParseResult parseMemory(std::string_view bytes, const ParseOptions& opt = {}, const char* url = nullptr);

// Reads a local file and parses it as parseMemory does (the file is read by us: no URLs, no
// transparent decompression).
ParseResult parseFile(const std::filesystem::path& file, const ParseOptions& opt = {});

// Parses a local file as the suite reads its own documents: whitespace between elements dropped.
inline ParseResult parseDocumentFile(const std::filesystem::path& file)
{
    return parseFile(file, {.dropBlanks = true});
}

// The string of a libxml2 string (null gives "").
inline std::string str(const xmlChar* s)
{
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}
// A libxml2 string view of a UTF-8 C string.
inline const xmlChar* xs(const char* s)
{
    return reinterpret_cast<const xmlChar*>(s);
}

// Text content of a node (all descendant text), "" for null.
std::string textOf(const xmlNode* n);

// Serialises one node (element, attribute, text...) as UTF-8 markup, without an XML declaration.
std::string serializeNode(const xmlNode* n);

// Appends a UTF-8 attribute value escaped exactly as serializeNode writes it inside the quotes of
// an attribute of a document without a declared encoding (markup characters and line ends as
// references, every other character past ASCII as a hexadecimal character reference).
void appendAttributeValue(std::string& out, std::string_view value);

// Serialises a whole document in the given encoding ("UTF-8", "UTF-16LE", "UTF-16" with byte-order
// mark...), with its XML declaration. Empty on failure.
std::string serializeDoc(const xmlDoc* d, const char* encoding = "UTF-8", bool indent = false);

// Writes a document to a file through a temporary file in the same folder and a rename, so a failed
// write leaves the old file intact; `flush` as plat::replaceFile takes it. A file that holds the
// document's bytes already is not written again. Returns false (and `why` set) on failure.
bool saveFile(const xmlDoc* d, const std::filesystem::path& file, const char* encoding = "UTF-8",
              bool indent = false, std::string* why = nullptr, Flush flush = Flush::ToDisk);

// XPath results. `expr` is UTF-8; `context` null means the document node. A malformed expression
// gives no nodes and, when `err` is given, the error.
xmlNode* selectSingle(xmlDoc* d, std::string_view expr, xmlNode* context = nullptr, Error* err = nullptr);
std::vector<xmlNode*> selectAll(xmlDoc* d, std::string_view expr, xmlNode* context = nullptr,
                                Error* err = nullptr);

// Walking a parsed document: child elements, names and attributes, in UTF-8.

// Whether the node is an element.
inline bool isElement(const xmlNode* n)
{
    return n && n->type == XML_ELEMENT_NODE;
}

// The qualified name of an element ("prefix:local" or "local"); "" for null or other nodes.
inline std::string nameOf(const xmlNode* n)
{
    if (!isElement(n))
        return {};
    std::string name = str(n->name);
    return n->ns && n->ns->prefix ? str(n->ns->prefix) + ":" + name : name;
}

// Whether the node is an element whose qualified name is exactly `name`.
inline bool isElementNamed(const xmlNode* n, std::string_view name)
{
    if (!isElement(n))
        return false;
    if (!n->ns || !n->ns->prefix)
        return n->name && std::string_view(reinterpret_cast<const char*>(n->name)) == name;
    return nameOf(n) == name;
}

// The child elements of a node in document order, for range-for; none for null.
class ChildElements {
public:
    class iterator {
    public:
        explicit iterator(xmlNode* n) : m_node(next(n)) {}
        xmlNode* operator*() const { return m_node; }
        // Steps to the next sibling element.
        iterator& operator++()
        {
            m_node = next(m_node->next);
            return *this;
        }
        bool operator==(const iterator& o) const { return m_node == o.m_node; }

    private:
        // The node itself or the first element sibling after it.
        static xmlNode* next(xmlNode* n)
        {
            while (n && n->type != XML_ELEMENT_NODE)
                n = n->next;
            return n;
        }
        xmlNode* m_node;
    };
    explicit ChildElements(const xmlNode* parent) : m_first(parent ? parent->children : nullptr) {}
    iterator begin() const { return iterator(m_first); }
    iterator end() const { return iterator(nullptr); }

private:
    xmlNode* m_first;
};

// The child elements of a node.
inline ChildElements childElements(const xmlNode* parent)
{
    return ChildElements(parent);
}

// The first child element named exactly `name`; null when none.
inline xmlNode* firstChildElement(const xmlNode* parent, std::string_view name)
{
    for (xmlNode* c : childElements(parent))
        if (isElementNamed(c, name))
            return c;
    return nullptr;
}

// The root element of a document; null for null or an empty document.
inline xmlNode* rootElement(const xmlDoc* d)
{
    return d ? xmlDocGetRootElement(d) : nullptr;
}

// Reads the attribute of an element by its qualified name into `value`; false (value untouched)
// when the node is no element or has no such attribute.
inline bool attribute(const xmlNode* n, std::string_view name, std::string& value)
{
    if (!isElement(n))
        return false;
    for (const xmlAttr* a = n->properties; a; a = a->next) {
        std::string_view local(reinterpret_cast<const char*>(a->name));
        bool match =
            a->ns && a->ns->prefix ? str(a->ns->prefix) + ":" + std::string(local) == name : local == name;
        if (!match)
            continue;
        if (a->children && !a->children->next && a->children->type == XML_TEXT_NODE) {
            value = str(a->children->content);
        } else {
            xmlChar* v = xmlNodeListGetString(a->doc, a->children, 1);
            value = str(v);
            xmlFree(v);
        }
        return true;
    }
    return false;
}

// The attribute of an element by its qualified name; "" when absent.
inline std::string attributeOr(const xmlNode* n, std::string_view name)
{
    std::string value;
    attribute(n, name, value);
    return value;
}

// Sets (adds or replaces) an attribute of an element.
inline void setAttribute(xmlNode* n, const std::string& name, const std::string& value)
{
    xmlSetProp(n, xs(name.c_str()), xs(value.c_str()));
}

// Appends an empty child element and returns it.
inline xmlNode* appendElement(xmlNode* parent, const std::string& name)
{
    return xmlNewChild(parent, nullptr, xs(name.c_str()), nullptr);
}

} // namespace plat::xml
