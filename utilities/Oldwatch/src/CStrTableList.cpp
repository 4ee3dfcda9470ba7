#include "CStrTableList.h"

#include <cwctype>
#include <fstream>
#include <iterator>
#include <mutex>

#include "CDataManager.h"
#include "common/WholeFile.h"
#include "plat/nocase.h"
#include "plat/text.h"

namespace oldwatch {
namespace {

std::mutex g_languageLock;
std::wstring g_language;

// The longest line an 8-bit file is read in; a longer one comes in pieces.
constexpr std::size_t kLinePiece = 4095;
constexpr std::size_t kWideLine = 4096;

// Whether two keys are equal with every letter's case ignored.
bool sameKey(const std::wstring& a, const std::wstring& b)
{
    return plat::equalsNoCase(a, b);
}

} // namespace

std::string CharsetOfCodePage(int codePage)
{
    if (codePage == CStrTableList::kSystemCodePage || codePage == 0)
        return plat::systemCodePage();
    if (codePage == 65001)
        return "UTF-8";
    return "CP" + std::to_string(codePage);
}

std::wstring StrTableLanguage()
{
    std::lock_guard<std::mutex> l(g_languageLock);
    return g_language;
}

void SetStrTableLanguage(const std::wstring& code)
{
    std::lock_guard<std::mutex> l(g_languageLock);
    g_language = code;
}

int CStrTableList::MultiByteToWide(std::string_view text, std::wstring& out, std::size_t capacity,
                                   int codePage)
{
    out.clear();
    if (text.empty() || capacity == 0)
        return 0;
    out = plat::fromCodePage(text, CharsetOfCodePage(codePage));
    if (out.size() > capacity - 1)
        out.resize(capacity - 1);
    return static_cast<int>(out.size());
}

// A trimmed line that is neither empty nor a section line: (key, value) around its first "=".
void CStrTableList::Append(std::wstring_view line)
{
    const std::size_t eq = line.find(L'=');
    if (eq == std::wstring_view::npos) {
        m_entries.emplace_back(std::wstring(), std::wstring(line));
        return;
    }
    m_entries.emplace_back(std::wstring(plat::trim(line.substr(0, eq))),
                           std::wstring(plat::trim(line.substr(eq + 1))));
}

// The whole file at once, then line by line as its encoding says.
int CStrTableList::Initialize(const std::wstring& path)
{
    std::string bytes;
    if (!FileUtil::ReadWholeFile(plat::toUtf8(path), bytes))
        return 0;
    const bool managerFile = path.find(L"Mgr_") != std::wstring::npos;
    const bool utf16 = !managerFile || (!bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0xFF);
    if (utf16) {
        const std::string_view body =
            bytes.size() > 2 ? std::string_view(bytes).substr(2) : std::string_view();
        const std::wstring text = plat::fromUtf16LeBytes(body.substr(0, body.size() & ~std::size_t{1}));
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find(L'\n', pos);
            if (end == std::wstring::npos)
                end = text.size();
            const std::wstring_view line = plat::trim(std::wstring_view(text).substr(pos, end - pos));
            pos = end + 1;
            if (line.empty() || line.front() == L'[' || line.front() == L']')
                continue;
            if (line.find(L'=') == std::wstring_view::npos)
                break; // the entries so far stay
            Append(line);
        }
        return 1;
    }
    const int codePage = CDataManager::GetCodePage(StrTableLanguage());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        end = end == std::string::npos ? bytes.size() : end + 1;
        end = std::min(end, pos + kLinePiece);
        const std::string_view piece = std::string_view(bytes).substr(pos, end - pos);
        pos = end;
        std::wstring wide;
        if (MultiByteToWide(piece, wide, kWideLine, codePage) == 0)
            continue;
        const std::wstring_view line = plat::trim(std::wstring_view(wide));
        if (line.empty() || line.front() == L'[' || line.front() == L']')
            continue;
        Append(line);
    }
    return 1;
}

int CStrTableList::GetString(const std::wstring& key, std::wstring& out, std::size_t capacity) const
{
    for (const auto& [k, v] : m_entries) {
        if (!sameKey(k, key))
            continue;
        out = capacity == 0 ? std::wstring() : v.substr(0, capacity - 1);
        return 1;
    }
    return 0;
}

void CStrTableList::Cleanup()
{
    m_entries.clear();
}

} // namespace oldwatch
