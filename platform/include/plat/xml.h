// Safe XML parsing over libxml2 for the whole suite: documents from memory or files are parsed with
// no entity declarations honoured, no DTD loading and no network access; errors are collected, never
// printed. Plus an owning holder for documents, XPath lookups and serialisation helpers.
#pragma once

#include <libxml/tree.h>
#include <libxml/xpath.h>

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

// Serialises a whole document in the given encoding ("UTF-8", "UTF-16LE", "UTF-16" with byte-order
// mark...), with its XML declaration. Empty on failure.
std::string serializeDoc(const xmlDoc* d, const char* encoding = "UTF-8", bool indent = false);

// Writes a document to a file through a temporary file in the same folder and a rename, so a failed
// write leaves the old file intact. Returns false (and `why` set) on failure.
bool saveFile(const xmlDoc* d, const std::filesystem::path& file, const char* encoding = "UTF-8",
              bool indent = false, std::string* why = nullptr);

// XPath results. `expr` is UTF-8; `context` null means the document node. A malformed expression
// gives no nodes and, when `err` is given, the error.
xmlNode* selectSingle(xmlDoc* d, std::string_view expr, xmlNode* context = nullptr, Error* err = nullptr);
std::vector<xmlNode*> selectAll(xmlDoc* d, std::string_view expr, xmlNode* context = nullptr,
                                Error* err = nullptr);

} // namespace plat::xml
