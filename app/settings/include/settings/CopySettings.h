// The copy settings page: the plain form of the settings page pattern.
#pragma once

#include "settings/SettingsPage.h"

namespace QVR::DevSett {

class CopySettings : public SettingsPage {
public:
    CopySettings();
};

} // namespace QVR::DevSett
