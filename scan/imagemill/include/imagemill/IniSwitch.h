// The scan-and-process engine's switches: integers read from the settings file beside a library,
// which is the library's own path with its extension replaced by ".ini". A missing file, section or
// key gives the default; nothing is written.
#pragma once

#include <string>
#include <string_view>

namespace imagemill {

// The integer of `key` in `section` of the settings file of the module holding `moduleAddress`
// (a function or object of that library); defaultValue when it is not there or the module's path
// is 260 characters or longer.
int GetIniSwitch(const std::wstring& section, const std::wstring& key, int defaultValue,
                 const void* moduleAddress);

// The same routine under the name the image processor uses.
inline int ReadModuleIniInt(const std::wstring& section, const std::wstring& key, int defaultValue,
                            const void* moduleAddress)
{
    return GetIniSwitch(section, key, defaultValue, moduleAddress);
}

// The integer a settings value stands for, as the profile reader gives it: optional blanks and a
// sign, then decimal digits up to the first other character; 0 when there are none.
int profileInt(std::wstring_view value);

} // namespace imagemill
