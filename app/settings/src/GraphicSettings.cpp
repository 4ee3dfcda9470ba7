#include "settings/GraphicSettings.h"

namespace QVR::DevSett {

// The graphic page's parameters.
GraphicSettings::GraphicSettings()
    : SettingsPage({L"GraphicSettings", L"GraphicSettings.xml", L"Graphic", L"GraphicSettings",
                    L"GraphicSettings.xslt"})
{
}

// Load, save and default only.
const std::vector<SettingsPage::Event>& GraphicSettings::Events() const
{
    return PlainEvents();
}

} // namespace QVR::DevSett
