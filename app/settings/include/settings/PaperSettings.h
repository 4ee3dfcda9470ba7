// The paper settings page: "PaperSetup" of the configuration document, "PaperOption" of the older
// document, under the lower-case root "papersetup".
#pragma once

#include "settings/SettingsPage.h"

namespace QVR::DevSett {

class PaperSettings : public SettingsPage {
public:
    PaperSettings();
};

} // namespace QVR::DevSett
