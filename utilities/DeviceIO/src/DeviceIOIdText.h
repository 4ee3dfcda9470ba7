// The values of an IEEE 1284 device ID ("MFG:Acme;MDL:T100;...") as the device I/O library reads
// them.
#pragma once

#include <string>

namespace qvrdevio {

// The text after the first occurrence of the key (case counting) and the one character after it,
// up to the next ";"; false when there is no key, no ";" after it or the value is empty.
bool DeviceIdValue(const std::wstring& deviceId, const wchar_t* key, std::wstring& value);

} // namespace qvrdevio
