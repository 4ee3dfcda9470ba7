#include "DeviceIOIdText.h"

#include "common/DeviceIdText.h"

namespace qvrdevio {

// The common reader: a value closed by ";" and not empty.
bool DeviceIdValue(const std::wstring& deviceId, const wchar_t* key, std::wstring& value)
{
    DeviceIdText::Options options;
    options.needsEnd = true;
    options.emptyIsNone = true;
    return DeviceIdText::Value(deviceId, {key}, value, options);
}

} // namespace qvrdevio
