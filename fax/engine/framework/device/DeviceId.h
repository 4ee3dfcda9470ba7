// Reading an IEEE 1284 device ID ("KEY:value;" pairs).
#pragma once

#include "core/SString.h"

namespace VeltorFramework::Common {

// The trimmed value after the first occurrence of `key` (case-sensitive), up to the next ';' or the
// end; empty when the key is not there.
SWString getDeviceIdValue(const SWString& id, const wchar_t* key);
// Whether the comma-separated list has an element equal to `token`, ignoring letter case.
bool listContains(const SWString& list, const wchar_t* token);
// Whether the device ID's "MODE" names FAX2 / FAX3.
bool isFax2(const SWString& deviceId);
bool isFax3(const SWString& deviceId);

} // namespace VeltorFramework::Common
