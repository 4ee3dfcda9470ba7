// Safe XML parsing and helpers over libxml2.
#include "plat/xml.h"

#include "plat/replacefile.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpathInternals.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace plat::xml {

namespace {

// Initialises libxml2 once per process.
void initOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

#if LIBXML_VERSION >= 21200
using ErrorArg = const xmlError*;
#else
using ErrorArg = xmlErrorPtr;
#endif

// What a parse collects, hung on the parser context.
struct Collector {
    std::vector<Error> errors;
};

// Turns a libxml2 error into ours.
Error toError(const xmlError* e)
{
    Error out;
    if (!e)
        return out;
    out.code = e->code;
    out.line = e->line;
    out.column = e->int2;
    out.message = e->message ? e->message : "";
    while (!out.message.empty() && (out.message.back() == '\n' || out.message.back() == '\r'))
        out.message.pop_back();
    return out;
}

// Structured error sink of a parse: records the error instead of printing it.
void onParseError(void* userData, const xmlError* e)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
    if (!ctxt || !ctxt->_private || !e)
        return;
    static_cast<Collector*>(ctxt->_private)->errors.push_back(toError(e));
}

// Wrapper matching the libxml2 error callback type of this version.
void onParseErrorCb(void* userData, ErrorArg e)
{
    onParseError(userData, e);
}

// Refuses an entity declaration and stops the parse.
void refuseEntity(xmlParserCtxtPtr ctxt, const xmlChar* name)
{
    if (ctxt && ctxt->_private) {
        Error e;
        e.code = kEntityDeclRefused;
        e.line = xmlSAX2GetLineNumber(ctxt);
        e.column = xmlSAX2GetColumnNumber(ctxt);
        e.message = "entity declarations are not allowed: " + str(name);
        static_cast<Collector*>(ctxt->_private)->errors.push_back(std::move(e));
    }
    xmlStopParser(ctxt);
}

// SAX hook for <!ENTITY ...>: refused.
void onEntityDecl(void* ctx, const xmlChar* name, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    refuseEntity(static_cast<xmlParserCtxtPtr>(ctx), name);
}

// SAX hook for unparsed (NDATA) entity declarations: refused.
void onUnparsedEntityDecl(void* ctx, const xmlChar* name, const xmlChar*, const xmlChar*, const xmlChar*)
{
    refuseEntity(static_cast<xmlParserCtxtPtr>(ctx), name);
}

// SAX hook for the external subset: never loaded.
void onExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

// Parser options: no entity substitution, no DTD load, no network, no printing.
int parserOptions(const ParseOptions& opt)
{
    int o = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
#if LIBXML_VERSION >= 21300
    o |= XML_PARSE_NO_XXE;
#endif
    if (opt.dropBlanks)
        o |= XML_PARSE_NOBLANKS;
    if (!opt.keepCData)
        o |= XML_PARSE_NOCDATA;
    if (opt.ignoreDeclaredEncoding)
        o |= XML_PARSE_IGNORE_ENC;
    return o;
}

// Silent sink for XPath errors when the caller does not want them.
void onXPathError(void* userData, const xmlError* e)
{
    if (userData && e)
        *static_cast<Error*>(userData) = toError(e);
}

// Wrapper matching the libxml2 error callback type of this version.
void onXPathErrorCb(void* userData, ErrorArg e)
{
    onXPathError(userData, e);
}

// Splits "/a/b" or "//a/b" into plain element names; false for any other expression.
bool simplePath(std::string_view expr, std::vector<std::string_view>& steps, bool& anywhere)
{
    anywhere = expr.substr(0, 2) == "//";
    if (expr.empty() || expr[0] != '/')
        return false;
    expr.remove_prefix(anywhere ? 2 : 1);
    while (true) {
        const std::size_t end = std::min(expr.find('/'), expr.size());
        const std::string_view name = expr.substr(0, end);
        if (name.empty())
            return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const auto c = static_cast<unsigned char>(name[i]);
            const bool letter = std::isalpha(c) != 0 || c == '_';
            if (!(letter || (i > 0 && (std::isdigit(c) != 0 || c == '-' || c == '.'))))
                return false;
        }
        steps.push_back(name);
        if (end == expr.size())
            return true;
        expr.remove_prefix(end + 1);
    }
}

// Whether a node is an element of that name outside any namespace.
bool isPlainElement(const xmlNode* n, std::string_view name)
{
    return n->type == XML_ELEMENT_NODE && n->ns == nullptr &&
           std::string_view(reinterpret_cast<const char*>(n->name)) == name;
}

