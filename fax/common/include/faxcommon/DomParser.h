// The fax programs' XML document: one file loaded, values picked out of it with printf-style XPath
// expressions. Every query answers with a defined empty result rather than an error; nodes, node
// lists and attribute maps keep the document alive while they are held, as reference-counted
// pointers, and each may be absent.
#pragma once

#include <plat/xml.h>

#include <cstdarg>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace faxxml {

// Longest XPath after formatting; a longer one selects nothing.
inline constexpr std::size_t kMaxXPath = 255;
// Longest remembered file path.
inline constexpr std::size_t kMaxPath = 260;

using SharedDoc = std::shared_ptr<xmlDoc>;

// A node of a document (element, text, attribute), or none.
class CDomNode {
public:
    CDomNode() = default;
    CDomNode(SharedDoc doc, xmlNode* node) : doc_(node ? std::move(doc) : nullptr), node_(node) {}
    explicit operator bool() const { return node_ != nullptr; }
    xmlNode* get() const { return node_; }
    const SharedDoc& document() const { return doc_; }

private:
    SharedDoc doc_;
    xmlNode* node_ = nullptr;
};

// The attributes of an element, or none.
class CDomAttributes {
public:
    CDomAttributes() = default;
    CDomAttributes(SharedDoc doc, xmlNode* element)
        : doc_(element ? std::move(doc) : nullptr), element_(element)
    {
    }
    explicit operator bool() const { return element_ != nullptr; }
    xmlNode* element() const { return element_; }
    const SharedDoc& document() const { return doc_; }

private:
    SharedDoc doc_;
    xmlNode* element_ = nullptr;
};

// The nodes a query selected with an iterator over them, or none.
class CDomNodeList {
public:
    CDomNodeList() = default;
    CDomNodeList(SharedDoc doc, std::vector<xmlNode*> nodes)
        : doc_(std::move(doc)), nodes_(std::move(nodes)), present_(true)
    {
    }
    explicit operator bool() const { return present_; }

    // Back to the first node; false when there is no list.
    bool Reset();
    // The next node, none past the last or when there is no list.
    CDomNode NextNode();
    // The node at the index, none outside the list.
    CDomNode GetItem(std::size_t index) const;
    // The number of nodes; 0 when there is no list.
    std::size_t GetLength() const { return nodes_.size(); }

private:
    SharedDoc doc_;
    std::vector<xmlNode*> nodes_;
    std::size_t next_ = 0;
    bool present_ = false;
};

class CDomParser {
public:
    CDomParser() = default;
    virtual ~CDomParser() = default;
    CDomParser(const CDomParser&) = delete;
    CDomParser& operator=(const CDomParser&) = delete;

    // Makes an empty document when there is none; true when a document exists afterwards.
    bool Create();
    // Loads the file into the document: false when no document exists, when the file cannot be read
    // or is not well formed (the document is then empty). The path is remembered, cut at 260.
    bool Load(const std::wstring& path);
    bool IsValid() const { return doc_ != nullptr; }
    // Releases the document; nodes still held keep it alive.
    void Close() { doc_.reset(); }
    // XPath is the only selection language: true when a document exists.
    bool SetXPathSelection() const { return IsValid(); }
    const std::wstring& Path() const { return path_; }
    const SharedDoc& Document() const { return doc_; }

    // Queries on the document (made empty when none exists). The format is printf's in UTF-8; an
    // expression that is malformed or longer than 255 characters after formatting selects nothing.
    CDomNodeList SelectNodes(const char* format, ...) __attribute__((format(printf, 2, 3)));
    CDomNode SelectSingleNode(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The node's first text child up to its first line break; empty for a node without one (an
    // element of child elements only) or for none.
    static std::wstring GetNodeText(const CDomNode& node);
    // The node's own value (an attribute's or a text node's) up to its first line break.
    static std::wstring GetNodeValueText(const CDomNode& node);
    static CDomNode GetFirstChild(const CDomNode& node);
    // The attributes of an element; none for any other node.
    static CDomAttributes GetAttributes(const CDomNode& node);
    // The attribute of that name; none when absent.
    static CDomNode GetNamedItem(const CDomAttributes& attributes, const std::string& name);

private:
    std::vector<xmlNode*> select(const char* format, va_list args);

    SharedDoc doc_;
    std::wstring path_;
};

} // namespace faxxml
