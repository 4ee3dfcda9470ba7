#include "common/FileUtil.h"

#include "common/StringUtil.h"
#include "common/WholeFile.h"

#include <OEMFramework/COEMManager.h>
#include <plat/clock.h>
#include <plat/folders.h>
#include <plat/keepaside.h>
#include <plat/path.h>
#include <plat/replacefile.h>
#include <plat/text.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdio.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace FileUtil {

namespace {

constexpr std::size_t kMaxPath = 260;

// Whether a name matches a pattern of "*" (any run) and "?" (any one character).
bool wildcardMatch(std::wstring_view name, std::wstring_view pattern)
{
    std::size_t n = 0, p = 0, star = std::wstring_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            mark = n;
        } else if (star != std::wstring_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

// Whether the last part of a path holds a wildcard.
bool hasWildcard(const fs::path& p)
{
    std::wstring name = plat::toWide(p.filename());
    return name.find_first_of(L"*?") != std::wstring::npos;
}

// The entries a path names: the matches of a wildcard in its last part, sorted, or the path itself.
std::vector<fs::path> expand(const fs::path& p)
{
    std::vector<fs::path> out;
    std::error_code ec;
    if (!hasWildcard(p)) {
        if (fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec)
            out.push_back(p);
        return out;
    }
    fs::path folder = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    std::wstring pattern = plat::toWide(p.filename());
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (wildcardMatch(plat::toWide(it->path().filename()), pattern))
            out.push_back(p.parent_path() / it->path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

// Copies a file or a folder tree over whatever is at the target.
bool copyEntry(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    if (!to.parent_path().empty())
        fs::create_directories(to.parent_path(), ec);
    if (fs::is_directory(from, ec))
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    else
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

// Percent-encodes a path for a trash information file.
std::string trashUrl(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The trash information text of an entry deleted now.
std::string trashInfo(const fs::path& absolute)
{
    char when[32];
    const plat::LocalTime t = plat::localTime(static_cast<std::int64_t>(std::time(nullptr)) * 1000);
    std::snprintf(when, sizeof when, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return "[Trash Info]\nPath=" + trashUrl(absolute.string()) + "\nDeletionDate=" + when + "\n";
}

// Creates the information file of a trash name exclusively; false when the name is taken.
bool claimTrashName(const fs::path& info, const std::string& text, bool& failed)
{
    int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        failed = errno != EEXIST;
        return false;
    }
    bool ok = plat::writeAll(fd, text);
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(info.c_str());
        failed = true;
    }
    return ok;
}

// Moves an entry to a name that must not exist yet; across file systems it is copied, then removed.
// 0 when moved, EEXIST when the name is taken, another error number when it cannot be moved.
int moveEntry(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EXDEV)
        return errno;
    std::error_code ec;
    if (fs::symlink_status(to, ec).type() != fs::file_type::not_found)
        return EEXIST;
    if (fs::is_directory(fs::symlink_status(from, ec)))
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    else
        fs::copy(from, to, fs::copy_options::copy_symlinks, ec);
    if (ec) {
        fs::remove_all(to, ec);
        return EIO;
    }
    fs::remove_all(from, ec);
    return ec ? EIO : 0;
}

// Moves an entry into the user's trash folder with its information file, under a name no other
// deletion can take at the same time.
bool moveToTrash(const fs::path& entry)
{
    std::error_code ec;
    fs::path trash = plat::userDataDir() / "Trash";
    fs::create_directories(trash / "files", ec);
    fs::create_directories(trash / "info", ec);
    if (ec)
        return false;
    fs::path absolute = fs::absolute(entry, ec);
    if (ec)
        return false;
    const std::string text = trashInfo(absolute.lexically_normal());
    const std::string base = entry.filename().string();
    for (int n = 0; n < 10000; ++n) {
        const std::string name = n == 0 ? base : base + "." + std::to_string(n);
        const fs::path info = trash / "info" / (name + ".trashinfo");
        bool failed = false;
        if (!claimTrashName(info, text, failed)) {
            if (failed)
                return false;
            continue;
        }
        int err = moveEntry(entry, trash / "files" / name);
        if (err == 0)
            return true;
        fs::remove(info, ec);
        if (err != EEXIST)
            return false;
    }
    return false;
}

// Creates a folder with its parents; true when it exists afterwards.
bool createFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    return !ec || fs::is_directory(folder);
}

// Whether the bytes decode whole as a PNG, JPEG, GIF or BMP picture.
bool isPicture(const std::string& bytes)
{
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg" && format != "gif" && format != "bmp")
        return false;
    // The JPEG, GIF and BMP decoders fill a cut-off picture in: a JPEG must end with its end-of-image
    // marker, a GIF with its trailer, a BMP must hold the size its header gives.
    const std::size_t end = bytes.find_last_not_of('\0');
    if (format == "jpeg" &&
        (end == std::string::npos || end < 1 || bytes.compare(end - 1, 2, "\xFF\xD9") != 0))
        return false;
    if (format == "gif" && (end == std::string::npos || bytes[end] != ';'))
        return false;
    if (format == "bmp") {
        auto at = [&](std::size_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
        };
        const std::uint32_t size = at(2) | at(3) << 8 | at(4) << 16 | at(5) << 24;
        if (size > bytes.size())
            return false;
    }
    QImage image;
    return reader.read(&image) && !image.isNull();
}

// The OEM's data folder parts, read once per process from the OEM description (it never changes).
std::vector<std::wstring> oemFolderParts()
{
    static std::mutex lock;
    static std::vector<std::wstring> parts;
    static bool read = false;
    std::lock_guard<std::mutex> l(lock);
    if (!read) {
        std::wstring value;
        COEMManager oem;
        oem.Initialize();
        oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.apppaths.properties.allusersdir", value);
        oem.UnInitialize();
        for (const std::wstring& part : StringUtil::Split(value, L"\\/"))
            if (!part.empty())
                parts.push_back(part);
        read = !parts.empty();
    }
    return parts;
}

// The OEM's data folder below an application-data folder.
fs::path withOemParts(const fs::path& base)
{
    fs::path folder = base;
    for (const std::wstring& part : oemFolderParts())
        folder /= plat::toPath(part);
    return folder;
}

// The OEM's data folder below an application-data folder, computed on every call (the base folder
// follows the environment), created; empty when it cannot be created.
std::wstring dataFolder(const fs::path& base)
{
    fs::path folder = withOemParts(base);
    return createFolder(folder) ? plat::toWide(folder) : std::wstring();
}

// The user's application-data folder relative to the home folder; empty when it lies elsewhere.
fs::path appDataBelowHome()
{
    fs::path rel =
        plat::userDataDir().lexically_normal().lexically_relative(plat::homeDir().lexically_normal());
    return !rel.empty() && *rel.begin() != ".." ? rel : fs::path();
}

} // namespace

// The folder of the running program.
std::wstring GetModuleFolder()
{
    return plat::toWide(plat::programDir());
}

// The user's application-data folder relative to home, created when missing.
std::wstring GetAppDataFolder()
{
    fs::path data = plat::userDataDir();
    createFolder(data);
    fs::path rel = appDataBelowHome();
    return plat::toWide(rel.empty() ? data : rel);
}

// The suite's data folder in the user's application-data folder.
std::wstring GetAllUsersFolder()
{
    return dataFolder(plat::userDataDir());
}

// The home's application-data folder as this user's lies below their home, else the desktop's
// default, then the OEM's parts.
std::wstring GetUserDataFolderOf(const std::wstring& home)
{
    fs::path rel = appDataBelowHome();
    return plat::toWide(withOemParts(plat::toPath(home) / (rel.empty() ? fs::path(".local/share") : rel)));
}

// The suite's data folder in the application-data folder of all users.
std::wstring GetCommonAllUsersFolder()
{
    return dataFolder(plat::machineDataDir());
}

// Whether the file exists.
bool FileExists(const std::wstring& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    return fs::exists(plat::toPath(path), ec);
}

// The first entry name matching a wildcard path; empty when none.
std::wstring GetFirstFileName(const std::wstring& pattern)
{
    if (pattern.empty())
        return {};
    std::vector<fs::path> found = expand(plat::toPath(pattern));
    return found.empty() ? std::wstring() : plat::toWide(found.front().filename());
}

// Creates the missing folders of the path and an empty file at it.
bool CreateParentFolder(const std::wstring& path)
{
    if (path.empty())
        return false;
    fs::path p = plat::toPath(path);
    if (!p.parent_path().empty() && !createFolder(p.parent_path()))
        return false;
    std::ofstream file(p, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(file);
}

// Folders first, then the bytes through a replacement file.
bool ReplaceFile(const std::wstring& path, const std::string& bytes)
{
    if (path.empty())
        return false;
    const fs::path p = plat::toPath(path);
    return (p.parent_path().empty() || createFolder(p.parent_path())) && plat::replaceFile(p, bytes);
}

// A regular file with bytes that opens for reading, renamed without replacing anything.
std::wstring KeepDamagedAside(const std::wstring& path)
{
    if (path.empty())
        return {};
    const fs::path p = plat::toPath(path);
    std::error_code ec;
    if (!fs::is_regular_file(p, ec) || fs::file_size(p, ec) == 0 || ec || !std::ifstream(p, std::ios::binary))
        return {};
    const fs::path kept = plat::keepAside(p);
    return kept.empty() ? std::wstring() : plat::fromUtf8(kept.string());
}

// Copies files or folders silently, creating folders and replacing files as needed.
bool CopyFiles(const std::wstring& from, const std::wstring& to)
{
    if (from.empty() || to.empty() || from.size() >= kMaxPath || to.size() >= kMaxPath)
        return false;
    fs::path target = plat::toPath(to);
    std::vector<fs::path> sources = expand(plat::toPath(from));
    if (sources.empty())
        return false;
    std::error_code ec;
    bool into = fs::is_directory(target, ec) || sources.size() > 1 || hasWildcard(plat::toPath(from));
    if (into && !createFolder(target))
        return false;
    bool ok = true;
    for (const fs::path& s : sources)
        ok = copyEntry(s, into ? target / s.filename() : target) && ok;
    return ok;
}

// Deletes files or folders silently, permanently or into the trash.
bool DeleteFiles(const std::wstring& path, bool permanent)
{
    if (path.empty() || path.size() >= kMaxPath)
        return false;
    std::vector<fs::path> entries = expand(plat::toPath(path));
    if (entries.empty())
        return false;
    bool ok = true;
    for (const fs::path& e : entries) {
        if (permanent) {
            std::error_code ec;
            fs::remove_all(e, ec);
            ok = !ec && ok;
        } else {
            ok = moveToTrash(e) && ok;
        }
    }
    return ok;
}

// Checks a folder or file path typed by the user; stops at the first rule it breaks.
bool ValidatePath(const std::wstring& path, std::wstring& message)
{
    if (path.size() >= kMaxPath) {
        message = L"The Path length exceeds 260 characters";
        return false;
    }
    std::vector<std::wstring> parts = StringUtil::Split(path, L"\\/");
    if (parts.size() < 2) {
        message = L"The Path is not valid";
        return false;
    }
    const std::wstring& first = parts[0];
    std::size_t colon = first.find(L':');
    if (colon != std::wstring::npos && (colon != 1 || first.find(L':', 2) != std::wstring::npos)) {
        message = L"The Path is not valid";
        return false;
    }
    std::size_t skip = 1;
    if (first.empty()) {
        bool rooted = path[0] == L'/' && path.size() > 1 && path[1] != L'/' && path[1] != L'\\';
        if (!rooted) {
            // A network path: two separators, then a server name.
            if (!parts[1].empty() || parts.size() < 3 || parts[2].empty()) {
                message = L"The Path is not valid";
                return false;
            }
            skip = 2;
        }
    }
    for (std::size_t i = skip; i < parts.size(); ++i) {
        if (parts[i].empty() || parts[i].find_first_of(L"<>:\"/|?&*") != std::wstring::npos) {
            message = L"The Path contains invalid character";
            return false;
        }
    }
    static const wchar_t* const reserved[] = {
        L"CON",  L"PRN",  L"AUX",  L"NUL",  L"COM1", L"COM2", L"COM3", L"COM4", L"COM5", L"COM6", L"COM7",
        L"COM8", L"COM9", L"LPT1", L"LPT2", L"LPT3", L"LPT4", L"LPT5", L"LPT6", L"LPT7", L"LPT8", L"LPT9"};
    for (const wchar_t* name : reserved) {
        for (const std::wstring& part : parts) {
            std::size_t dot = part.rfind(L'.');
            if (part.substr(0, dot) == name) {
                message = L"The Path contains system reserved device names";
                return false;
            }
        }
    }
    message = L"The Path is valid";
    return true;
}

// 0 when the file can be read whole and holds a picture, 1 otherwise.
int LoadPicture(const std::wstring& path)
{
    if (path.empty())
        return 1;
    std::string bytes;
    if (!ReadWholeFile(plat::toPath(path), bytes))
        return 1;
    return isPicture(bytes) ? 0 : 1;
}

} // namespace FileUtil
