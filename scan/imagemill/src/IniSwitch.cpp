// Switches read from the settings file beside a library.
#include "imagemill/IniSwitch.h"

#include "common/IniFile.h"
#include "plat/folders.h"
#include "plat/path.h"

#include <climits>

namespace imagemill {

// The integer at the start of a value.
int profileInt(std::wstring_view value)
{
    std::size_t i = 0;
    while (i < value.size() && (value[i] == L' ' || value[i] == L'\t'))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == L'-' || value[i] == L'+'))
        negative = value[i++] == L'-';
    long long n = 0;
    for (; i < value.size() && value[i] >= L'0' && value[i] <= L'9'; ++i)
        if (n <= INT_MAX)
            n = n * 10 + (value[i] - L'0');
    if (n > INT_MAX)
        n = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    return static_cast<int>(negative ? -n : n);
}

// Reads the key from the module's settings file.
int GetIniSwitch(const std::wstring& section, const std::wstring& key, int defaultValue,
                 const void* moduleAddress)
{
    std::filesystem::path module = plat::modulePath(moduleAddress);
    if (module.empty() || plat::toWide(module).size() >= 260)
        return defaultValue;
    IniFile ini(plat::toWide(module.replace_extension(".ini")));
    std::wstring value = ini.GetValue(section, key);
    return value.empty() ? defaultValue : profileInt(value);
}

} // namespace imagemill
