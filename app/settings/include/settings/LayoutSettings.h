// The layout settings page: the "Layout" group of the configuration document; of the older
// document only its orientation, margins and duplex settings.
#pragma once

#include "settings/SettingsPage.h"

namespace QVR::DevSett {

class LayoutSettings : public SettingsPage {
public:
    LayoutSettings();

protected:
    std::wstring PageContent(xmlDoc* document, const std::wstring& groupPath) const override;
};

} // namespace QVR::DevSett