// Whether an element ends the steps: it and its ancestors carry the names, the first step's
// element anywhere or as the root element.
bool endsPath(const xmlNode* n, const std::vector<std::string_view>& steps, bool anywhere)
{
    for (std::size_t i = steps.size(); i-- > 0; n = n->parent)
        if (n == nullptr || !isPlainElement(n, steps[i]))
            return false;
    return anywhere || (n != nullptr && (n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE));
}

// The first element in document order the steps select, walking the tree without XPath; false
// (the caller then asks XPath) when the tree holds nodes the walk does not follow.
bool firstOnPath(xmlNode* top, const std::vector<std::string_view>& steps, bool anywhere, xmlNode*& found)
{
    found = nullptr;
    const std::size_t depthLimit = anywhere ? std::numeric_limits<std::size_t>::max() : steps.size();
    std::size_t depth = 0;
    xmlNode* n = top->children;
    while (n != nullptr) {
        switch (n->type) {
        case XML_ELEMENT_NODE:
            if (depth + 1 >= steps.size() && endsPath(n, steps, anywhere)) {
                found = n;
                return true;
            }
            break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
        case XML_DTD_NODE:
            break;
        default:
            return false;
        }
        if (n->type == XML_ELEMENT_NODE && n->children != nullptr && depth + 1 < depthLimit) {
            n = n->children;
            ++depth;
            continue;
        }
        while (n != nullptr && n->next == nullptr) {
            n = n->parent;
            if (n == top)
                return true;
            --depth;
        }
        if (n != nullptr)
            n = n->next;
    }
    return true;
}

// Evaluates an XPath expression; null on error or when the result is not a node set.
xmlXPathObjectPtr evaluate(xmlDoc* d, std::string_view expr, xmlNode* context, Error* err)
{
    if (!d)
        return nullptr;
    initOnce();
    Error scratch;
    Error* sink = err ? err : &scratch;
    *sink = Error{};
    xmlXPathContextPtr xc = xmlXPathNewContext(d);
    if (!xc)
        return nullptr;
    xc->error = onXPathErrorCb;
    xc->userData = sink;
    xc->node = context ? context : reinterpret_cast<xmlNode*>(d);
    std::string e(expr);
    xmlXPathObjectPtr r = xmlXPathEvalExpression(xs(e.c_str()), xc);
    xmlXPathFreeContext(xc);
    if (r && r->type != XPATH_NODESET) {
        xmlXPathFreeObject(r);
        return nullptr;
    }
    return r;
}

} // namespace

// Frees a libxml2 document.
void DocDeleter::operator()(xmlDoc* d) const noexcept
{
    if (d)
        xmlFreeDoc(d);
}

// The first error as one line.
std::string ParseResult::firstError() const
{
    if (errors.empty())
        return {};
    const Error& e = errors.front();
    std::ostringstream s;
    s << "line " << e.line << ", column " << e.column << ": " << e.message;
    return s.str();
}

// Parses a document held in memory with entity declarations refused and no DTD or network access.
ParseResult parseMemory(std::string_view bytes, const ParseOptions& opt, const char* url)
{
    ParseResult res;
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        res.errors.push_back({XML_ERR_NO_MEMORY, 0, 0, "document too large"});
        return res;
    }
    if (bytes.empty()) {
        res.errors.push_back({XML_ERR_DOCUMENT_EMPTY, 0, 0, "Document is empty"});
        return res;
    }
    initOnce();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        res.errors.push_back({XML_ERR_NO_MEMORY, 0, 0, "out of memory"});
        return res;
    }
    if (opt.names != nullptr && xmlDictReference(opt.names) == 0) {
        xmlDictFree(ctxt->dict);
        ctxt->dict = opt.names;
    }
    Collector col;
    ctxt->_private = &col;
    ctxt->sax->serror = onParseErrorCb;
    ctxt->sax->entityDecl = onEntityDecl;
    ctxt->sax->unparsedEntityDecl = onUnparsedEntityDecl;
    ctxt->sax->externalSubset = onExternalSubset;
    ctxt->userData = ctxt;
    xmlDoc* d = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), url,
                                  opt.ignoreDeclaredEncoding ? "UTF-8" : nullptr, parserOptions(opt));
    bool refused = false;
    for (const Error& e : col.errors)
        refused = refused || e.code == kEntityDeclRefused;
    if (d && (refused || !ctxt->wellFormed)) {
        xmlFreeDoc(d);
        d = nullptr;
    }
    if (!d && col.errors.empty())
        col.errors.push_back(toError(xmlCtxtGetLastError(ctxt)));
    ctxt->_private = nullptr;
    xmlFreeParserCtxt(ctxt);
    res.doc.reset(d);
    res.errors = std::move(col.errors);
    return res;
}

