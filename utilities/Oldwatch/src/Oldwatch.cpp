#include "Oldwatch.h"

#include "plat/clock.h"
#include "plat/text.h"

#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <mutex>

#include "plat/folders.h"

namespace oldwatch {
namespace {

std::mutex g_settingsLock;
std::filesystem::path g_programFolder;
std::function<void(int)> g_endHook;

} // namespace

// The set folder, else the running program's.
std::filesystem::path ProgramFolder()
{
    std::lock_guard<std::mutex> l(g_settingsLock);
    return g_programFolder.empty() ? plat::programDir() : g_programFolder;
}

void SetProgramFolder(const std::filesystem::path& folder)
{
    std::lock_guard<std::mutex> l(g_settingsLock);
    g_programFolder = folder;
}

// _exit ends every thread at once, as the manager's fatal paths expect.
void EndProcess(int code)
{
    std::function<void(int)> hook;
    {
        std::lock_guard<std::mutex> l(g_settingsLock);
        hook = g_endHook;
    }
    if (hook) {
        hook(code);
        return;
    }
    ::_exit(code);
}

void SetEndProcessHook(std::function<void(int)> hook)
{
    std::lock_guard<std::mutex> l(g_settingsLock);
    g_endHook = std::move(hook);
}

// One line at the error level, under the program's own name.
void ReportMissing(std::string_view what, std::wstring_view name)
{
    std::error_code ec;
    const bool there = !name.empty() && std::filesystem::symlink_status(plat::toUtf8(name), ec).type() !=
                                            std::filesystem::file_type::not_found &&
                       !ec;
    ReportUnusable(what, name, there ? "cannot be read" : "is missing");
}

// One line to the journal and the standard error.
void ReportUnusable(std::string_view what, std::wstring_view name, std::string_view fault)
{
    const std::string line =
        "Oldwatch: the " + std::string(what) + " \"" + plat::toUtf8(name) + "\" " + std::string(fault);
    ::syslog(LOG_USER | LOG_ERR, "%s", line.c_str());
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// Never destroyed: threads may still hold it while the process ends.
CriticalSection& GlobalLock()
{
    static CriticalSection* section = new CriticalSection;
    return *section;
}

void PauseUnless(std::uint64_t ms, const std::function<bool()>& stop)
{
    for (std::uint64_t slept = 0; slept < ms && !stop(); slept += 50)
        plat::sleepMs(50);
}

std::wstring Cut(std::wstring_view text, std::size_t max)
{
    return std::wstring(text.substr(0, max));
}

// Two bytes a character and two for the terminator, as the value is stored where it came from.
std::optional<std::wstring> ReadRegString(HKEY root, std::wstring_view key, std::wstring_view value,
                                          std::size_t maxBytes)
{
    plat::RegKey k;
    if (k.open(root, key, KEY_READ) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::wstring> text = k.getString(value);
    if (!text || (text->size() + 1) * 2 > maxBytes)
        return std::nullopt;
    return text;
}

std::optional<DWORD> ReadRegDword(HKEY root, std::wstring_view key, std::wstring_view value)
{
    plat::RegKey k;
    if (k.open(root, key, KEY_READ) != ERROR_SUCCESS)
        return std::nullopt;
    return k.getDword(value);
}

int ProfileInt(const IniFile& file, const wchar_t* section, const wchar_t* key, int fallback)
{
    const std::wstring value = file.GetValueNoCase(section, key);
    if (value.empty())
        return fallback;
    const bool hex = value.size() > 2 && value[0] == L'0' && (value[1] == L'x' || value[1] == L'X');
    return static_cast<int>(std::wcstol(value.c_str() + (hex ? 2 : 0), nullptr, hex ? 16 : 10));
}

int ProfileIntOr(const IniFile& file, const wchar_t* section, const wchar_t* key, int absent)
{
    const int value = ProfileInt(file, section, key, -1);
    return value == -1 ? absent : value;
}

std::wstring ProfileString(const IniFile& file, const wchar_t* section, const wchar_t* key, std::size_t max)
{
    return Cut(file.GetValueNoCase(section, key), max);
}

} // namespace oldwatch
