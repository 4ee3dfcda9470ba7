#include "LoggerSystem.h"

#include "plat/clock.h"
#include "plat/folders.h"
#include "plat/text.h"

#include <cstdlib>
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

namespace loggersys {

// The local time now, from the wall clock in force.
LocalTime localNow()
{
    std::int64_t ms = plat::clock().wallMs();
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.millis = static_cast<int>(ms % 1000);
    return t;
}

// The kernel's number of the calling thread.
unsigned long currentThreadId()
{
    return static_cast<unsigned long>(::syscall(SYS_gettid));
}

namespace {

// The value of one environment variable (case-insensitive name, as the Windows shell does).
bool lookupVariable(const std::wstring& name, std::wstring& value)
{
    std::string n = plat::toUtf8(name);
    if (const char* v = std::getenv(n.c_str())) {
        value = plat::fromUtf8(v);
        return true;
    }
    std::string upper = n;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (const char* v = std::getenv(upper.c_str())) {
        value = plat::fromUtf8(v);
        return true;
    }
    if (upper == "APPDATA") {
        value = plat::userDataDir().wstring();
        return true;
    }
    return false;
}

} // namespace

// Expands %NAME% references; an unknown or unterminated reference stays as written.
std::wstring expandEnvironment(const std::wstring& text, std::size_t maxChars)
{
    std::wstring out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t open = text.find(L'%', pos);
        if (open == std::wstring::npos) {
            out.append(text, pos, std::wstring::npos);
            break;
        }
        out.append(text, pos, open - pos);
        std::size_t close = text.find(L'%', open + 1);
        if (close == std::wstring::npos) {
            out.append(text, open, std::wstring::npos);
            break;
        }
        std::wstring value;
        std::wstring name = text.substr(open + 1, close - open - 1);
        if (!name.empty() && lookupVariable(name, value)) {
            out += value;
            pos = close + 1;
        } else {
            out += L'%';
            pos = open + 1;
        }
    }
    if (out.size() > maxChars)
        out.resize(maxChars);
    return out;
}

// Turns a stored path text into a path, "\" and "/" both separating folders.
std::filesystem::path toPath(const std::wstring& text)
{
    std::wstring s = text;
    for (wchar_t& c : s)
        if (c == L'\\')
            c = L'/';
    return std::filesystem::path(s);
}

// Joins folder and base name without doubling the separator.
std::wstring joinBase(const std::wstring& folder, const std::wstring& base)
{
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        return folder + L"\\" + base;
    return folder + base;
}

} // namespace loggersys
