// The script session's scanner error box and the program services it reads its texts through: the
// program folder, the multilingual library's language file and one INI value.
#include "Pixop.h"

#include "LangTexts.h"
#include "LocalizedTexts.h"
#include "PixopScripts.h"

#include "controls/DialogHook.h"
#include "controls/QVRMessageBox.h"
#include "plat/folders.h"
#include "plat/library.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <QGuiApplication>

#include <algorithm>
#include <filesystem>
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
    std::wstring message = s2pc::GetIniString(file, L"Progress", key, pixop::ErrorFallback(key));
    if (message.empty())
        return;
    // The folder the pages could not be written into: the one the working folder is in.
    const std::filesystem::path work = plat::toUtf8(ToSlashDir(m_szProcPath));
    if (const std::size_t at = message.find(L"%s"); at != std::wstring::npos)
        message.replace(at, 2, plat::fromUtf8(work.parent_path().parent_path().string()));
    // The session window is never shown: the box itself comes in front, modal for the program.
    QVRMessageBox box(nullptr, L"Error", message, style | QVRMessageBox::kSetForeground, L"");
    pixop::RunBox(box);
}

// The box of a document the destination folder could not take whole: a full disk told as such.
void CPixop::ShowSaveFailure()
{
    std::uint64_t needed = 0;
    for (const std::wstring& page : m_EnhancedFiles) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(plat::toUtf8(m_szProcPath + page), ec);
        needed += ec ? 0 : size;
    }
    const std::wstring key = pixop::FolderIsFull(ToSlashDir(m_szDestinationPath),
                                                 std::max<std::uint64_t>(needed, pixop::kPageRoomBytes))
                                 ? L"DISKFULLERR"
                                 : L"WRITEERR";
    const std::wstring message = s2pc::GetIniString(LanguageFile(), L"Progress", key, pixop::ErrorFallback(key));
    plat::trace(L"[Pixop] the scan could not be saved: " + message);
    if (message.empty())
        return;
    unsigned style = kMbIconError;
    if (m_bRightToLeft)
        style |= QVRMessageBox::kRtlReading;
    QVRMessageBox box(nullptr, L"Error", message, style | QVRMessageBox::kSetForeground, L"");
    pixop::RunBox(box);
}

namespace pixop {

int RunBox(QVRMessageBox& box)
{
    return box.DoModalOrTrace(L"[Pixop]");
}

} // namespace pixop
