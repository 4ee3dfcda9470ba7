// The fax server's trace switches (read at each use), its trace lines and its crash backtraces.
#include "CFaxRelayModule.h"

#include <plat/clock.h>
#include <plat/fileaccess.h>
#include <plat/folders.h>
#include <plat/trace.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace faxrelay {
namespace {

char g_crashFolder[512];
char g_program[256];
char g_programPath[1024];

// Writes the text to standard error (the journal under the service manager); safe in a signal handler.
void writeError(const char* text)
{
    for (std::size_t left = std::strlen(text); left > 0;) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Writes where the crash happened, says so on standard error, and re-raises the signal with its
// default action.
void onCrash(int sig)
{
    char path[900];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::snprintf(path, sizeof path, "%s/%s--%04d-%02d-%02d--%02d-%02d-%02d--PID&%ld-TID&%ld.dmp", g_crashFolder,
                  g_program, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<long>(::getpid()), static_cast<long>(::syscall(SYS_gettid)));
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        void* frames[64];
        const int n = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, n, fd);
        ::close(fd);
        if (n > 0) {
            writeError("\nATTENTION!!!  GPF occured in module\n");
            writeError(g_programPath);
            writeError("\nCrash dump has been written to file\n");
            writeError(path);
            writeError("\n\n");
        }
    }
    std::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

DWORD CFaxRelayModule::ReadRegistryDword(HKEY root, const wchar_t* subKey, const wchar_t* valueName,
                                         DWORD defaultValue, REGSAM access, HRESULT* result)
{
    if (result)
        *result = S_OK;
    HKEY key = root;
    if (subKey) {
        const LONG e = plat::regOpenKey(root, subKey, access, &key);
        if (e != ERROR_SUCCESS) {
            if (result)
                *result = HRESULT_FROM_WIN32(static_cast<DWORD>(e));
            return defaultValue;
        }
    }
    BYTE data[32] = {};
    DWORD type = 0, size = sizeof data;
    const LONG e = plat::regQueryValue(key, valueName ? valueName : L"", &type, data, &size);
    if (subKey)
        plat::regCloseKey(key);
    if (e != ERROR_SUCCESS) {
        if (result)
            *result = HRESULT_FROM_WIN32(static_cast<DWORD>(e));
        return defaultValue;
    }
    if (type != REG_DWORD && type != REG_QWORD)
        return defaultValue;
    DWORD v = 0;
    std::memcpy(&v, data, sizeof v);
    return v;
}

bool CFaxRelayModule::IsTracePackageOn()
{
    plat::RegKey key;
    if (key.open(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_QUERY_VALUE) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    const auto bytes = key.getBinary(L"TracePackage", &type);
    if (!bytes || type != REG_DWORD || bytes->size() != 4)
        return false;
    DWORD v = 0;
    std::memcpy(&v, bytes->data(), 4);
    return v != 0;
}

bool CFaxRelayModule::IsTraceTrackListOn()
{
    return ReadRegistryDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"TraceTrackList", 0, KEY_QUERY_VALUE, nullptr) != 0;
}

bool CFaxRelayModule::IsTraceMessagesOn()
{
    return ReadRegistryDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"TraceMessages", 0, KEY_QUERY_VALUE, nullptr) != 0;
}

void CFaxRelayModule::Trace(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    plat::trace(std::string_view(line));
}

void CFaxRelayModule::InstallCrashHandler()
{
    const std::string folder = (plat::tempDir() / "CALDER PC Fax").string();
    // Only a folder of our own, which nobody else can read: a backtrace may show what was handled.
    if (!plat::privateFolder(folder))
        return;
    std::snprintf(g_crashFolder, sizeof g_crashFolder, "%s", folder.c_str());
    const std::filesystem::path program = plat::modulePath(reinterpret_cast<const void*>(&onCrash));
    std::snprintf(g_program, sizeof g_program, "%s", program.filename().c_str());
    std::snprintf(g_programPath, sizeof g_programPath, "%s", program.c_str());
    void* warm[1];
    ::backtrace(warm, 1); // loads what backtrace needs before any crash
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(sig, onCrash);
}

SYSTEMTIME msToSystemTime(std::int64_t ms)
{
    const std::int64_t floorSecs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    const std::time_t secs = static_cast<std::time_t>(floorSecs);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    SYSTEMTIME t;
    t.wYear = static_cast<std::uint16_t>(tm.tm_year + 1900);
    t.wMonth = static_cast<std::uint16_t>(tm.tm_mon + 1);
    t.wDayOfWeek = static_cast<std::uint16_t>(tm.tm_wday);
    t.wDay = static_cast<std::uint16_t>(tm.tm_mday);
    t.wHour = static_cast<std::uint16_t>(tm.tm_hour);
    t.wMinute = static_cast<std::uint16_t>(tm.tm_min);
    t.wSecond = static_cast<std::uint16_t>(tm.tm_sec);
    t.wMilliseconds = static_cast<std::uint16_t>(ms - floorSecs * 1000);
    return t;
}

SYSTEMTIME utcNow()
{
    return msToSystemTime(plat::currentClock()->wallMs());
}

bool systemTimeToMs(const SYSTEMTIME& t, std::int64_t& ms)
{
    if (t.wYear < 1601 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wDay > 31 || t.wHour > 23 ||
        t.wMinute > 59 || t.wSecond > 59 || t.wMilliseconds > 999)
        return false;
    std::tm tm{};
    tm.tm_year = t.wYear - 1900;
    tm.tm_mon = t.wMonth - 1;
    tm.tm_mday = t.wDay;
    tm.tm_hour = t.wHour;
    tm.tm_min = t.wMinute;
    tm.tm_sec = t.wSecond;
    const std::time_t secs = timegm(&tm);
    ms = static_cast<std::int64_t>(secs) * 1000 + t.wMilliseconds;
    return true;
}

bool localToUtc(int year, int month, int day, int hour, int minute, int second, SYSTEMTIME& out)
{
    out = SYSTEMTIME();
    if (year < 1601 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return false;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    const std::time_t secs = std::mktime(&tm);
    if (secs == static_cast<std::time_t>(-1))
        return false;
    out = msToSystemTime(static_cast<std::int64_t>(secs) * 1000);
    return true;
}

void wipeText(std::wstring& text)
{
    volatile wchar_t* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

} // namespace faxrelay
