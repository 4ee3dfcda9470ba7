// Log.txt: opened or made (owner only) when a file logger is made, appended to line by line.
#include "Services/PrintingPolicyFile.h"

#include "Services/Logger.h"
#include "Services/ShellFolderHelpers.h"
#include "Services/Verification.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opens the shared log file; its folder is never made here.
PrintingPolicyFile::PrintingPolicyFile()
{
    const std::string path = LogFilePath();
    if (!path.empty())
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    const int error = path.empty() ? ENOENT : errno;
    if (!TWAINIO_VERIFY(odsLogger(), m_fd >= 0, "IsValid()", SystemMessage(error)))
        return;
    // A file an older version made readable by others is narrowed to its owner.
    struct stat st {};
    if (::fstat(m_fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077))
        ::fchmod(m_fd, 0600);
}

PrintingPolicyFile::~PrintingPolicyFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Appends the text; every failure is a report on the "ODS" logger.
bool PrintingPolicyFile::Print(const char* text)
{
    if (!TWAINIO_VERIFY(odsLogger(), IsValid(), "IsValid()", "Invariant"))
        return false;
    const std::size_t available = text ? std::strlen(text) : 0;
    ssize_t written;
    do
        written = ::write(m_fd, text, available);
    while (written < 0 && errno == EINTR);
    if (!TWAINIO_VERIFY(odsLogger(), written >= 0, "file_written_ok", SystemMessage(errno)))
        return false;
    return TWAINIO_VERIFY(odsLogger(), static_cast<std::size_t>(written) == available,
                          "(bytes_written == bytes_available)", "");
}
