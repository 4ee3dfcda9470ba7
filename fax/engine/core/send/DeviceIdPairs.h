// The pairs of an IEEE 1284 device ID text ("KEY:value;KEY:value"), as byte strings.
#pragma once

#include <map>
#include <string>
#include <string_view>

using DeviceIdPairs = std::map<std::string, std::string>;

// Quotes around the whole text (at least 3 characters, the same one at both ends) go; pieces split
// at ';' and blanks trimmed, empty ones dropped; key and value split at the first ':' and trimmed;
// a pair with an empty key is skipped and the first value of a key is kept. Keys are case-sensitive.
DeviceIdPairs ParseDeviceIdPairs(std::string_view text);
// The value of the first of the two keys that has one; empty when neither has.
std::string DeviceIdValue(const DeviceIdPairs& pairs, const char* key, const char* otherKey);
