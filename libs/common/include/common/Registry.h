// Single registry values named by one path: root ("HKCU" or any other for HKLM), key, value name.
#pragma once

#include <string>

#include <sys/types.h>

#include <plat/registry.h>

class Registry {
public:
    // Whether a process (0: this one) is a 32-bit program on a 64-bit system.
    static bool IsWow64Process(pid_t process);

    static bool ReadRaw(HKEY root, const std::wstring& key, const std::wstring& valueName, BYTE* data,
                        DWORD size, bool keepOwnView);
    static bool WriteRaw(HKEY root, const std::wstring& key, const std::wstring& valueName, DWORD type,
                         const BYTE* data, DWORD size, bool keepOwnView);

    static bool ReadValue(const std::wstring& valuePath, std::wstring& text, bool keepOwnView = false);
    static bool WriteValue(const std::wstring& valuePath, const std::wstring& text, bool keepOwnView = false);
    // A 32-bit number value; 0 when the key or the value is missing or of another type.
    static DWORD ReadDWORD(const std::wstring& valuePath, bool keepOwnView = false);
    static bool WriteDWORD(const std::wstring& valuePath, DWORD number, bool keepOwnView = false);

    // Splits a value path into root, key and value name; false for a path too short to hold a root.
    static bool SplitPath(const std::wstring& valuePath, HKEY& root, std::wstring& key,
                          std::wstring& valueName);
};
