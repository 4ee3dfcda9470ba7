#include "common/IniFile.h"

#include "common/WholeFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "plat/text.h"

namespace {

// The file's text: UTF-16LE after its byte-order mark, else UTF-8 (a byte-order mark dropped), or
// the 8-bit charset given.
std::wstring decode(const std::string& bytes, const std::string& charset)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        return plat::fromUtf16LeBytes(
            std::string_view(bytes).substr(2, (bytes.size() - 2) & ~std::size_t{1}));
    std::string_view text(bytes);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    else if (!charset.empty())
        return plat::fromCodePage(text, charset);
    return plat::fromUtf8(text);
}

// The value as the profile calls give it: trimmed, one pair of enclosing quotes dropped.
std::wstring profileValue(std::wstring_view value)
{
    value = plat::trim(value);
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::wstring(value);
}

// Whether two names are equal with A-Z and a-z taken as the same, as the profile calls compare.
bool sameNoCase(const std::wstring& a, const std::wstring& b)
{
    return plat::toLowerAscii(a) == plat::toLowerAscii(b);
}

// An asked name as the file's names are kept: trimmed.
std::wstring asked(const std::wstring& name)
{
    return std::wstring(plat::trim(name));
}

} // namespace

// Stores the path and reads the file.
IniFile::IniFile(std::wstring path_) : path(std::move(path_))
{
    loaded = Load();
}

// Stores the path and the charset, and reads the file.
IniFile::IniFile(std::wstring path_, std::string eightBitCharset)
    : path(std::move(path_)), charset(std::move(eightBitCharset))
{
    loaded = Load();
}

// Reads the section names, then every section's keys; false when the file holds no section.
bool IniFile::Load()
{
    if (path.empty())
        return false;
    std::string bytes;
    if (!FileUtil::ReadWholeFile(plat::toUtf8(path), bytes))
        return false;
    std::vector<RawSection> raw = Parse(decode(bytes, charset));
    if (!ReadSectionNames(raw))
        return false;
    ReadKeys(raw);
    written = std::move(raw);
    return true;
}

// Splits the text into sections of trimmed key lines; lines before the first section are dropped.
std::vector<IniFile::RawSection> IniFile::Parse(const std::wstring& text)
{
    std::vector<RawSection> raw;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of(L"\r\n", pos);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring_view line = plat::trim(std::wstring_view(text).substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == L';')
            continue;
        if (line.front() == L'[') {
            std::size_t close = line.find(L']');
            std::wstring_view name = line.substr(1, close == std::wstring_view::npos ? line.npos : close - 1);
            raw.push_back({std::wstring(plat::trim(name)), {}});
            continue;
        }
        std::size_t eq = line.find(L'=');
        if (raw.empty() || eq == std::wstring_view::npos)
            continue;
        std::wstring_view key = plat::trim(line.substr(0, eq));
        if (!key.empty())
            raw.back().lines.emplace_back(std::wstring(key), profileValue(line.substr(eq + 1)));
    }
    return raw;
}

// The names of the sections as the profile call lists them, each with an empty entry.
bool IniFile::ReadSectionNames(const std::vector<RawSection>& raw)
{
    std::wstring list;
    for (const RawSection& s : raw)
        list += s.name + L'\0';
    list += L'\0';
    sectionNames = SplitMultiString(list);
    if (sectionNames.empty())
        return false;
    for (const std::wstring& name : sectionNames)
        sections.emplace_back(name, KeyValues{});
    return true;
}

// Fills each named section with the keys the profile calls give for it: the first section of that
// name (any case) and, per key, the first line of that name (any case); empty values are skipped.
void IniFile::ReadKeys(const std::vector<RawSection>& raw)
{
    for (const std::wstring& name : sectionNames) {
        const RawSection* source = nullptr;
        for (const RawSection& s : raw)
            if (sameNoCase(s.name, name) && (source = &s))
                break;
        if (source == nullptr || source->lines.empty())
            continue;
        KeyValues* target = nullptr;
        for (auto& [sectionName, keys] : sections)
            if (sectionName == name && (target = &keys))
                break;
        for (const auto& line : source->lines) {
            const std::wstring& key = line.first;
            std::wstring value;
            for (const auto& [k, v] : source->lines)
                if (sameNoCase(k, key) && (value = v, true))
                    break;
            if (value.empty())
                continue;
            auto it =
                std::find_if(target->begin(), target->end(), [&](const auto& kv) { return kv.first == key; });
            if (it != target->end())
                it->second = value;
            else
                target->emplace_back(key, value);
        }
    }
}

// The non-empty names of a NUL-separated list.
std::vector<std::wstring> IniFile::SplitMultiString(const std::wstring& list)
{
    std::vector<std::wstring> names;
    std::size_t pos = 0;
    while (pos < list.size()) {
        std::size_t end = list.find(L'\0', pos);
        if (end == std::wstring::npos)
            end = list.size();
        if (end > pos)
            names.push_back(list.substr(pos, end - pos));
        pos = end + 1;
    }
    return names;
}

// The value of the key in the section, both matched exactly.
std::wstring IniFile::GetValue(const std::wstring& section_, const std::wstring& key_) const
{
    const std::wstring section = asked(section_), key = asked(key_);
    if (!loaded)
        return {};
    for (const auto& [name, keys] : sections) {
        if (name != section)
            continue;
        for (const auto& [k, v] : keys)
            if (k == key)
                return v;
        return {};
    }
    return {};
}

// The first section and key of those names in any letter case.
std::wstring IniFile::GetValueNoCase(const std::wstring& section_, const std::wstring& key_) const
{
    const std::wstring section = asked(section_), key = asked(key_);
    if (!loaded)
        return {};
    for (const auto& [name, keys] : sections) {
        if (!sameNoCase(name, section))
            continue;
        for (const auto& [k, v] : keys)
            if (sameNoCase(k, key))
                return v;
        return {};
    }
    return {};
}

// The first section and key of those names in any letter case, as written.
std::optional<std::wstring> IniFile::FindValueNoCase(const std::wstring& section_,
                                                     const std::wstring& key_) const
{
    const std::wstring section = asked(section_), key = asked(key_);
    if (!loaded)
        return std::nullopt;
    for (const RawSection& s : written) {
        if (!sameNoCase(s.name, section))
            continue;
        for (const auto& [k, v] : s.lines)
            if (sameNoCase(k, key))
                return v;
        return std::nullopt;
    }
    return std::nullopt;
}

// The first section of that exact name.
IniFile::KeyValues IniFile::GetSection(const std::wstring& section_) const
{
    const std::wstring section = asked(section_);
    if (loaded)
        for (const auto& [name, keys] : sections)
            if (name == section)
                return keys;
    return {};
}

// The first section of that name in any case, as written.
IniFile::KeyValues IniFile::GetSectionLines(const std::wstring& section_) const
{
    const std::wstring section = asked(section_);
    if (loaded)
        for (const RawSection& s : written)
            if (sameNoCase(s.name, section))
                return s.lines;
    return {};
}
