#include "settings/SoundSettings.h"

namespace QVR::DevSett {

// The sound page's parameters.
SoundSettings::SoundSettings()
    : SettingsPage(
          {L"SoundSettings", L"SoundSettings.xml", L"SoundSetup", L"SoundSetup", L"SoundSettings.xslt"})
{
}

// Load, save and default only.
const std::vector<SettingsPage::Event>& SoundSettings::Events() const
{
    return PlainEvents();
}

} // namespace QVR::DevSett
