// The manager's language: chosen from the multilingual library, the registry or OPTS.DAT, chosen
// again on a fatal error, and its name, direction and code page.
#include <cwchar>

#include "CDataManager.h"
#include "Oldwatch.h"
#include "common/IniFile.h"
#include "plat/library.h"
#include "plat/registry.h"
#include "plat/text.h"

namespace oldwatch {
namespace {

constexpr int kPathChars = 260;

using FullLangFileName = int (*)(const wchar_t*, const wchar_t*, wchar_t*, wchar_t*);

// The language names by code.
const struct {
    const wchar_t* code;
    const wchar_t* name;
} kNames[] = {
    {L"EN", L"ENGLISH"},
    {L"AB", L"ARABIC"},
    {L"BP", L"PORTUGUESE_BRAZILIAN"},
    {L"CP", L"CHINESE_SIMPLIFIED"},
    {L"CT", L"CHINESE_TRADITIONAL"},
    {L"CZ", L"CZECH"},
    {L"DN", L"DANISH"},
    {L"DT", L"DUTCH"},
    {L"FN", L"FRENCH"},
    {L"GR", L"GERMAN"},
    {L"EL", L"GREEK"},
    {L"HB", L"HEBREW"},
    {L"HU", L"HUNGARIAN"},
    {L"IT", L"ITALIAN"},
    {L"KR", L"KOREAN"},
    {L"FI", L"FINNISH"},
    {L"NR", L"NORWEGIAN"},
    {L"PO", L"POLISH"},
    {L"PT", L"PORTUGUESE"},
    {L"RU", L"RUSSIAN"},
    {L"SP", L"SPANISH"},
    {L"SW", L"SWEDISH"},
    {L"TK", L"TURKISH"},
};

// The code pages by code, in the order they are compared.
const struct {
    const wchar_t* codes;
    int codePage;
} kCodePages[] = {
    {L"KR", 949},        {L"CP", 936},  {L"CT", 950},
    {L"PO HU CZ", 1250}, {L"RU", 1251}, {L"EN BP DN DT FN FI GR IT NR PT SP SW", 1252},
    {L"EL", 1253},       {L"TK", 1254}, {L"HB", 1255},
    {L"AB", 1256},
};

} // namespace

// The library beside the program, asked for the code of the manager's language files.
bool CDataManager::CodeFromLanguageLibrary(std::wstring& code) const
{
    const std::filesystem::path folder = ProgramFolder();
    const std::filesystem::path file = plat::locateLibrary(L"ORVELMUIDLL.so", folder);
    if (file.empty())
        return false;
    plat::SharedLibrary library(file);
    const auto call = library.function<FullLangFileName>("GetFullLangFileNameW2");
    if (call == nullptr)
        return false;
    const std::wstring languages = plat::fromUtf8((folder / "MgrMLang").string()) + L"/";
    wchar_t fullName[kPathChars] = {};
    wchar_t found[kPathChars] = {};
    call(languages.c_str(), L"Mgr_$$.trs", fullName, found);
    found[kPathChars - 1] = 0;
    code = found;
    return true;
}

// The library's code, else the registry's (OPTS.DAT's DefaultLang when that is empty).
void CDataManager::ChooseLanguage(const IniFile& file)
{
    m_libraryFlag = 0;
    std::wstring code;
    if (CodeFromLanguageLibrary(code)) {
        m_libraryFlag = 1;
        m_languageCode = Cut(code, 255);
        SetStrTableLanguage(m_languageCode);
        return;
    }
    if (ReadLanguageFromRegistry() && m_languageCode.empty()) {
        m_languageCode = ProfileString(file, L"Language", L"DefaultLang", 10);
        SetStrTableLanguage(m_languageCode);
    }
}

// A code of at most four characters (a 10-byte value).
int CDataManager::ReadLanguageFromRegistry()
{
    const std::optional<std::wstring> code =
        ReadRegString(HKEY_LOCAL_MACHINE, m_szLangRegKey, m_szLangRegValue, 10);
    if (!code)
        return 0;
    m_languageCode = *code;
    SetStrTableLanguage(m_languageCode);
    return 1;
}

// The flag, then the language again: the library's code (this copy only), else the fatal path's.
void CDataManager::SetFatalError(int value)
{
    m_fatalError = value;
    m_libraryFlag = 0;
    std::wstring code;
    if (CodeFromLanguageLibrary(code)) {
        m_libraryFlag = 1;
        m_languageCode = Cut(code, 255);
        return;
    }
    GetNationForFatal();
}

// The first model key's MultiLangKey names the key whose SmCntCode is the code.
int CDataManager::GetNationForFatal()
{
    plat::RegKey product;
    if (product.open(HKEY_LOCAL_MACHINE, m_productKey, KEY_READ) != ERROR_SUCCESS)
        return 0;
    std::wstring first;
    if (plat::regEnumKey(product.handle(), 0, first) != ERROR_SUCCESS || first.size() > 255)
        return 0;
    const std::optional<std::wstring> multi =
        ReadRegString(HKEY_LOCAL_MACHINE, m_productKey + L"\\" + first, L"MultiLangKey", 256);
    if (!multi)
        return 0;
    const std::optional<std::wstring> code =
        ReadRegString(HKEY_LOCAL_MACHINE, L"Software\\OrvelPrint\\" + *multi, L"SmCntCode", 256);
    if (!code)
        return 0;
    m_languageCode = *code;
    return 1;
}

int CDataManager::IsRightToLeft() const
{
    return plat::equalsNoCaseAscii(m_languageCode, L"HB") || plat::equalsNoCaseAscii(m_languageCode, L"AB")
               ? 1
               : 0;
}

// Only a code the library gave names its language.
std::wstring CDataManager::GetLanguageName() const
{
    if (m_libraryFlag != 1)
        return L"ENGLISH";
    for (const auto& n : kNames)
        if (m_languageCode == n.code)
            return n.name;
    return L"ENGLISH";
}

// The system's code page (0) when the code is in no row.
int CDataManager::GetCodePage(const std::wstring& code)
{
    const std::wstring upper = plat::toUpperAscii(code);
    if (upper.size() != 2)
        return 0;
    for (const auto& row : kCodePages)
        for (std::wstring_view codes = row.codes; !codes.empty();) {
            if (codes.substr(0, 2) == upper)
                return row.codePage;
            codes.remove_prefix(std::min<std::size_t>(3, codes.size()));
        }
    return 0;
}

} // namespace oldwatch
