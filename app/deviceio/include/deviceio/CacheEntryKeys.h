// The key values of one device document cache entry, the rule that says whether a cached copy is
// still current, and the time keys the entries store.
#pragma once

#include <cstdint>
#include <string>

namespace QVR::DeviceIO {

class CacheEntryKeys {
public:
    CacheEntryKeys() = default;
    CacheEntryKeys(const CacheEntryKeys&) = default;
    CacheEntryKeys& operator=(const CacheEntryKeys&) = default;

    // Called on the stored keys: whether they still describe the device's present keys.
    bool Matches(const CacheEntryKeys& present) const;

    std::wstring firmwareVersion; // "fw_version"
    std::wstring lastBootTime;    // "lastboottime", a time key
    std::wstring lastUpdateTime;  // "lastupdatedtime", a time key
    bool isUsb = false;           // the device element's "type" is "usb"
};

// A file time (100 ns units since 1601) as a time key: (time / 100000) as "high~low".
std::wstring FormatTimeKey(std::uint64_t fileTime);
// A time key back to a file time; false (out unchanged) unless the text has exactly one "~".
bool ParseTimeKey(const std::wstring& text, std::uint64_t& fileTime);
// The present UTC time as a file time, from the clock in force.
std::uint64_t CurrentFileTime();

} // namespace QVR::DeviceIO
