// The per-locale translation files of the web and map translators: root `strings`, one `string`
// element per entry with the attributes `en` (English) and `local` (translation).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TranslationFile {
public:
    using Entries = std::vector<std::pair<std::wstring, std::wstring>>;

    // The file of a locale in a folder: folder, the locale as one file name, ".xml".
    static std::filesystem::path PathOf(const std::wstring& folder, const std::wstring& locale);
    // The entries of the file in order (the first `/strings/string` and its following siblings; a
    // missing attribute reads as empty); false when the file does not parse or has no `strings` root.
    static bool Read(const std::filesystem::path& file, Entries& entries);
    // Adds the file's entries to the map, a later one replacing an earlier; false as for Read.
    static bool ReadInto(const std::filesystem::path& file, std::map<std::wstring, std::wstring>& map);
    // The file's text: "<strings>", each entry as LF, CR and its element, "</strings>".
    static std::string Text(const Entries& entries);
    // Writes the entries as one file, atomically, creating its folders; false when it cannot.
    static bool Write(const std::filesystem::path& file, const Entries& entries);
};
