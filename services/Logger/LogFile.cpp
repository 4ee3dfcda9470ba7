#include "LogFile.h"

#include "plat/privatefile.h"
#include "plat/text.h"

#include <system_error>

// Closes the file.
LogFile::~LogFile()
{
    Close();
}

// Creates the folder with its parents and opens the file for appending, for this user alone (0600).
bool LogFile::Open(const std::filesystem::path& file)
{
    Close();
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec && !std::filesystem::is_directory(file.parent_path()))
        return false;
    file_ = plat::openPrivateFile(file, false);
    if (file_ == nullptr)
        return false;
    std::setvbuf(file_, nullptr, _IONBF, 0);
    path_ = file;
    return true;
}

// Empties (or creates) the file and opens it for appending.
bool LogFile::Recreate(const std::filesystem::path& file)
{
    Close();
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::FILE* f = plat::openPrivateFile(file, true);
    if (f == nullptr)
        return false;
    std::fclose(f);
    return Open(file);
}

// Closes the file when it is open.
void LogFile::Close()
{
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

// The file's size on disk.
std::int64_t LogFile::Size() const
{
    if (file_ == nullptr)
        return 0;
    std::error_code ec;
    auto size = std::filesystem::file_size(path_, ec);
    return ec ? 0 : static_cast<std::int64_t>(size);
}

// Writes the text's UTF-16LE bytes in one call.
std::int64_t LogFile::Write(const std::wstring& text)
{
    if (file_ == nullptr)
        return 0;
    std::string bytes = plat::toUtf16LeBytes(text);
    std::size_t n = std::fwrite(bytes.data(), 1, bytes.size(), file_);
    return static_cast<std::int64_t>(n);
}