// Reads a local file ourselves and parses it.
ParseResult parseFile(const std::filesystem::path& file, const ParseOptions& opt)
{
    ParseResult res;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        res.errors.push_back({kFileUnreadable, 0, 0, "cannot open file: " + file.string()});
        return res;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) {
        res.errors.push_back({kFileUnreadable, 0, 0, "cannot read file: " + file.string()});
        return res;
    }
    std::string url = file.string();
    return parseMemory(buf.str(), opt, url.c_str());
}

// Text content of a node.
std::string textOf(const xmlNode* n)
{
    if (!n)
        return {};
    xmlChar* c = xmlNodeGetContent(n);
    std::string s = str(c);
    xmlFree(c);
    return s;
}

// Serialises one node as UTF-8 markup.
namespace {

// Whether a text is written as it is inside double quotes: printable ASCII without markup characters.
bool plainAttributeText(const xmlChar* text)
{
    for (; *text != 0; ++text)
        if (*text < 0x20 || *text > 0x7e || *text == '<' || *text == '>' || *text == '&' || *text == '"')
            return false;
    return true;
}

// Whether a text is written as it is between elements: printable ASCII without <, > or &, line
// feeds and tabs.
bool plainContentText(const xmlChar* text)
{
    for (; *text != 0; ++text)
        if (!((*text >= 0x20 && *text <= 0x7e && *text != '<' && *text != '>' && *text != '&') ||
              *text == '\n' || *text == '\t'))
            return false;
    return true;
}

// Appends the markup of a subtree of elements without namespaces, attributes that are one text, and
// texts, all plain, as xmlNodeDump writes it (no formatting); false for any other subtree, `out` then
// holding part of it.
bool appendPlainMarkup(std::string& out, const xmlNode* node)
{
    if (node->type == XML_TEXT_NODE) {
        if (node->content == nullptr || node->name != xmlStringText || !plainContentText(node->content))
            return false;
        out += reinterpret_cast<const char*>(node->content);
        return true;
    }
    if (node->type != XML_ELEMENT_NODE || node->ns != nullptr || node->nsDef != nullptr ||
        node->name == nullptr)
        return false;
    out += '<';
    out += reinterpret_cast<const char*>(node->name);
    for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        const xmlNode* text = a->children;
        if (a->ns != nullptr || a->name == nullptr || text == nullptr || text->next != nullptr ||
            text->type != XML_TEXT_NODE || text->content == nullptr || !plainAttributeText(text->content))
            return false;
        out += ' ';
        out += reinterpret_cast<const char*>(a->name);
        out += "=\"";
        out += reinterpret_cast<const char*>(text->content);
        out += '"';
    }
    if (node->children == nullptr) {
        out += "/>";
        return true;
    }
    out += '>';
    for (const xmlNode* child = node->children; child != nullptr; child = child->next)
        if (!appendPlainMarkup(out, child))
            return false;
    out += "</";
    out += reinterpret_cast<const char*>(node->name);
    out += '>';
    return true;
}

} // namespace

std::string serializeNode(const xmlNode* n)
{
    if (!n)
        return {};
    if (n->type == XML_DOCUMENT_NODE)
        return serializeDoc(reinterpret_cast<const xmlDoc*>(n));
    // A plain subtree of an XML document without a DTD is written directly, byte for byte as the
    // serialiser writes it; anything else (escapes, namespaces, other node kinds) goes to libxml2.
    if ((n->type == XML_ELEMENT_NODE || n->type == XML_TEXT_NODE) && n->doc != nullptr &&
        n->doc->type == XML_DOCUMENT_NODE && n->doc->intSubset == nullptr && n->doc->extSubset == nullptr &&
        !xmlSaveNoEmptyTags) {
        std::string plain;
        plain.reserve(256);
        if (appendPlainMarkup(plain, n))
            return plain;
    }
    xmlBufferPtr b = xmlBufferCreate();
    if (!b)
        return {};
    std::string out;
    if (n->type == XML_ATTRIBUTE_NODE) {
        // name="value" as markup would show it
        xmlChar* v = xmlNodeGetContent(n);
        xmlBufferAdd(b, n->name, -1);
        xmlBufferCCat(b, "=\"");
        xmlAttrSerializeTxtContent(b, n->doc, nullptr, v);
        xmlBufferCCat(b, "\"");
        xmlFree(v);
    } else {
        xmlNodeDump(b, n->doc, const_cast<xmlNode*>(n), 0, 0);
    }
    out.assign(reinterpret_cast<const char*>(xmlBufferContent(b)), static_cast<std::size_t>(xmlBufferLength(b)));
    xmlBufferFree(b);
    return out;
}

