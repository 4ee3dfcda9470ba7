// A key-to-text table read from a .trs language file: UTF-16LE after its byte-order mark, or, for a
// manager file ("Mgr_" in its path) that does not begin with FF, 8-bit text in the code page of the
// manager's language. Section lines do not separate keys; duplicates are kept and the first wins.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace oldwatch {

class CStrTableList {
public:
    // The system's ANSI code page, as a code page number.
    static constexpr int kSystemCodePage = -1;

    // Appends the file's entries; 0 when it cannot be opened (the table unchanged), else 1.
    int Initialize(const std::wstring& path);
    // The value of the first entry whose key equals `key` in any letter case, cut to capacity - 1
    // characters; 0 when none does.
    int GetString(const std::wstring& key, std::wstring& out, std::size_t capacity) const;
    // Removes every entry.
    void Cleanup();
    std::size_t Count() const { return m_entries.size(); }
    const std::vector<std::pair<std::wstring, std::wstring>>& Entries() const { return m_entries; }

    // The 8-bit text in the code page (the system's for kSystemCodePage or 0), at most capacity - 1
    // characters; their number, 0 for an empty text or a zero capacity.
    static int MultiByteToWide(std::string_view text, std::wstring& out, std::size_t capacity, int codePage);

private:
    void Append(std::wstring_view line);

    std::vector<std::pair<std::wstring, std::wstring>> m_entries;
};

// The iconv charset of a code page number (the system's for kSystemCodePage or 0).
std::string CharsetOfCodePage(int codePage);

// The language code the reader takes the code page of an 8-bit manager file from.
std::wstring StrTableLanguage();
void SetStrTableLanguage(const std::wstring& code);

} // namespace oldwatch
