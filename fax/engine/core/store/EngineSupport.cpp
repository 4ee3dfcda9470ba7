// Trace lines, registry switches and the data folder of the engine.
#include "EngineSupport.h"

#include "plat/folders.h"
#include "plat/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <system_error>
#include <vector>

namespace {

constexpr std::size_t kLineMax = 32767;

} // namespace

// Formats, reads the text in the ANSI code page and writes it line by line.
void TraceLineA(const TraceScope& scope, const char* format, ...)
{
    if (!scope.enabled() || !format)
        return;
    std::vector<char> text(kLineMax + 1, '\0');
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    if (n < 0)
        return;
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(n), kLineMax);
    WriteDebugLines(plat::fromCodePage(std::string_view(text.data(), length)));
}

// Formats and writes the text line by line.
void TraceLineW(const TraceScope& scope, const wchar_t* format, ...)
{
    if (!scope.enabled() || !format)
        return;
    std::vector<wchar_t> text(kLineMax + 1, L'\0');
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(text.data(), text.size(), format, args);
    va_end(args);
    // A text too long for the buffer keeps what was written of it.
    const std::size_t length = n >= 0 ? static_cast<std::size_t>(n) : ::wcsnlen(text.data(), kLineMax);
    WriteDebugLines(std::wstring_view(text.data(), length));
}

// At most 32 bytes of the value: a REG_DWORD, or the low half of a REG_QWORD.
DWORD ReadRegDword(HKEY root, std::wstring_view subKey, std::wstring_view valueName, DWORD defaultValue)
{
    plat::RegKey key;
    if (key.open(root, subKey, KEY_QUERY_VALUE) != ERROR_SUCCESS)
        return defaultValue;
    DWORD type = REG_NONE;
    BYTE data[32] = {};
    DWORD size = sizeof data;
    if (plat::regQueryValue(key.handle(), valueName, &type, data, &size) != ERROR_SUCCESS)
        return defaultValue;
    DWORD value = 0;
    if ((type == REG_DWORD && size == 4) || (type == REG_QWORD && size == 8)) {
        std::memcpy(&value, data, 4);
        return value;
    }
    return defaultValue;
}

// The account's data folder.
HRESULT GetDataRootFolder(std::filesystem::path& root)
{
    root = plat::userDataDir();
    return root.is_absolute() ? S_OK : E_FAIL;
}

// The root followed by the engine's folders.
HRESULT GetDataFolder(std::filesystem::path& folder)
{
    std::filesystem::path root;
    const HRESULT hr = GetDataRootFolder(root);
    if (FAILED(hr))
        return hr;
    folder = root / "CALDER" / "PC Fax" / "FaxData";
    return S_OK;
}

// Each missing level below the root in turn, mode 0700.
HRESULT CreateDataFolder(const std::filesystem::path& folder)
{
    std::filesystem::path root;
    if (FAILED(GetDataRootFolder(root)))
        return E_FAIL;
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    std::filesystem::path level = root;
    for (const char* part : {"CALDER", "PC Fax", "FaxData"}) {
        level /= part;
        if (std::filesystem::create_directory(level, ec))
            std::filesystem::permissions(level, std::filesystem::perms::owner_all, ec);
        if (!std::filesystem::is_directory(level, ec))
            return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    }
    return level == folder ? S_OK : E_FAIL;
}
