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
    ~MsXmlWrapper();
    MsXmlWrapper(const MsXmlWrapper&) = delete;
    MsXmlWrapper& operator=(const MsXmlWrapper&) = delete;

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
    static void FormatParseError(const XmlParseError* parseError, const std::wstring& context);

private:
    XmlDocumentPtr document_;
    bool isFile_ = false;
    bool loaded_ = false;
    std::wstring xmlFile_;
    XmlParseError parseError_;
};
