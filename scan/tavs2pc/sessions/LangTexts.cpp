// The language file through the multilingual library.
#include "LangTexts.h"

#include "ProgramFolder.h"

#include <plat/library.h>
#include <plat/text.h>

namespace s2pctexts {

// The program folder's language file.
std::wstring LanguageFile()
{
    return LanguageFile(plat::fromUtf8(s2pc::ProgramFolder().string() + "/"));
}

// Asks the multilingual library in the folder for the language file.
std::wstring LanguageFile(const std::wstring& wideFolder)
{
    plat::SharedLibrary library(plat::toUtf8(wideFolder) + "ORVELMUIDLL.so");
    if (!library.loaded())
        return {};
    using Fn = int (*)(const wchar_t*, const wchar_t*, wchar_t*, int);
    auto fn = library.function<Fn>("GetFullLangFileNameW");
    if (!fn)
        return {};
    wchar_t name[512] = {};
    if (fn(wideFolder.c_str(), L"TavS2PC_$$.DAT", name, 512) == 0)
        return {};
    return name;
}

} // namespace s2pctexts
