#include "ReqrMnt.h"

#include "common/MsXmlWrapper.h"
#include "plat/xml.h"

// An "and" requirement with no check yet.
ReqrMnt::ReqrMnt() : invert_(false), operator_(L"and") {}

// Reads type, param (else the element's inner XML), invert and operator of the "reqmnt" root.
bool ReqrMnt::Load(const std::wstring& xml)
{
    try {
        MsXmlWrapper doc(xml, false);
        if (!doc.IsLoaded())
            return false;
        XmlDocumentPtr d = doc.GetDocument();
        xmlNode* node = plat::xml::selectSingle(d.get(), "/reqmnt");
        if (node == nullptr)
            return false;
        XmlAttributeMap attributes;
        MsXmlWrapper::GetAttributes(node, attributes);
        if (auto it = attributes.find(L"type"); it != attributes.end())
            type_ = it->second;
        if (auto it = attributes.find(L"param"); it != attributes.end())
            param_ = it->second;
        if (param_.empty()) {
            std::wstring inner;
            MsXmlWrapper::GetChildrenXml(node, inner);
            param_ = inner;
        }
        if (auto it = attributes.find(L"invert"); it != attributes.end() && it->second == L"true")
            invert_ = true;
        if (auto it = attributes.find(L"operator"); it != attributes.end())
            operator_ = it->second;
        return true;
    } catch (const _com_error&) {
        return false;
    }
}
