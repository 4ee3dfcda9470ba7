#include "commands/ActionInfo.h"

#include "commands/CmdMgr.h"
#include "commands/PathResolver.h"
#include "commands/ReqCmdMgr.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace {

// The value with every "&amp;" made "&"; other references stay as written.
std::wstring unescapeAmpersands(std::wstring value)
{
    std::size_t pos = 0;
    while ((pos = value.find(L"&amp;", pos)) != std::wstring::npos)
        value.replace(pos, 5, L"&"), ++pos;
    return value;
}

} // namespace

// The parsed document, or null.
std::unique_ptr<MsXmlWrapper> ActionInfo::Parse(const std::wstring& xml)
{
    try {
        auto doc = std::make_unique<MsXmlWrapper>(xml, false);
        if (doc->IsLoaded())
            return doc;
    } catch (const _com_error&) {
    }
    return nullptr;
}

// Takes the requirements, the type and one parameter per child of the first "action" element.
bool ActionInfo::Load(const std::wstring& xml)
{
    params.clear();
    std::unique_ptr<MsXmlWrapper> doc = Parse(xml);
    if (!doc)
        return false;
    xmlDoc* d = doc->GetDocument().get();
    if (xmlNode* reqmnts = plat::xml::selectSingle(d, "/actioninfo/reqmnts"))
        requirements.Load(plat::fromUtf8(plat::xml::serializeNode(reqmnts)));
    xmlNode* action = plat::xml::selectSingle(d, "/actioninfo/action");
    if (action == nullptr)
        return true;
    std::string typeText;
    if (plat::xml::attribute(action, "type", typeText))
        type = plat::fromUtf8(typeText);
    for (xmlNode* child = action->children; child != nullptr; child = child->next)
        if (plat::xml::isElement(child))
            params[plat::fromUtf8(plat::xml::nameOf(child))] =
                unescapeAmpersands(PathResolver::NodeValue(child));
    return true;
}

// False without running when requirements are set and do not hold; else the action's result.
bool ActionInfo::IsAvailable()
{
    if (!requirements.GetItems().empty() && !ReqCmdMgr::Instance()->Evaluate(&requirements))
        return false;
    return CmdMgr::Instance()->execute(type, &params);
}
