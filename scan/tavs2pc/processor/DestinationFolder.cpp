// The job's destination folder: the profile's save folder proven writable, with its date or prefix
// subfolder; and the removal of the working folders at the job's end.
#include "S2PCScanProcessor.h"

#include "TavS2PCLog.h"

#include <plat/clock.h>
#include <plat/folders.h>
#include <plat/text.h>

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kProbeName = "QVR2PC.temp";

// UTF-8 of a wide text, for the log.
std::string u8(const std::wstring& text)
{
    return plat::toUtf8(text);
}

// Whether the folder is written as a drive ("c:\", "D:/Scans"), which names nothing here.
bool IsDrivePath(const std::wstring& folder)
{
    return folder.size() >= 2 && std::iswalpha(folder[0]) && folder[1] == L':' &&
           (folder.size() == 2 || folder[2] == L'\\' || folder[2] == L'/');
}

// Makes one folder level; the result only says whether it exists now.
bool MakeFolder(const std::wstring& folder)
{
    std::error_code ec;
    fs::create_directory(fs::path(u8(folder)), ec);
    return fs::is_directory(fs::path(u8(folder)), ec);
}

// Creates a file exclusively in the folder, following no link; -1 when it cannot be made.
int CreateProbe(const fs::path& folder, fs::path& made)
{
    made = folder / kProbeName;
    int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Someone's file holds the name: it stays, and a name of our own proves the folder.
        std::string pattern = (folder / (std::string(kProbeName) + ".XXXXXX")).string();
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        made = pattern;
    }
    return fd;
}

} // namespace

// The desktop's documents folder, else "Documents" in the home folder; created when missing.
std::wstring CS2PCScanProcessor::DocumentsFolder()
{
    g_reload_user_special_dirs_cache();
    const gchar* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    fs::path folder = configured ? fs::path(configured) : plat::homeDir() / "Documents";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return plat::fromUtf8(folder.string());
}

// Save folder, probe, decoration.
void CS2PCScanProcessor::GetDestinationPath()
{
    S2PC_METHOD_TRACE();
    if (!m_pXMLProtocol)
        return;
    std::wstring save = m_pXMLProtocol->getSaveTo(m_nProfileIdx);
    m_unusedFolder.clear();
    if (!save.empty() && (save.back() == L'\\' || save.back() == L'/'))
        save.pop_back();
    if (IsDrivePath(save) || save.empty()) {
        S2PC_TRACE(" Save location %s is no folder here \n", u8(save).c_str());
        save = DocumentsFolder();
    } else {
        MakeFolder(save);
        const std::wstring asked = save;
        ValidateSaveFolder(save);
        m_unusedFolder = save == asked ? std::wstring() : asked;
    }
    S2PC_TRACE(" strSaveLocation(%s) \n", u8(save).c_str());

    const plat::LocalTime now = plat::localNow();
    wchar_t date[16];
    std::swprintf(date, 16, L"%04d%02d%02d", now.year, now.month, now.day);
    const int deco = m_pXMLProtocol->getFileDeco(m_nProfileIdx);
    const std::wstring prefix = m_pXMLProtocol->getFilePrefix(m_nProfileIdx);

    std::wstring dest = save;
    switch (deco) {
    case 0:
        S2PC_TRACE(" Save location : Path\\Prefix_Date_Time\n");
        break;
    case 1:
        S2PC_TRACE(" Save location : Path\\Date\\Prefix_Date_Time\n");
        dest = save + L"/" + date;
        break;
    case 2:
        S2PC_TRACE(" Save location : Path\\Prefix\\Prefix_Date_Time\n");
        dest = save + L"/" + prefix;
        break;
    default:
        S2PC_TRACE(" Save location : Default : Path\\Prefix_Date_Time\n");
        break;
    }
    if ((deco == 1 || deco == 2) && !MakeFolder(dest))
        S2PC_TRACE(" Directory Creation Fail. (%s) \n", u8(dest).c_str());
    if (dest.size() > kMaxDestination) {
        // A session cannot hold a longer folder: the documents folder takes the files.
        S2PC_ERROR(" Destination too long (%s) \n", u8(dest).c_str());
        m_unusedFolder = dest;
        dest = DocumentsFolder();
    }
    m_tcDestinationPath = dest;
    S2PC_TRACE(" m_tcDestinationPath(%s)  \n", u8(m_tcDestinationPath).c_str());
}

// Proves the folder writable with a probe file of our own; the documents folder when it is not.
void CS2PCScanProcessor::ValidateSaveFolder(std::wstring& strSaveLocation)
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE("Param : strSaveLocation(%s)\n", u8(strSaveLocation).c_str());
    fs::path probe;
    const int fd = CreateProbe(fs::path(u8(strSaveLocation)), probe);
    if (fd < 0) {
        S2PC_TRACE("Could not open file in %s (error %d)\n", probe.c_str(), errno);
        strSaveLocation = DocumentsFolder();
        return;
    }
    ::close(fd);
    const int removed = ::unlink(probe.c_str());
    S2PC_TRACE("CS2PCScanProcessor:ValidateSaveFolder: Delete file %s : result:%d\n", probe.c_str(),
               removed == 0 ? 0 : errno);
}

// Empties the folder (links are removed, never followed) and removes it; nonzero when it went.
int CS2PCScanProcessor::DeleteDir(std::wstring strPath)
{
    S2PC_METHOD_TRACE();
    const fs::path folder(u8(strPath));
    std::error_code ec;
    // Only a working folder of our own, never the current one ("" or a relative path).
    if (strPath.empty() || !folder.is_absolute() || fs::is_symlink(folder, ec) || !fs::is_directory(folder, ec)) {
        S2PC_TRACE("return - %s", "FALSE");
        return 0;
    }
    int result = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        std::error_code each;
        fs::remove_all(entry.path(), each);
        if (each)
            result = each.value();
    }
    S2PC_TRACE("CS2PCScanProcessor:DeleteDir: Delete file %s : result:%d\n", (folder / "*.*").c_str(), result);
    const bool removed = fs::remove(folder, ec);
    S2PC_TRACE("return - %s", removed ? "TRUE" : "FALSE");
    return removed ? 1 : 0;
}
