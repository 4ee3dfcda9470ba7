// The program's user texts from its language file.
#include "LocalizedTexts.h"

#include "ProgramFolder.h"
#include "TavS2PCLog.h"

#include "common/IniFile.h"

#include <plat/library.h>
#include <plat/text.h>

#include <cwchar>

namespace s2pc {
namespace {

constexpr int kPathChars = 260;
constexpr std::size_t kTextChars = 511;
constexpr const char* kLibraryName = "ORVELMUIDLL.so";

} // namespace

int GetModuleFolder(wchar_t* out, int capacity)
{
    if (out == nullptr || capacity <= 0)
        return 0;
    std::wstring folder = plat::fromUtf8(ProgramFolder().string());
    if (folder.empty() || folder.back() != L'/')
        folder += L'/';
    if (folder.size() >= static_cast<std::size_t>(capacity))
        folder.resize(static_cast<std::size_t>(capacity) - 1);
    std::wmemcpy(out, folder.c_str(), folder.size() + 1);
    S2PC_TRACE("GetCurrentPath/ %s", plat::toUtf8(folder).c_str());
    return static_cast<int>(folder.size());
}

int GetFullLangFileName(const wchar_t* baseName, const wchar_t* folder, wchar_t* out, int capacity)
{
    if (baseName == nullptr || folder == nullptr || out == nullptr || capacity <= 0)
        return 0;
    wchar_t programFolder[kPathChars] = {};
    GetModuleFolder(programFolder, kPathChars);
    plat::SharedLibrary library(plat::toUtf8(programFolder) + kLibraryName);
    if (!library.loaded())
        return 0;
    using Fn = int (*)(const wchar_t* folder, const wchar_t* baseName, wchar_t* out, int size);
    auto fn = library.function<Fn>("GetFullLangFileNameW");
    if (!fn)
        return 0;
    wchar_t base[kPathChars] = {};
    wchar_t where[kPathChars] = {};
    std::wcsncpy(base, baseName, kPathChars - 1);
    std::wcsncpy(where, folder, kPathChars - 1);
    wchar_t result[kPathChars] = {};
    const int found = fn(where, base, result, kPathChars);
    if (found == 0)
        return 0;
    result[kPathChars - 1] = 0;
    const std::size_t length = std::wcslen(result);
    if (length >= static_cast<std::size_t>(capacity))
        return 0; // a cut name would name another file
    std::wmemcpy(out, result, length + 1);
    return found;
}

std::wstring GetIniString(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                          const std::wstring& fallback)
{
    std::wstring text = fallback;
    if (!file.empty()) {
        // A key written with an empty value gives the empty text, not the default.
        if (std::optional<std::wstring> value = IniFile(file).FindValueNoCase(section, key))
            text = std::move(*value);
    }
    if (text.size() > kTextChars)
        text.resize(kTextChars);
    S2PC_TRACE("Get [%s] String from  %s : %s : %s", plat::toUtf8(text).c_str(), plat::toUtf8(section).c_str(),
               plat::toUtf8(key).c_str(), plat::toUtf8(file).c_str());
    return text;
}

std::wstring LocalizedText(const std::wstring& section, const std::wstring& key, const std::wstring& fallback)
{
    wchar_t folder[kPathChars] = {};
    GetModuleFolder(folder, kPathChars);
    wchar_t file[kPathChars] = {};
    if (GetFullLangFileName(kLangFileBaseName, folder, file, kPathChars) == 0)
        file[0] = 0;
    return GetIniString(file, section, key, fallback);
}

} // namespace s2pc
