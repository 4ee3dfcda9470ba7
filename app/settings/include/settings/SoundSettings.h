// The sound settings page: load, save and default of its group, without dependency rules.
#pragma once

#include "settings/SettingsPage.h"

namespace QVR::DevSett {

class SoundSettings : public SettingsPage {
public:
    SoundSettings();

protected:
    const std::vector<Event>& Events() const override;
};

} // namespace QVR::DevSett
