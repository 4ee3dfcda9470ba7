// The script session's scanner error box and the program services it reads its texts through: the
// program folder, the multilingual library's language file and one INI value.
#include "Pixop.h"

#include "LangTexts.h"
#include "LocalizedTexts.h"
#include "PixopScripts.h"

#include "controls/QVRMessageBox.h"
#include "plat/folders.h"
#include "plat/library.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <mutex>

namespace {

constexpr unsigned kMbIconError = 0x10;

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
    return s2pctexts::LanguageFile(GetModuleFolder());
}

// Shows the text of the error's key, unless the error is one the user is not told of.
void CPixop::ShowUserErrorMsg(BSTR strEngineErrMsg)
{
    const std::wstring text = strEngineErrMsg.str();
    strEngineErrMsg.reset();
    if (text.empty())
        return;
    unsigned style = kMbIconError;
    if (m_bRightToLeft)
        style |= QVRMessageBox::kRtlReading;
    const std::wstring file = LanguageFile();
    if (file.empty())
        plat::trace(L"[Pixop] ShowUserErrorMsg: no language file");
    const std::wstring key = pixop::ErrorMessageKey(text);
    if (key.empty())
        return;
    const std::wstring message = s2pc::GetIniString(file, L"Progress", key, L"Scanner is on error");
    if (message.empty())
        return;
    // The session window is never shown: the box itself comes in front, modal for the program.
    QVRMessageBox box(nullptr, L"Error", message, style | QVRMessageBox::kSetForeground, L"");
    box.DoModal();
}