// Plain ASCII without markup or line-end characters goes as it is; anything else through libxml2's
// own attribute escaping, so both forms stay the same.
void appendAttributeValue(std::string& out, std::string_view value)
{
    value = value.substr(0, value.find('\0')); // the tree keeps a value up to its first zero byte
    bool plain = true;
    for (unsigned char c : value)
        if (c >= 0x80 || c == '\n' || c == '\r' || c == '\t' || c == '"' || c == '<' || c == '>' ||
            c == '&') {
            plain = false;
            break;
        }
    if (plain) {
        out += value;
        return;
    }
    initOnce();
    xmlBufferPtr b = xmlBufferCreate();
    if (!b)
        return;
    const std::string text(value);
    xmlAttrSerializeTxtContent(b, nullptr, nullptr, xs(text.c_str()));
    out += str(xmlBufferContent(b));
    xmlBufferFree(b);
}

// Serialises a whole document in the given encoding.
std::string serializeDoc(const xmlDoc* d, const char* encoding, bool indent)
{
    if (!d)
        return {};
    initOnce();
    xmlChar* mem = nullptr;
    int len = 0;
    xmlDocDumpFormatMemoryEnc(const_cast<xmlDoc*>(d), &mem, &len, encoding ? encoding : "UTF-8",
                              indent ? 1 : 0);
    if (!mem)
        return {};
    std::string out(reinterpret_cast<const char*>(mem), static_cast<std::size_t>(len > 0 ? len : 0));
    xmlFree(mem);
    return out;
}

namespace {

// Whether the file already holds exactly these bytes.
bool holds(const std::filesystem::path& file, const std::string& bytes)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) != bytes.size() ||
        ec)
        return false;
    std::ifstream in(file, std::ios::binary);
    std::string held(bytes.size(), '\0');
    return in.read(held.data(), static_cast<std::streamsize>(held.size())) && in.peek() == EOF &&
           held == bytes;
}

} // namespace

// Writes a document to a file through a temporary file and a rename; a file that holds the document
// already is left as it is.
bool saveFile(const xmlDoc* d, const std::filesystem::path& file, const char* encoding, bool indent,
              std::string* why, Flush flush)
{
    auto fail = [&](const std::string& w) {
        if (why)
            *why = w;
        return false;
    };
    if (!d)
        return fail("no document");
    if (file.empty())
        return fail("no file name");
    std::string bytes = serializeDoc(d, encoding, indent);
    if (bytes.empty())
        return fail("cannot serialise document");
    if (holds(file, bytes))
        return true;
    int error = 0;
    if (!plat::replaceFile(file, bytes, plat::kKeepFileMode, &error, flush))
        return fail("cannot replace " + file.string() + ": " + std::strerror(error));
    return true;
}

// First node an XPath expression selects.
xmlNode* selectSingle(xmlDoc* d, std::string_view expr, xmlNode* context, Error* err)
{
    if (d != nullptr && context == nullptr) {
        std::vector<std::string_view> steps;
        bool anywhere = false;
        if (simplePath(expr, steps, anywhere)) {
            xmlNode* found = nullptr;
            if (firstOnPath(reinterpret_cast<xmlNode*>(d), steps, anywhere, found)) {
                if (err != nullptr)
                    *err = Error{};
                return found;
            }
        }
    }
    xmlXPathObjectPtr r = evaluate(d, expr, context, err);
    if (!r)
        return nullptr;
    xmlNode* n = nullptr;
    if (r->nodesetval && r->nodesetval->nodeNr > 0)
        n = r->nodesetval->nodeTab[0];
    xmlXPathFreeObject(r);
    return n;
}

// Every node an XPath expression selects, in document order.
std::vector<xmlNode*> selectAll(xmlDoc* d, std::string_view expr, xmlNode* context, Error* err)
{
    std::vector<xmlNode*> out;
    xmlXPathObjectPtr r = evaluate(d, expr, context, err);
    if (!r)
        return out;
    if (r->nodesetval)
        out.assign(r->nodesetval->nodeTab, r->nodesetval->nodeTab + r->nodesetval->nodeNr);
    xmlXPathFreeObject(r);
    return out;
}

} // namespace plat::xml
