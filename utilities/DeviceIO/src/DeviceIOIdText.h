// The values of an IEEE 1284 device ID ("MFG:Acme;MDL:T100;...") as the device I/O library reads
// them.
#pragma once

#include <string>

namespace qvrdevio {

// The value of the key's field (case counting) up to its ";"; false when there is no such field,
// no ";" closes it or the value is empty.
bool DeviceIdValue(const std::wstring& deviceId, const wchar_t* key, std::wstring& value);

} // namespace qvrdevio
