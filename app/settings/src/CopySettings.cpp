#include "settings/CopySettings.h"

namespace QVR::DevSett {

// The copy page's parameters.
CopySettings::CopySettings()
    : SettingsPage({L"CopySettings", L"CopySettings.xml", L"Copy", L"Copy", L"CopySettings.xslt"})
{
}

} // namespace QVR::DevSett
