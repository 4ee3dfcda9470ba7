// The graphic settings page: load, save and default of its group, without dependency rules.
#pragma once

#include "settings/SettingsPage.h"

namespace QVR::DevSett {

class GraphicSettings : public SettingsPage {
public:
    GraphicSettings();

protected:
    const std::vector<Event>& Events() const override;
};

} // namespace QVR::DevSett
