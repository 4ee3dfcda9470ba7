// The fax dialogs' settings in the registry store: numbers and texts read with a default, written
// with their key made when missing. Results are HRESULTs of the store's error numbers. Texts are
// sized in bytes of the store's characters (sizeof(wchar_t) each), their terminating zero included.
#pragma once

#include <plat/registry.h>
#include <plat/types.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace faxutil {

inline constexpr std::size_t kPathChars = 260;
// The first read of RegReadString.
inline constexpr DWORD kFirstStringRead = 8192;

// A REG_DWORD value (a REG_QWORD's low 32 bits); the default when the key or the value is missing or
// of another type. `result`, when given, gets the outcome (ERROR_INVALID_DATA for another type).
// A null subKey reads the root key itself.
DWORD RegReadDword(HKEY root, const wchar_t* subKey, const wchar_t* valueName, DWORD defaultValue,
                   REGSAM access = KEY_READ, HRESULT* result = nullptr);
// The key, made when missing (non-volatile); null on failure. The caller closes it.
HKEY RegCreateSubKey(HKEY root, const wchar_t* subKey, REGSAM access, HRESULT* result = nullptr);
// The existing key; null on failure. The caller closes it.
HKEY RegOpenSubKey(HKEY root, const wchar_t* subKey, REGSAM access, HRESULT* result = nullptr);
// Writes a REG_DWORD, making the subkey when one is given and missing.
HRESULT RegWriteDword(HKEY root, const wchar_t* subKey, const wchar_t* valueName, DWORD value,
                      REGSAM access = KEY_WRITE);
// Writes the text as REG_SZ with its terminating zero, making the subkey when given and missing.
HRESULT RegWriteString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, std::wstring_view text,
                       REGSAM access = KEY_WRITE);
// Reports the value's size in bytes through `size`; with a buffer, reads a REG_SZ or REG_EXPAND_SZ
// value (not expanded) into it and ends it with a zero character. A capacity without room for the
// value and one more character gives HRESULT_FROM_WIN32(ERROR_MORE_DATA), another type
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA).
HRESULT RegQueryString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, wchar_t* buffer,
                       DWORD capacityBytes, DWORD* size, REGSAM access = KEY_READ);
// The string value of any length, or the default when it cannot be read.
std::wstring RegReadString(HKEY root, const wchar_t* subKey, const wchar_t* valueName,
                           const std::wstring& defaultText, REGSAM access = KEY_READ);

// Copies the text into a 260-character buffer, cut to fit with its zero.
void CopyPathText(wchar_t (&buffer)[kPathChars], std::wstring_view text);

// Frees a buffer of these utilities (made with calloc) held at `p`, which becomes null.
template <class T> void FreeHeapBuffer(T*& p)
{
    std::free(const_cast<void*>(static_cast<const void*>(p)));
    p = nullptr;
}

} // namespace faxutil
