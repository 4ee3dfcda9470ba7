// The OEM brand name from the OEM description.
#pragma once

#include <string>

// The value of "oem.properties.name" (empty when missing) into `name`; always 0.
long GetOemPropertiesName(std::wstring& name);
