// A translation file of the universal driver: plain "key = value" lines in the code page of a
// language, read into a list of pairs and looked up by key (case of ASCII letters, and periods,
// spaces and tabs at either end, ignored).
#pragma once

#include <memory>
#include <string>
#include <vector>

// One pair; a key or value longer than 255 characters is stored empty.
struct StrTableEntry {
    static constexpr std::size_t kLength = 255;
    std::wstring key;
    std::wstring value;
};

class CStrTableList {
public:
    CStrTableList() = default;
    ~CStrTableList() { Clear(); }
    CStrTableList(const CStrTableList&) = delete;
    CStrTableList& operator=(const CStrTableList&) = delete;

    // Appends the file's pairs; 1 when it was read to its end, 0 when it does not open.
    int Initialize(const std::wstring& path, const std::wstring& language);
    // The value of the first entry whose key matches; 1, or 0 for no match or an empty key.
    int GetString(const std::wstring& key, std::wstring& value) const;
    // Frees every entry.
    void Clear();

    std::size_t Count() const { return m_entries.size(); }
    const StrTableEntry& Entry(std::size_t index) const { return *m_entries[index]; }

private:
    std::vector<std::unique_ptr<StrTableEntry>> m_entries;
};

// The Windows code page of a language code (its first two characters); 0 for the system's.
int CodePageForLanguage(const std::wstring& language);
// The iconv name of a code page: "CP<n>", or the system code page for 0.
std::string CodePageCharset(int codePage);
