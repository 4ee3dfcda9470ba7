#include "settings/PaperSettings.h"

namespace QVR::DevSett {

// The paper page's parameters.
PaperSettings::PaperSettings()
    : SettingsPage({L"PaperSettings", L"PaperSettings.xml", L"PaperSetup", L"papersetup",
                    L"PaperSettings.xslt", L"PaperOption"})
{
}

} // namespace QVR::DevSett
