// The registry store: hives of keys and typed values kept in text files of our own, one file per hive.
//
// HKEY_CURRENT_USER lives under the user's configuration folder (qvr/registry/user.reg),
// HKEY_LOCAL_MACHINE under the machine configuration folder (registry/machine.reg), and HKEY_CLASSES_ROOT
// is a view of HKLM\SOFTWARE\Classes where HKCU\Software\Classes wins on read. Key paths use backslashes
// and compare case-insensitively; names keep the case they were first written with. Every change is a
// locked read-modify-write of the hive file, written to a temporary file and renamed over the old one,
// so writers in other processes lose nothing and readers never see half a file.
//
// String data (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) is held as wchar_t characters with their terminating
// zero, so sizes in bytes are character counts times sizeof(wchar_t).
#pragma once

#include "plat/types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An open key, or one of the predefined roots below.
struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u));

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Access rights. The 32-/64-bit view flags are accepted and ignored: there is one view.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_DELETE = 0x00010000;
constexpr REGSAM KEY_READ = 0x00020019;
constexpr REGSAM KEY_WRITE = 0x00020006;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Error numbers the store returns besides those in plat/types.h.
constexpr DWORD ERROR_BADKEY = 1010;
constexpr DWORD ERROR_CANTREAD = 1012;
constexpr DWORD ERROR_CANTWRITE = 1013;
constexpr DWORD ERROR_KEY_DELETED = 1018;

namespace plat {

// Opens an existing key below root; ERROR_FILE_NOT_FOUND when it does not exist.
LONG regOpenKey(HKEY root, std::wstring_view subKey, REGSAM access, HKEY* result);
// Opens a key below root, creating it and any missing parents; disposition gets REG_CREATED_NEW_KEY or
// REG_OPENED_EXISTING_KEY when given.
LONG regCreateKey(HKEY root, std::wstring_view subKey, REGSAM access, HKEY* result,
                  DWORD* disposition = nullptr);
// Closes a key opened by regOpenKey or regCreateKey; the predefined roots need no closing.
LONG regCloseKey(HKEY key);

// Reads a value: type and data into the caller's buffer of *size bytes. With data null only the type and
// the size are reported. A short buffer gives ERROR_MORE_DATA with the needed size in *size and the
// buffer untouched; a missing value ERROR_FILE_NOT_FOUND.
LONG regQueryValue(HKEY key, std::wstring_view valueName, DWORD* type, BYTE* data, DWORD* size);
// Reads a value into a vector.
LONG regQueryValue(HKEY key, std::wstring_view valueName, DWORD* type, std::vector<BYTE>& data);
// Sets a value of any type from raw bytes; the empty name is the key's default value.
LONG regSetValue(HKEY key, std::wstring_view valueName, DWORD type, const BYTE* data, DWORD size);
// Removes one value; ERROR_FILE_NOT_FOUND when there is none.
LONG regDeleteValue(HKEY key, std::wstring_view valueName);
// Removes the key subKey below key with everything under it; an empty subKey empties key itself.
LONG regDeleteTree(HKEY key, std::wstring_view subKey);
// One value, and one subkey with its values, of a key's whole content.
struct RegValueData {
    std::wstring name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};
struct RegSubKeyData {
    std::wstring name;
    std::vector<RegValueData> values;
};
// Replaces everything the key subKey below key holds (made when missing) by the values and the
// subkeys given, in one change of the hive: a reader sees the old content or the new, never a part.
// ERROR_INVALID_PARAMETER for a subkey name that is not one key name.
LONG regReplaceKey(HKEY key, std::wstring_view subKey, const std::vector<RegValueData>& values,
                   const std::vector<RegSubKeyData>& subKeys);
// The name of the index-th subkey; ERROR_NO_MORE_ITEMS past the last.
LONG regEnumKey(HKEY key, DWORD index, std::wstring& name);
// The name (and optionally the type) of the index-th value; ERROR_NO_MORE_ITEMS past the last.
LONG regEnumValue(HKEY key, DWORD index, std::wstring& name, DWORD* type = nullptr);

// Typed values from raw bytes and back.
std::vector<BYTE> regStringBytes(std::wstring_view text);
std::vector<BYTE> regMultiStringBytes(const std::vector<std::wstring>& texts);

// An open key that closes itself, with typed getters and setters.
class RegKey {
public:
    RegKey() = default;
    explicit RegKey(HKEY adopted) : key_(adopted) {}
    ~RegKey() { close(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    RegKey(RegKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
    RegKey& operator=(RegKey&& other) noexcept;

    // Opens an existing key; the result is the error number.
    LONG open(HKEY root, std::wstring_view subKey, REGSAM access = KEY_READ);
    // Opens or creates a key.
    LONG create(HKEY root, std::wstring_view subKey, REGSAM access = KEY_ALL_ACCESS,
                DWORD* disposition = nullptr);
    void close();
    bool isOpen() const { return key_ != nullptr; }
    HKEY handle() const { return key_; }

    // A REG_SZ or REG_EXPAND_SZ value (not expanded), up to its first zero.
    std::optional<std::wstring> getString(std::wstring_view name) const;
    // A REG_DWORD value.
    std::optional<DWORD> getDword(std::wstring_view name) const;
    // A REG_QWORD value (a REG_DWORD is widened).
    std::optional<ULONGLONG> getQword(std::wstring_view name) const;
    // A REG_MULTI_SZ value.
    std::optional<std::vector<std::wstring>> getMultiString(std::wstring_view name) const;
    // Any value's raw bytes.
    std::optional<std::vector<BYTE>> getBinary(std::wstring_view name, DWORD* type = nullptr) const;

    LONG setString(std::wstring_view name, std::wstring_view text, DWORD type = REG_SZ);
    LONG setDword(std::wstring_view name, DWORD value);
    LONG setQword(std::wstring_view name, ULONGLONG value);
    LONG setMultiString(std::wstring_view name, const std::vector<std::wstring>& texts);
    LONG setBinary(std::wstring_view name, const std::vector<BYTE>& data, DWORD type = REG_BINARY);
    LONG deleteValue(std::wstring_view name);
    LONG deleteTree(std::wstring_view subKey);

    // All subkey names, and all value names, in the order the store enumerates them.
    std::vector<std::wstring> subKeyNames() const;
    std::vector<std::wstring> valueNames() const;

private:
    HKEY key_ = nullptr;
};

} // namespace plat
