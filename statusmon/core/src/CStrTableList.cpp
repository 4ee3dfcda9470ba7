#include "statusmon/CStrTableList.h"

#include <cstdio>

#include "UserLog.h"
#include "plat/text.h"
#include "statusmon/ModuleFiles.h"

namespace {

// The longest piece of a physical line read at once, as a 512-byte line buffer holds it.
constexpr std::size_t kPieceBytes = 511;
// The most wide characters a converted line keeps.
constexpr std::size_t kLineChars = 512;

// Languages and their code pages.
struct LanguagePage {
    const wchar_t* code;
    int page;
};
constexpr LanguagePage kPages[] = {
    {L"EN", 1252}, {L"KR", 949},  {L"CP", 936},  {L"CT", 950},  {L"AB", 1256}, {L"HB", 1255},
    {L"CZ", 1250}, {L"IT", 1252}, {L"DN", 1252}, {L"DT", 1252}, {L"FI", 1252}, {L"FN", 1252},
    {L"GR", 1252}, {L"EL", 1253}, {L"HU", 1250}, {L"JP", 932},  {L"NR", 1252}, {L"PO", 1250},
    {L"BP", 1252}, {L"PT", 1252}, {L"RU", 1251}, {L"SP", 1252}, {L"SW", 1252}, {L"TK", 1254},
};

// The text without U+0020 at either end.
std::wstring trimSpaces(std::wstring_view text)
{
    return std::wstring(plat::trim(text, L" "));
}

// The key as look-ups compare it: ASCII upper case, periods, spaces and tabs trimmed.
std::wstring normalised(const std::wstring& key)
{
    const std::wstring upper = plat::toUpperAscii(std::wstring_view(key).substr(0, 511));
    return std::wstring(plat::trim(upper, L". \t"));
}

// The text, or empty when it is longer than an entry field holds.
std::wstring field(const std::wstring& text)
{
    return text.size() > StrTableEntry::kLength ? std::wstring() : text;
}

// Reads the next piece of a line: up to and including its line feed, at most 511 bytes.
bool readPiece(std::FILE* file, std::string& piece)
{
    piece.clear();
    int c = 0;
    while (piece.size() < kPieceBytes && (c = std::fgetc(file)) != EOF) {
        piece += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    return !piece.empty();
}

} // namespace

// Reads every piece, converts it with the language's code page and keeps its pair.
int CStrTableList::Initialize(const std::wstring& path, const std::wstring& language)
{
    std::FILE* file = std::fopen(WidePath(path).c_str(), "r");
    if (!file) {
        SMLOG(L"IN CStrTableList::Initialize(), Multi language Files open failed %ls", path.c_str());
        return 0;
    }
    const std::string charset = CodePageCharset(CodePageForLanguage(language));
    std::string piece;
    while (readPiece(file, piece)) {
        std::wstring line = plat::fromCodePage(piece, charset);
        if (line.empty())
            continue;
        if (line.size() > kLineChars)
            line.resize(kLineChars);
        line = trimSpaces(line.substr(0, line.find_first_of(L"\r\n")));
        const std::size_t equals = line.find(L'=');
        if (equals == std::wstring::npos) {
            SMLOG(L"CStrTableList::Initialize(LPTSTR szStrFileName)");
            continue;
        }
        auto entry = std::make_unique<StrTableEntry>();
        entry->key = field(trimSpaces(std::wstring_view(line).substr(0, equals)));
        entry->value = field(trimSpaces(std::wstring_view(line).substr(equals + 1)));
        m_entries.push_back(std::move(entry));
    }
    std::fclose(file);
    return 1;
}

// The first entry whose normalised key equals the normalised key asked for.
int CStrTableList::GetString(const std::wstring& key, std::wstring& value) const
{
    if (key.empty())
        return 0;
    const std::wstring wanted = normalised(key);
    for (const auto& entry : m_entries) {
        if (normalised(entry->key) == wanted) {
            value = entry->value;
            return 1;
        }
    }
    return 0;
}

// Drops every entry.
void CStrTableList::Clear()
{
    m_entries.clear();
}

// The table's page for the first two characters, compared with case.
int CodePageForLanguage(const std::wstring& language)
{
    if (language.size() < 2)
        return 0;
    const std::wstring_view two = std::wstring_view(language).substr(0, 2);
    for (const LanguagePage& p : kPages)
        if (two == p.code)
            return p.page;
    return 0;
}

// "CP<n>" for iconv; the system code page stands in for 0.
std::string CodePageCharset(int codePage)
{
    return codePage == 0 ? plat::systemCodePage() : "CP" + std::to_string(codePage);
}
