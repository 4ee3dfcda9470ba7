// The fax server's trace switches (read at each use), its trace lines and its crash backtraces.
#include "CFaxRelayModule.h"

#include <plat/clock.h>
#include <plat/folders.h>
#include <plat/trace.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace faxrelay {
namespace {

char g_crashFolder[512];
char g_program[256];

// Writes where the crash happened and re-raises the signal with its default action.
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
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return;
    struct stat st {};
    // Only a folder of our own, which nobody else can read: a backtrace may show what was handled.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return;
    ::chmod(folder.c_str(), 0700);
    std::snprintf(g_crashFolder, sizeof g_crashFolder, "%s", folder.c_str());
    std::snprintf(g_program, sizeof g_program, "%s", plat::modulePath(reinterpret_cast<const void*>(&onCrash)).filename().c_str());
    void* warm[1];
    ::backtrace(warm, 1); // loads what backtrace needs before any crash
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(sig, onCrash);
}

SYSTEMTIME utcNow()
{
    const std::int64_t ms = plat::currentClock()->wallMs();
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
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
    t.wMilliseconds = static_cast<std::uint16_t>(ms % 1000);
    return t;
}

void wipeText(std::wstring& text)
{
    volatile wchar_t* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

} // namespace faxrelay
