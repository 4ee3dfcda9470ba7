// Splitting a device ID text into its pairs.
#include "DeviceIdPairs.h"

#include "faxcommon/DeviceIdText.h"

// The fax dialogs' reading: the common reader's fields, trimmed and unquoted; the first value of
// each key kept.
DeviceIdPairs ParseDeviceIdPairs(std::string_view text)
{
    return SplitDeviceId(std::string(text));
}

// The first key's value, else the other's.
std::string DeviceIdValue(const DeviceIdPairs& pairs, const char* key, const char* otherKey)
{
    for (const char* k : {key, otherKey})
        if (auto it = pairs.find(k); it != pairs.end() && !it->second.empty())
            return it->second;
    return {};
}
