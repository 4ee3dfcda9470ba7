#include "LoggerSystem.h"
#include "plat/path.h"

namespace loggersys {

// Turns a stored path text into a path, "\" and "/" both separating folders.
std::filesystem::path toPath(const std::wstring& text)
{
    std::wstring s = text;
    for (wchar_t& c : s)
        if (c == L'\\')
            c = L'/';
    return plat::toPath(s);
}

// Joins folder and base name without doubling the separator.
std::wstring joinBase(const std::wstring& folder, const std::wstring& base)
{
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        return folder + L"\\" + base;
    return folder + base;
}

// The name of a log level 0 to 4; empty for any other number.
std::wstring levelName(int level)
{
    switch (level) {
    case 0:
        return L"CRITICAL";
    case 1:
        return L"ERROR";
    case 2:
        return L"WARNING";
    case 3:
        return L"API";
    case 4:
        return L"INFO";
    default:
        return std::wstring();
    }
}

} // namespace loggersys
