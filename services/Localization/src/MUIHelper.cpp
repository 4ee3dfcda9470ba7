#include "Localization/MUIHelper.h"

#include <array>
#include <cstring>

#include "plat/folders.h"
#include "plat/text.h"

namespace fs = std::filesystem;

namespace {

// The size of the buffer the converters fill; they are handed no length.
constexpr std::size_t kConvertChars = 256;
// The longest language code.
constexpr std::size_t kCodeChars = 3;

using LangIdFn = unsigned short (*)();
using LangCodeFn = const char* (*)(unsigned short);

// The code the library gives for an identifier, or empty (then the default applies).
std::wstring codeOf(LangCodeFn toCode, LANGID langId)
{
    if (toCode == nullptr || langId == 0)
        return {};
    const char* code = toCode(langId);
    if (code == nullptr)
        return {};
    return plat::fromCodePage(std::string_view(code, strnlen(code, kCodeChars)));
}

} // namespace

// Binds the library.
MUIHelper::MUIHelper()
{
    Load();
}

// The library goes with the object.
MUIHelper::~MUIHelper() = default;

// The localization server's folder when that library is loaded.
fs::path MUIHelper::GetLocalizationFolder()
{
    return plat::loadedModuleDir(kLocalizationName);
}

// Beside the localization server, else beside the program: always a full path.
fs::path MUIHelper::LibraryPath()
{
    fs::path folder = GetLocalizationFolder();
    if (folder.empty())
        folder = plat::programDir();
    return folder / kLibraryName;
}

// Loads by full path and looks up the four converters.
void MUIHelper::Load()
{
    const fs::path path = LibraryPath();
    if (!path.has_parent_path() || !library_.load(path))
        return;
    convertDate_ = library_.function<DateFn>("ConvertLocaleDate");
    convertDateW_ = library_.function<DateWFn>("ConvertLocaleDateW");
    convertTime_ = library_.function<DateFn>("ConvertLocaleTime");
    convertTimeW_ = library_.function<DateWFn>("ConvertLocaleTimeW");
}

// The two languages by the library's entry points, each falling back to "EN" and 1033.
bool MUIHelper::GetUILanguages(std::wstring& userCode, LANGID& userLangId, std::wstring& systemCode,
                               LANGID& systemLangId)
{
    if (!IsLoaded()) {
        userCode = systemCode = kDefaultCode;
        userLangId = systemLangId = kDefaultLangId;
        return false;
    }
    auto user = library_.function<LangIdFn>("orvelGetUserDefaultUILanguage");
    auto system = library_.function<LangIdFn>("orvelGetSystemDefaultUILanguage");
    auto toCode = library_.function<LangCodeFn>("LangIDtoLangCode");
    // An absent entry point leaves the preset for the output and counts as 0.
    const LANGID userId = user != nullptr ? user() : 0;
    const LANGID systemId = system != nullptr ? system() : 0;
    if (user != nullptr)
        userLangId = userId;
    if (system != nullptr)
        systemLangId = systemId;
    userCode = codeOf(toCode, userId);
    if (userCode.empty()) {
        userCode = kDefaultCode;
        userLangId = kDefaultLangId;
    }
    systemCode = codeOf(toCode, systemId);
    if (systemCode.empty()) {
        systemCode = kDefaultCode;
        systemLangId = kDefaultLangId;
    }
    return true;
}

// The wide date converter.
bool MUIHelper::ConvertDate(std::wstring& out, int year, int month, int day)
{
    return IsLoaded() && Convert(convertDateW_, out, year, month, day);
}

// The wide time converter.
bool MUIHelper::ConvertTime(std::wstring& out, int hour, int minute, int second)
{
    return IsLoaded() && Convert(convertTimeW_, out, hour, minute, second);
}

// The converter fills a zeroed buffer; its last character stays the terminator whatever it writes.
bool MUIHelper::Convert(DateWFn converter, std::wstring& out, int a, int b, int c)
{
    if (converter == nullptr)
        return false;
    std::array<wchar_t, kConvertChars + 1> buffer{};
    converter(a, b, c, buffer.data());
    buffer[kConvertChars - 1] = 0;
    out.assign(buffer.data());
    return true;
}
