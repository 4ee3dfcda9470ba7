#include "common/Registry.h"

#include "plat/system.h"
#include "plat/text.h"

#include <cstring>
#include <cwctype>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

constexpr std::size_t kValueChars = 260;

// Whether a program file is a 32-bit ELF program.
bool programIs32Bit(pid_t process)
{
    if (process == 0 || process == getpid())
        return sizeof(void*) == 4;
    std::ifstream exe("/proc/" + std::to_string(process) + "/exe", std::ios::binary);
    char header[5] = {};
    if (!exe.read(header, sizeof header) || std::memcmp(header,
                                                        "\x7f"
                                                        "ELF",
                                                        4) != 0)
        return false;
    return header[4] == 1; // ELFCLASS32
}

// The access rights for a read or a write, with the 64-bit view unless the own view is kept.
REGSAM accessFor(REGSAM base, bool keepOwnView)
{
    if (!keepOwnView && Registry::IsWow64Process(0))
        base |= KEY_WOW64_64KEY;
    return base;
}

} // namespace

// True for a 32-bit program on a 64-bit kernel.
bool Registry::IsWow64Process(pid_t process)
{
    if (process < 0)
        return false;
    return programIs32Bit(process) && plat::kernelIs64Bit().value_or(false);
}

// Reads one value's data into the buffer; true when it was read.
bool Registry::ReadRaw(HKEY root, const std::wstring& key, const std::wstring& valueName, BYTE* data,
                       DWORD size, bool keepOwnView)
{
    if (data == nullptr)
        return false;
    plat::RegKey k;
    if (k.open(root, key, accessFor(KEY_READ, keepOwnView)) != ERROR_SUCCESS)
        return false;
    DWORD type = REG_NONE;
    return plat::regQueryValue(k.handle(), valueName, &type, data, &size) == ERROR_SUCCESS;
}

// Sets one value under an existing key; a missing key is not created.
bool Registry::WriteRaw(HKEY root, const std::wstring& key, const std::wstring& valueName, DWORD type,
                        const BYTE* data, DWORD size, bool keepOwnView)
{
    plat::RegKey k;
    if (k.open(root, key, accessFor(KEY_READ | KEY_WRITE, keepOwnView)) != ERROR_SUCCESS)
        return false;
    return plat::regSetValue(k.handle(), valueName, type, data, size) == ERROR_SUCCESS;
}

// Root from the first four characters, then the key up to the last backslash and the value name.
bool Registry::SplitPath(const std::wstring& valuePath, HKEY& root, std::wstring& key,
                         std::wstring& valueName)
{
    if (valuePath.size() < 5)
        return false;
    const std::wstring head = plat::toUpper(std::wstring_view(valuePath).substr(0, 4));
    root = head == L"HKCU" ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    std::wstring rest = valuePath.substr(5);
    std::size_t last = rest.rfind(L'\\');
    if (last == std::wstring::npos) {
        key.clear();
        valueName = rest;
    } else {
        key = rest.substr(0, last);
        valueName = rest.substr(last + 1);
    }
    return true;
}

// Reads a string value of fewer than 260 characters; empty and false otherwise.
bool Registry::ReadValue(const std::wstring& valuePath, std::wstring& text, bool keepOwnView)
{
    text.clear();
    HKEY root;
    std::wstring key, name;
    if (!SplitPath(valuePath, root, key, name))
        return false;
    plat::RegKey k;
    if (k.open(root, key, accessFor(KEY_READ, keepOwnView)) != ERROR_SUCCESS)
        return false;
    wchar_t buffer[kValueChars] = {};
    DWORD size = sizeof buffer;
    DWORD type = REG_NONE;
    if (plat::regQueryValue(k.handle(), name, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return false;
    // Only string data reads as text.
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return false;
    buffer[kValueChars - 1] = L'\0';
    text = buffer;
    return true;
}

// Writes a string value with its terminating zero.
bool Registry::WriteValue(const std::wstring& valuePath, const std::wstring& text, bool keepOwnView)
{
    HKEY root;
    std::wstring key, name;
    if (!SplitPath(valuePath, root, key, name))
        return false;
    std::vector<BYTE> bytes = plat::regStringBytes(text);
    return WriteRaw(root, key, name, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()), keepOwnView);
}

// Reads a 32-bit number value; no key is created.
DWORD Registry::ReadDWORD(const std::wstring& valuePath, bool keepOwnView)
{
    HKEY root;
    std::wstring key, name;
    if (!SplitPath(valuePath, root, key, name))
        return 0;
    plat::RegKey k;
    if (k.open(root, key, accessFor(KEY_READ, keepOwnView)) != ERROR_SUCCESS)
        return 0;
    return k.getDword(name).value_or(0);
}

// Writes a 32-bit number value.
bool Registry::WriteDWORD(const std::wstring& valuePath, DWORD number, bool keepOwnView)
{
    HKEY root;
    std::wstring key, name;
    if (!SplitPath(valuePath, root, key, name))
        return false;
    return WriteRaw(root, key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number,
                    keepOwnView);
}
