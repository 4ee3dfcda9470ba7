#include "common/FileUtil.h"

#include "common/StringUtil.h"

#include <OEMFramework/COEMManager.h>
#include <plat/clock.h>
#include <plat/folders.h>
#include <plat/text.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace FileUtil {

namespace {

constexpr std::size_t kMaxPath = 260;

// A wide path text as a file-system path.
fs::path toPath(const std::wstring& text)
{
    return fs::path(plat::toUtf8(text));
}

// A file-system path as wide text.
std::wstring fromPath(const fs::path& p)
{
    return plat::fromUtf8(p.string());
}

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
    std::wstring name = fromPath(p.filename());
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
    std::wstring pattern = fromPath(p.filename());
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (wildcardMatch(fromPath(it->path().filename()), pattern))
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

// Moves an entry into the user's trash folder with its information file.
bool moveToTrash(const fs::path& entry)
{
    std::error_code ec;
    fs::path trash = plat::userDataDir() / "Trash";
    fs::create_directories(trash / "files", ec);
    fs::create_directories(trash / "info", ec);
    if (ec)
        return false;
    std::string base = entry.filename().string();
    std::string name = base;
    for (int n = 1;
         fs::exists(trash / "files" / name, ec) || fs::exists(trash / "info" / (name + ".trashinfo"), ec);
         ++n)
        name = base + "." + std::to_string(n);
    fs::path absolute = fs::absolute(entry, ec);
    char when[32];
    const plat::LocalTime t = plat::localTime(static_cast<std::int64_t>(std::time(nullptr)) * 1000);
    std::snprintf(when, sizeof when, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    {
        std::ofstream info(trash / "info" / (name + ".trashinfo"), std::ios::trunc);
        info << "[Trash Info]\nPath=" << trashUrl(absolute.string()) << "\nDeletionDate=" << when << "\n";
        if (!info)
            return false;
    }
    fs::rename(entry, trash / "files" / name, ec);
    if (ec) {
        // Another file system: copy, then remove the original.
        ec.clear();
        if (!copyEntry(entry, trash / "files" / name)) {
            fs::remove(trash / "info" / (name + ".trashinfo"), ec);
            return false;
        }
        fs::remove_all(entry, ec);
    }
    return !ec;
}

// Creates a folder with its parents; true when it exists afterwards.
bool createFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    return !ec || fs::is_directory(folder);
}

// Whether the bytes begin like a PNG, JPEG, GIF or BMP picture.
bool isPicture(const std::string& b)
{
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    if (b.size() >= 33 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && b.compare(12, 4, "IHDR") == 0)
        return true;
    if (b.size() >= 4 && at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF)
        return true;
    if (b.size() >= 13 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0))
        return true;
    if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
        std::uint32_t dib = at(14) | at(15) << 8 | at(16) << 16 | static_cast<std::uint32_t>(at(17)) << 24;
        return dib == 12 || dib == 40 || dib == 52 || dib == 56 || dib == 108 || dib == 124;
    }
    return false;
}

// The OEM's data folder below an application-data folder, its parts joined with separators.
fs::path underAppData(const fs::path& base)
{
    std::wstring value;
    COEMManager oem;
    oem.Initialize();
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.apppaths.properties.allusersdir", value);
    oem.UnInitialize();
    fs::path folder = base;
    for (const std::wstring& part : StringUtil::Split(value, L"\\/"))
        if (!part.empty())
            folder /= toPath(part);
    return folder;
}

// A cached data folder, computed once, created on every call; empty when it cannot be created.
std::wstring dataFolder(std::once_flag& once, fs::path& cached, fs::path (*base)())
{
    std::call_once(once, [&] { cached = underAppData(base()); });
    return createFolder(cached) ? fromPath(cached) : std::wstring();
}

} // namespace

// The folder of the running program.
std::wstring GetModuleFolder()
{
    return fromPath(plat::programDir());
}

// The user's application-data folder relative to home, created when missing.
std::wstring GetAppDataFolder()
{
    fs::path data = plat::userDataDir();
    createFolder(data);
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        fs::path rel = data.lexically_normal().lexically_relative(fs::path(home).lexically_normal());
        if (!rel.empty() && *rel.begin() != "..")
            return fromPath(rel);
    }
    return fromPath(data);
}

// The suite's data folder in the user's application-data folder.
std::wstring GetAllUsersFolder()
{
    static std::once_flag once;
    static fs::path cached;
    return dataFolder(once, cached, &plat::userDataDir);
}

// The suite's data folder in the application-data folder of all users.
std::wstring GetCommonAllUsersFolder()
{
    static std::once_flag once;
    static fs::path cached;
    return dataFolder(once, cached, &plat::machineDataDir);
}

// Whether the file exists.
bool FileExists(const std::wstring& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    return fs::exists(toPath(path), ec);
}

// The first entry name matching a wildcard path; empty when none.
std::wstring GetFirstFileName(const std::wstring& pattern)
{
    if (pattern.empty())
        return {};
    std::vector<fs::path> found = expand(toPath(pattern));
    return found.empty() ? std::wstring() : fromPath(found.front().filename());
}

// Creates the missing folders of the path and an empty file at it.
bool CreateParentFolder(const std::wstring& path)
{
    if (path.empty())
        return false;
    fs::path p = toPath(path);
    if (!p.parent_path().empty() && !createFolder(p.parent_path()))
        return false;
    std::ofstream file(p, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(file);
}

// Copies files or folders silently, creating folders and replacing files as needed.
bool CopyFiles(const std::wstring& from, const std::wstring& to)
{
    if (from.empty() || to.empty() || from.size() >= kMaxPath || to.size() >= kMaxPath)
        return false;
    fs::path target = toPath(to);
    std::vector<fs::path> sources = expand(toPath(from));
    if (sources.empty())
        return false;
    std::error_code ec;
    bool into = fs::is_directory(target, ec) || sources.size() > 1 || hasWildcard(toPath(from));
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
    std::vector<fs::path> entries = expand(toPath(path));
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
    std::error_code ec;
    fs::path p = toPath(path);
    if (!fs::is_regular_file(p, ec))
        return 1;
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return 1;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return 1;
    return isPicture(bytes) ? 0 : 1;
}

} // namespace FileUtil
