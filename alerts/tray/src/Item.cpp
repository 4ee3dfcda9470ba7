#include "tray/Item.h"

#include <OEMFramework/COEMManager.h>

#include "common/StringUtil.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"
#include "tray/Pennant_Helper.h"

namespace {

// An attribute's text; empty when missing.
std::wstring attributeText(const xmlNode* element, const char* name)
{
    return plat::fromUtf8(plat::xml::attributeOr(element, name));
}

// The braced class id of a class the identity table names; any other text unchanged.
std::wstring classId(const std::wstring& text)
{
    if (text.empty())
        return text;
    COEMManager oem;
    oem.Initialize();
    _GUID_IN_VARIOUS_FORMATS ids;
    long found = oem.GetOEMCLSID(text, ids);
    oem.UnInitialize();
    return found == 0 && !ids.strBraced.empty() ? ids.strBraced : text;
}

} // namespace

// The eleven attributes, names and paths resolved, then every child element as a sub-item.
int Item::get_item(const xmlNode* element, Item& item)
{
    if (element == nullptr)
        return 0;
    item.type = attributeText(element, "type");
    item.action = attributeText(element, "action");
    item.cmdLineArgs = attributeText(element, "cmdlineargs");
    item.visible = attributeText(element, "visible");
    item.isMui = attributeText(element, "ismui");
    item.id = Pennant_Helper::Decimal(attributeText(element, "id"));
    item.state = Pennant_Helper::Decimal(attributeText(element, "state"));
    item.name = Pennant_Helper::ResolveOemKey(attributeText(element, "name"));
    std::wstring appPath = Pennant_Helper::ResolveOemKey(attributeText(element, "apppath"));
    item.clsid = classId(attributeText(element, "clsid"));
    item.addToTop = StringUtil::EqualNoCase(attributeText(element, "addtotop"), L"true") ? 1 : 0;
    item.appPath = appPath.empty() ? appPath : Pennant_Helper::ResolveFilePath(appPath);
    if (StringUtil::EqualNoCase(item.isMui, L"true")) {
        plat::trace(L"Item::get_item: Localizing Item Name:" + item.name);
        item.name = Pennant_Helper::LocalizeText(item.name);
    }
    item.langValueName = L"ENU";
    for (xmlNode* child : plat::xml::childElements(element)) {
        Item sub;
        get_item(child, sub);
        item.subItems.push_back(std::move(sub));
    }
    return 0;
}
