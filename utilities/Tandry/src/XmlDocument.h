// One small XML document of the spooler companion, from a file or a text: the text of the first
// node an XPath selects, an attribute of it, and saving. Query results: 0, or 1168 (element not
// found) when nothing matches or the query cannot be made.
#pragma once

#include <memory>
#include <string>

#include "common/MsXmlWrapper.h"

class XmlDocument {
public:
    static constexpr long kNotFound = 1168;

    // Loads the file (fromFile) or parses the text; IsLoaded tells whether it worked.
    XmlDocument(const std::wstring& source, bool fromFile);

    bool IsLoaded() const { return wrapper_->IsLoaded(); }
    XmlDocumentPtr GetDocument() const { return wrapper_->GetDocument(); }
    long GetNodeText(const std::wstring& xpath, std::wstring& text) const;
    long GetAttribute(const std::wstring& xpath, const std::wstring& name, std::wstring& value) const;
    // An attribute of a node, its name compared with case.
    static long GetNodeAttribute(xmlNode* node, const std::wstring& name, std::wstring& value);
    // Writes the document to the path, or (path empty) to the file it came from; false for a document
    // parsed from text without a path, or when it cannot be written. The file is replaced whole.
    bool Save(const std::wstring& path = {});

private:
    std::unique_ptr<MsXmlWrapper> wrapper_;
    bool fromFile_;
    std::wstring source_;
};
