// The fax dialogs' registry reads and writes.
#include "faxcommon/RegistryUtil.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace faxutil {
namespace {

// The key a call works on: the root itself for a null subkey, else the subkey opened or made and
// closed again at the end.
class WorkKey {
public:
    WorkKey(HKEY root, const wchar_t* subKey, REGSAM access, bool create)
    {
        if (!subKey) {
            key_ = root;
            return;
        }
        opened_ = create ? plat::regCreateKey(root, subKey, access, &key_)
                         : plat::regOpenKey(root, subKey, access, &key_);
        if (opened_ != ERROR_SUCCESS)
            key_ = nullptr;
        own_ = key_ != nullptr;
    }
    ~WorkKey()
    {
        if (own_)
            plat::regCloseKey(key_);
    }
    WorkKey(const WorkKey&) = delete;
    WorkKey& operator=(const WorkKey&) = delete;
    HKEY key() const { return key_; }
    LONG error() const { return opened_; }

private:
    HKEY key_ = nullptr;
    LONG opened_ = ERROR_SUCCESS;
    bool own_ = false;
};

HRESULT hr(LONG e)
{
    return e == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(e));
}

} // namespace

DWORD RegReadDword(HKEY root, const wchar_t* subKey, const wchar_t* valueName, DWORD defaultValue,
                   REGSAM access, HRESULT* result)
{
    auto report = [&](HRESULT r, DWORD value) {
        if (result)
            *result = r;
        return value;
    };
    WorkKey key(root, subKey, access, false);
    if (!key.key())
        return report(hr(key.error()), defaultValue);
    const std::wstring name = valueName ? valueName : L"";
    DWORD type = REG_NONE;
    DWORD size = 0;
    LONG e = plat::regQueryValue(key.key(), name, &type, nullptr, &size);
    if (e != ERROR_SUCCESS)
        return report(hr(e), defaultValue);
    if (!((type == REG_DWORD && size == 4) || (type == REG_QWORD && size == 8)))
        return report(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), defaultValue);
    BYTE data[8] = {};
    e = plat::regQueryValue(key.key(), name, &type, data, &size);
    if (e != ERROR_SUCCESS)
        return report(hr(e), defaultValue);
    DWORD value = 0;
    std::memcpy(&value, data, sizeof value); // a QWORD's first 32 bits
    return report(S_OK, value);
}

HKEY RegCreateSubKey(HKEY root, const wchar_t* subKey, REGSAM access, HRESULT* result)
{
    HKEY key = nullptr;
    const LONG e = plat::regCreateKey(root, subKey ? subKey : L"", access, &key);
    if (result)
        *result = hr(e);
    return e == ERROR_SUCCESS ? key : nullptr;
}

HKEY RegOpenSubKey(HKEY root, const wchar_t* subKey, REGSAM access, HRESULT* result)
{
    HKEY key = nullptr;
    const LONG e = plat::regOpenKey(root, subKey ? subKey : L"", access, &key);
    if (result)
        *result = hr(e);
    return e == ERROR_SUCCESS ? key : nullptr;
}

HRESULT RegWriteDword(HKEY root, const wchar_t* subKey, const wchar_t* valueName, DWORD value, REGSAM access)
{
    WorkKey key(root, subKey, access, true);
    if (!key.key())
        return hr(key.error());
    return hr(plat::regSetValue(key.key(), valueName ? valueName : L"", REG_DWORD,
                                reinterpret_cast<const BYTE*>(&value), sizeof value));
}

HRESULT RegWriteString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, std::wstring_view text,
                       REGSAM access)
{
    WorkKey key(root, subKey, access, true);
    if (!key.key())
        return hr(key.error());
    const std::vector<BYTE> bytes = plat::regStringBytes(text);
    return hr(plat::regSetValue(key.key(), valueName ? valueName : L"", REG_SZ, bytes.data(),
                                static_cast<DWORD>(bytes.size())));
}

HRESULT RegQueryString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, wchar_t* buffer,
                       DWORD capacityBytes, DWORD* size, REGSAM access)
{
    WorkKey key(root, subKey, access, false);
    if (!key.key())
        return hr(key.error());
    const std::wstring name = valueName ? valueName : L"";
    DWORD type = REG_NONE;
    DWORD needed = 0;
    LONG e = plat::regQueryValue(key.key(), name, &type, nullptr, &needed);
    if (e != ERROR_SUCCESS)
        return hr(e);
    if (size)
        *size = needed;
    if (!buffer)
        return S_OK;
    if (static_cast<ULONGLONG>(capacityBytes) < static_cast<ULONGLONG>(needed) + sizeof(wchar_t))
        return HRESULT_FROM_WIN32(ERROR_MORE_DATA);
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    DWORD read = needed;
    e = plat::regQueryValue(key.key(), name, &type, reinterpret_cast<BYTE*>(buffer), &read);
    if (e != ERROR_SUCCESS)
        return hr(e);
    // The value may have changed in between: never past the buffer.
    const std::size_t chars = std::min<std::size_t>(read, capacityBytes - sizeof(wchar_t)) / sizeof(wchar_t);
    buffer[chars] = L'\0';
    if (size)
        *size = read;
    return S_OK;
}

std::wstring RegReadString(HKEY root, const wchar_t* subKey, const wchar_t* valueName,
                           const std::wstring& defaultText, REGSAM access)
{
    std::vector<wchar_t> buffer(kFirstStringRead / sizeof(wchar_t), L'\0');
    DWORD size = 0;
    HRESULT r = RegQueryString(root, subKey, valueName, buffer.data(), kFirstStringRead, &size, access);
    if (r == HRESULT_FROM_WIN32(ERROR_MORE_DATA)) {
        const std::size_t bytes = static_cast<std::size_t>(size) + sizeof(wchar_t);
        buffer.assign((bytes + sizeof(wchar_t) - 1) / sizeof(wchar_t), L'\0');
        r = RegQueryString(root, subKey, valueName, buffer.data(),
                           static_cast<DWORD>(buffer.size() * sizeof(wchar_t)), &size, access);
    }
    if (FAILED(r))
        return defaultText;
    return std::wstring(buffer.data());
}

void CopyPathText(wchar_t (&buffer)[kPathChars], std::wstring_view text)
{
    const std::size_t n = std::min(text.size(), kPathChars - 1);
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = L'\0';
}

} // namespace faxutil
