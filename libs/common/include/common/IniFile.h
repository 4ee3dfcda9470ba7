// An INI file read once at construction, with the visible rules of the profile calls: "[name]"
// opens a section, "key=value" lines fill it (names and values trimmed, one pair of enclosing quotes
// dropped from a value), lines starting with ";" and lines before the first section are ignored,
// and a key whose value is empty is absent (FindValueNoCase alone tells it from a missing one). An
// asked section or key name is trimmed as the file's names are ("RegKey " finds "RegKey"). The
// file may be UTF-8 or UTF-16LE with its byte-order mark.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

class IniFile {
public:
    using KeyValues = std::vector<std::pair<std::wstring, std::wstring>>;

    // Reads the file; IsLoaded tells whether it held any section.
    explicit IniFile(std::wstring path);
    // The same, with a file without a byte-order mark read in that 8-bit charset (iconv's name)
    // instead of UTF-8.
    IniFile(std::wstring path, std::string eightBitCharset);

    bool IsLoaded() const { return loaded; }
    // The value of the first key named exactly `key` in the first section named exactly `section`.
    std::wstring GetValue(const std::wstring& section, const std::wstring& key) const;
    // The value as one profile read gives it: the first section and the first key of those names in
    // any letter case (A-Z and a-z taken as the same).
    std::wstring GetValueNoCase(const std::wstring& section, const std::wstring& key) const;
    // The value as a profile read with a default tells it: the first section and the first key of
    // those names in any letter case, also when written with an empty value; nothing when the file,
    // the section or the key is missing.
    std::optional<std::wstring> FindValueNoCase(const std::wstring& section, const std::wstring& key) const;
    // A copy of the section's keys and values; empty when absent.
    KeyValues GetSection(const std::wstring& section) const;
    // The key lines of the first section of that name in any letter case, as the profile call that
    // reads a whole section gives them: every line in file order, duplicates and empty values kept.
    KeyValues GetSectionLines(const std::wstring& section) const;

private:
    // One section of the file as written, before the profile rules pick keys from it.
    struct RawSection {
        std::wstring name;
        KeyValues lines;
    };

    bool Load();
    // The sections and key lines of the file's text in file order, duplicates kept.
    static std::vector<RawSection> Parse(const std::wstring& text);
    bool ReadSectionNames(const std::vector<RawSection>& raw);
    void ReadKeys(const std::vector<RawSection>& raw);
    // Splits a list of NUL-terminated strings ended by an empty one, skipping empty names.
    static std::vector<std::wstring> SplitMultiString(const std::wstring& list);

    std::vector<std::wstring> sectionNames;
    std::vector<std::pair<std::wstring, KeyValues>> sections;
    // The sections as written, empty values kept.
    std::vector<RawSection> written;
    std::wstring path;
    std::string charset;
    bool loaded = false;
};
