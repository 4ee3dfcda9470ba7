// The script session's scanner error box and the program services it reads its texts through: the
// program folder, the multilingual library's language file and one INI value.
#include "Pixop.h"

#include "PixopScripts.h"

#include "common/IniFile.h"
#include "controls/QVRMessageBox.h"
#include "plat/folders.h"
#include "plat/library.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <mutex>

namespace {

constexpr unsigned kMbIconError = 0x10;
constexpr const wchar_t* kLangBaseName = L"TavS2PC_$$.DAT";

std::mutex& folderLock()
{
    static std::mutex m;
    return m;
}

std::wstring& folderForTest()
{
    static std::wstring folder;
    return folder;
}

// One value of an INI file, at most 511 characters; the default when file, section or key is missing.
std::wstring GetIniString(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                          const std::wstring& fallback)
{
    if (path.empty())
        return fallback;
    IniFile ini(path);
    if (!ini.IsLoaded())
        return fallback;
    IniFile::KeyValues values = ini.GetSection(section);
    for (const auto& [name, value] : values)
        if (plat::equalsNoCaseAscii(name, key))
            return value.substr(0, 511);
    return fallback;
}

} // namespace

// Sets the folder tests give in place of the program's.
void CPixop::SetModuleFolderForTest(std::wstring folder)
{
    std::lock_guard g(folderLock());
    folderForTest() = std::move(folder);
}

// The program's folder, ending with a separator.
std::wstring CPixop::GetModuleFolder()
{
    {
        std::lock_guard g(folderLock());
        if (!folderForTest().empty())
            return folderForTest();
    }
    return plat::fromUtf8(plat::programDir().string() + "/");
}

// The language file of the user's language from the multilingual library beside the program;
// empty when the library, its function or the file is missing.
std::wstring CPixop::LanguageFile() const
{
    const std::wstring folder = GetModuleFolder();
    plat::SharedLibrary library(plat::toUtf8(folder) + "ORVELMUIDLL.so");
    if (!library.loaded())
        return {};
    using Fn = int (*)(const wchar_t*, const wchar_t*, wchar_t*, int);
    auto fn = library.function<Fn>("GetFullLangFileNameW");
    if (!fn)
        return {};
    wchar_t name[512] = {};
    return fn(folder.c_str(), kLangBaseName, name, 512) != 0 ? std::wstring(name) : std::wstring();
}

// Shows the text of the error's key, unless the error is one the user is not told of.
void CPixop::ShowUserErrorMsg(BSTR strEngineErrMsg)
{
    const std::wstring text = strEngineErrMsg.str();
    strEngineErrMsg.reset();
    if (text.empty())
        return;
    unsigned style = kMbIconError;
    if (GetExStyle() & s2pcseam::WS_EX_LAYOUTRTL)
        style |= QVRMessageBox::kRtlReading;
    const std::wstring file = LanguageFile();
    if (file.empty())
        plat::trace(L"[Pixop] ShowUserErrorMsg: no language file");
    const std::wstring key = pixop::ErrorMessageKey(text);
    if (key.empty())
        return;
    const std::wstring message = GetIniString(file, L"Progress", key, L"Scanner is on error");
    QVRMessageBox box(nullptr, L"Error", message, style, L"");
    box.DoModal();
}
