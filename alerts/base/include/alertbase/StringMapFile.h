// The per-locale string maps of the file-based translators: `/strings/string` elements with the
// attributes `en` (the English key) and `local` (the translation).
#pragma once

#include <map>
#include <string>

namespace Alert {

class StringMapFile {
public:
    // Adds the entries of the folder's file of the locale to the map, a later entry of a key
    // replacing an earlier one; false when the file is missing or does not parse.
    static bool ReadInto(const std::wstring& folder, const std::wstring& locale,
                         std::map<std::wstring, std::wstring>& map);
    // A folder setting with environment variables expanded (at most 260 characters).
    static std::wstring ExpandFolder(const std::wstring& folder);
};

} // namespace Alert
