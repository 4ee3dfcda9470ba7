// An information document opened for one handler: loaded from its file with the expected root,
// changed in place, and written back when it goes out of scope.
#pragma once

#include "plat/xml.h"

#include <string>
#include <vector>

namespace QVR::DetailInfo {

class InfoDocument {
public:
    InfoDocument(const std::wstring& path, const std::wstring& root);
    // Saves the document when it loaded.
    ~InfoDocument();
    InfoDocument(const InfoDocument&) = delete;
    InfoDocument& operator=(const InfoDocument&) = delete;

    bool IsLoaded() const { return doc_ != nullptr; }
    // The element of that name directly under the root; null when none.
    xmlNode* Section(const std::wstring& name);
    // Writes the document now; later changes are written again at the end.
    bool Save();

    // Element children of a node, in order.
    static std::vector<xmlNode*> Children(xmlNode* node);
    // An attribute's text; empty when absent.
    static std::wstring Attr(const xmlNode* node, const char* name);
    static void SetAttr(xmlNode* node, const std::string& name, const std::wstring& value);
    // The attribute at a position (from 0), by document order; false when there is none.
    static bool AttrAt(const xmlNode* node, int index, std::string& name, std::wstring& value);
    // Sets the attribute at a position; nothing when there is none.
    static void SetAttrAt(xmlNode* node, int index, const std::wstring& value);

private:
    std::wstring path_;
    plat::xml::DocPtr doc_;
};

} // namespace QVR::DetailInfo
