#include "appbox/CmnFunction.h"

#include "common/MsXmlWrapper.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace QVR::UI {

// Reads the root element's texts and its "actions" child.
bool CmnFunction::Load(const std::wstring& xml)
{
    try {
        MsXmlWrapper doc(xml, false);
        xmlNode* root = plat::xml::rootElement(doc.GetDocument().get());
        if (!doc.IsLoaded() || root == nullptr)
            return false;
        XmlAttributeMap attr;
        MsXmlWrapper::GetAttributes(root, attr);
        id = attr[L"id"];
        name = attr[L"name"];
        desc = attr[L"desc"];
        icon = attr[L"icon"];
        if (xmlNode* child = plat::xml::firstChildElement(root, "actions"))
            actions.Load(plat::fromUtf8(plat::xml::serializeNode(child)));
        return true;
    } catch (const _com_error&) {
        return false;
    }
}

} // namespace QVR::UI
