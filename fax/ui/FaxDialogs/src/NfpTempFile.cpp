// The dialogs' temporary files.
#include "NfpTempFile.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <unistd.h>

NfpTempFile::NfpTempFile()
{
    std::error_code ec;
    std::string folder = (std::filesystem::temp_directory_path(ec) / "nfpXXXXXX").string();
    if (ec || !::mkdtemp(folder.data()))
        return;
    folder_ = folder;
    std::string file = (folder_ / "nfpXXXXXX.tmp").string();
    const int fd = ::mkstemps(file.data(), 4);
    if (fd < 0)
        return;
    ::close(fd);
    path_ = file;
}

NfpTempFile::~NfpTempFile()
{
    std::error_code ec;
    if (!folder_.empty())
        std::filesystem::remove_all(folder_, ec);
}
