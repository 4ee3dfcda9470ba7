#include "settings/LayoutSettings.h"

#include "PageText.h"

namespace QVR::DevSett {

// The layout page's parameters.
LayoutSettings::LayoutSettings()
    : SettingsPage(
          {L"LayoutSettings", L"LayoutSettings.xml", L"Layout", L"LayOutSetup", L"LayoutSettings.xslt"})
{
}

// The group's children, or the four settings of an older document in their fixed order.
std::wstring LayoutSettings::PageContent(xmlDoc* document, const std::wstring& groupPath) const
{
    if (groupPath.rfind(L"//PrinterSettingsInfo/", 0) != 0)
        return SettingsPage::PageContent(document, groupPath);
    std::wstring content;
    for (const char* name : {"Orientation", "SimplexMargin", "Duplex", "DuplexMargin"})
        if (xmlNode* node =
                plat::xml::selectSingle(document, std::string("//PrinterSettingsInfo/Layout/") + name))
            content += PageText::XmlOf(node);
    return content;
}

} // namespace QVR::DevSett
