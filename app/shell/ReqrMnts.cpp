#include "ReqrMnts.h"

#include "common/MsXmlWrapper.h"
#include "plat/text.h"
#include "plat/xml.h"

ReqrMnts::~ReqrMnts() = default;

namespace {

// Whether a node is text made only of blanks and line breaks.
bool isBlankText(const xmlNode* n)
{
    if (n->type != XML_TEXT_NODE)
        return false;
    for (char c : plat::xml::str(n->content))
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

} // namespace

// Reads the id of "/reqmnts" and appends one requirement per "reqmnt" and each later sibling.
bool ReqrMnts::Load(const std::wstring& xml)
{
    try {
        MsXmlWrapper doc(xml, false);
        if (!doc.IsLoaded())
            return false;
        std::wstring id;
        if (doc.SelectAttribute(L"/reqmnts", L"id", id) == 0)
            id_ = id;
        XmlDocumentPtr d = doc.GetDocument();
        for (xmlNode* n = plat::xml::selectSingle(d.get(), "/reqmnts/reqmnt"); n != nullptr; n = n->next) {
            if (isBlankText(n) || n->type == XML_COMMENT_NODE)
                continue;
            auto item = std::make_unique<ReqrMnt>();
            item->Load(plat::fromUtf8(plat::xml::serializeNode(n)));
            items_.push_back(std::move(item));
        }
        return true;
    } catch (const _com_error&) {
        return false;
    }
}

// Each "reqmnts" element of the list, in order.
bool ReqrMnts::LoadList(const std::wstring& text, std::map<std::wstring, std::unique_ptr<ReqrMnts>>& sets)
{
    try {
        MsXmlWrapper doc(text, false);
        if (!doc.IsLoaded())
            return false;
        XmlDocumentPtr d = doc.GetDocument();
        if (plat::xml::selectSingle(d.get(), "/reqmntlist") == nullptr)
            return false;
        for (xmlNode* n = plat::xml::selectSingle(d.get(), "/reqmntlist/reqmnts"); n != nullptr;
             n = n->next) {
            if (!plat::xml::isElement(n))
                continue;
            auto list = std::make_unique<ReqrMnts>();
            list->Load(plat::fromUtf8(plat::xml::serializeNode(n)));
            std::wstring id = list->GetId();
            sets[id] = std::move(list);
        }
    } catch (const _com_error&) {
        return false;
    }
    return true;
}
