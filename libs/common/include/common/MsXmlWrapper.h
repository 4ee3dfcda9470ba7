// One XML document loaded from a file or a text, XPath queries on it, and operations on any node.
// Results: 0 for success, ERROR_NOT_FOUND (1168) when nothing was found or changed; failures of
// the document calls themselves raise _com_error.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <plat/types.h>

#include "common/ComError.h"

using XmlDocumentPtr = std::shared_ptr<xmlDoc>;
using XmlAttributeMap = std::map<std::wstring, std::wstring>;

class XmlElementMap;

// What went wrong in a parse or a save, as written to the trace.
struct XmlParseError {
    std::int32_t errorCode = 0;
    std::int32_t line = 0;
    std::wstring url;
    std::wstring reason;
    std::wstring srcText;
};

class MsXmlWrapper {
public:
    MsXmlWrapper(const std::wstring& source, bool isFile);
    // A text source whose names go into the other document's dictionary, so that its nodes move
    // into that document without their names being looked up again; both stay on one thread.
    MsXmlWrapper(const std::wstring& text, const MsXmlWrapper& namesOf);
    // A copy of a document, for changing one loaded earlier; loaded when the copy has a root element.
    explicit MsXmlWrapper(const xmlDoc* original);
    // As the copy above; when shareNames is set, the copy takes its names from the original's name
    // dictionary (and adds new ones there) instead of copying them, for a copy made and dropped on
    // the one thread that uses the original.
    MsXmlWrapper(const xmlDoc* original, bool shareNames);
    // A document of a copy of an element of another document, loaded when it is an element: for a
    // plain tree (IsPlainTree) of a parsed document, the document its markup would load as.
    explicit MsXmlWrapper(const xmlNode* element);
    ~MsXmlWrapper();
    MsXmlWrapper(const MsXmlWrapper&) = delete;
    MsXmlWrapper& operator=(const MsXmlWrapper&) = delete;

    // The bytes a file source of that name loads from; false when the file cannot be opened.
    static bool ReadFile(const std::wstring& fileName, std::string& bytes);

    bool IsLoaded() const { return loaded_; }
    XmlDocumentPtr GetDocument() const { return document_; }
    LONG SelectText(const std::wstring& xpath, std::wstring& out) const;
    LONG SelectAttribute(const std::wstring& xpath, const std::wstring& name, std::wstring& value) const;
    bool Save(const std::wstring& fileName);

    // Node operations; a removed or replaced node is freed and the caller's pointer updated.
    static LONG RemoveNode(xmlNode*& node);
    static LONG GetChildrenXml(xmlNode* node, std::wstring& out);
    static LONG GetText(xmlNode* node, std::wstring& out);
    static LONG GetAttributes(xmlNode* node, XmlAttributeMap& out);
    static LONG GetAttribute(xmlNode* node, const std::wstring& name, std::wstring& value);
    static LONG SetAttributes(xmlNode* node, const XmlAttributeMap& attributes, bool overwrite);
    static LONG SetAttribute(xmlNode* node, const std::wstring& name, const std::wstring& value);
    static LONG UpdateAttributes(xmlNode* node, const XmlAttributeMap& attributes);
    static LONG UpdateAttribute(xmlNode* node, const std::wstring& name, const std::wstring& value);
    static LONG AppendElement(xmlNode* parent, const std::wstring& name, const std::wstring& text,
                              xmlNode*& newNode);
    static LONG setXml(xmlNode*& node, const std::wstring& xml);
    static LONG ReplaceNodeXml(xmlNode*& node, const std::wstring& innerXml);

    static void RemoveComments(std::wstring& xml);
    // Whether an element and everything below it hold no comment, processing instruction, CDATA
    // section or namespace: markup that loading a text would not change.
    static bool IsPlainTree(const xmlNode* element);
    static void FormatParseError(const XmlParseError* parseError, const std::wstring& context);

    // Texts and attributes of the first node an XPath selects (MsXmlWrapperSelect.cpp).
    static LONG SetText(xmlNode* node, const std::wstring& text);
    LONG SelectSetText(const std::wstring& xpath, const std::wstring& text);
    // Removes the first node the XPath selects from its parent (0), or 1168 when there is none.
    LONG SelectRemoveNode(const std::wstring& xpath);
    LONG SelectAppendChild(const std::wstring& xpath, const std::wstring& name, const std::wstring& text,
                           xmlNode*& newNode);
    LONG SelectUpdateAttributes(const std::wstring& xpath, const XmlAttributeMap& attributes);
    LONG SelectUpdateAttribute(const std::wstring& xpath, const std::wstring& name,
                               const std::wstring& value);
    LONG SelectSetAttributes(const std::wstring& xpath, const XmlAttributeMap& attributes,
                             bool overwriteExisting);
    LONG SelectSetAttribute(const std::wstring& xpath, const std::wstring& name, const std::wstring& value);
    // The first node the path selects below the node whose attribute has exactly that value (any
    // value: it is compared, never put into the expression); the first child for an empty path.
    static void FindChildNode(xmlNode* node, const std::wstring& path, const std::wstring& attrName,
                              const std::wstring& attrValue, xmlNode*& out);
    void SelectFindChildNode(const std::wstring& xpath, const std::wstring& path,
                             const std::wstring& attrName, const std::wstring& attrValue, xmlNode*& out);

    // Id-keyed element groups (MsXmlWrapperElements.cpp).
    void CreateElements(const XmlElementMap& map);
    void WriteElementValues(const XmlElementMap& map, const std::wstring& childName,
                            const std::map<std::wstring, std::wstring>& values);
    void ReadElements(XmlElementMap& map);
    void ReadElementValues(XmlElementMap& map, const std::wstring& childPath,
                           std::map<std::wstring, std::wstring>& values);

    // The first node an XPath selects in the document; a malformed expression raises _com_error.
    xmlNode* SelectFirst(const std::wstring& xpath) const;

private:
    void load(const std::wstring& source, xmlDict* names);

    XmlDocumentPtr document_;
    bool isFile_ = false;
    bool loaded_ = false;
    std::wstring xmlFile_;
    XmlParseError parseError_;
};
