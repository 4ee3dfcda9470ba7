// Fax port settings in the service's own hive (the machine hive's as the older place) and on the
// administration channel.
#include "PortSettings.h"

#include <plat/registry.h>
#include <plat/text.h>

#include <algorithm>
#include <cstring>

namespace {

// The load's answer to a value of another type than text.
constexpr HRESULT kValueTypeMismatch = static_cast<HRESULT>(0x800703F7u);
constexpr wchar_t kDeviceValue[] = L"MFP Name";
constexpr wchar_t kOldDeviceValue[] = L"IP Address";
constexpr wchar_t kCommunityValue[] = L"Community";
constexpr wchar_t kNetworkValue[] = L"MFP is Network";

std::wstring portsKey()
{
    return std::wstring(kMonitorsKey) + L"\\" + kMonitorNameW + L"\\Ports";
}

// The hive the port service writes: the one of the account it runs as, a file of its state folder.
// The machine hive is root's; it is only read.
HKEY const kOwnHive = HKEY_CURRENT_USER;

// A text value of the key: S_OK with the text cut to 259 bytes, the error of a missing value, or
// the type mismatch of a value that is no text.
HRESULT readText(const plat::RegKey& key, const wchar_t* name, std::string& out)
{
    DWORD type = 0;
    const auto raw = key.getBinary(name, &type);
    if (!raw)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ)
        return kValueTypeMismatch;
    std::wstring text(reinterpret_cast<const wchar_t*>(raw->data()), raw->size() / sizeof(wchar_t));
    text = text.substr(0, text.find(L'\0'));
    out = plat::toCodePage(text);
    if (out.size() > kMaxSettingText)
        out.resize(kMaxSettingText);
    return S_OK;
}

// A zero-ended text of the record from `at`, never past `end`; false when it has no terminator.
bool readZeroText(const char* data, std::size_t end, std::size_t& at, std::string& out)
{
    const void* zero = at < end ? std::memchr(data + at, 0, end - at) : nullptr;
    if (!zero)
        return false;
    const std::size_t n = static_cast<const char*>(zero) - (data + at);
    out.assign(data + at, std::min(n, kMaxSettingText));
    at += n + 1;
    return true;
}

} // namespace

std::wstring PortSettingsKey(const std::string& portName)
{
    return portsKey() + L"\\" + plat::fromCodePage(portName);
}

HRESULT PortSettings::EnumPortNames(std::vector<std::string>& names)
{
    names.clear();
    bool any = false;
    LONG last = ERROR_SUCCESS;
    for (HKEY hive : {HKEY_LOCAL_MACHINE, kOwnHive}) {
        plat::RegKey key;
        const LONG e = key.open(hive, portsKey(), KEY_READ);
        if (e != ERROR_SUCCESS) {
            if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND)
                last = e;
            continue;
        }
        any = true;
        std::wstring name;
        for (DWORD i = 0; plat::regEnumKey(key.handle(), i, name) == ERROR_SUCCESS; ++i) {
            std::string ansi = plat::toCodePage(name);
            if (ansi.size() > kMaxSettingText)
                ansi.resize(kMaxSettingText);
            // Key names compare without regard to case.
            const bool known = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                return plat::toLower(plat::fromCodePage(n)) == plat::toLower(plat::fromCodePage(ansi));
            });
            if (!known)
                names.push_back(ansi);
        }
    }
    return any || last == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(last);
}

HRESULT PortSettings::Load()
{
    plat::RegKey key;
    LONG e = key.open(kOwnHive, PortSettingsKey(portName), KEY_QUERY_VALUE);
    if (e != ERROR_SUCCESS)
        e = key.open(HKEY_LOCAL_MACHINE, PortSettingsKey(portName), KEY_QUERY_VALUE);
    if (e != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(e);
    HRESULT hr = readText(key, kDeviceValue, deviceName);
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        hr = readText(key, kOldDeviceValue, deviceName);
    if (FAILED(hr))
        return hr;
    hr = readText(key, kCommunityValue, community);
    if (FAILED(hr))
        return hr;
    if (const auto flag = key.getDword(kNetworkValue))
        network = *flag != 0;
    return S_OK;
}

HRESULT PortSettings::Save() const
{
    plat::RegKey key;
    LONG e = key.create(kOwnHive, PortSettingsKey(portName));
    if (e == ERROR_SUCCESS)
        e = key.setString(kDeviceValue, plat::fromCodePage(deviceName));
    if (e == ERROR_SUCCESS)
        e = key.setDword(kNetworkValue, network ? 1 : 0);
    if (e == ERROR_SUCCESS)
        e = key.setString(kCommunityValue, plat::fromCodePage(community));
    if (e != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(e);
    key.deleteValue(kOldDeviceValue);
    return S_OK;
}

std::string PortSettings::Serialize() const
{
    std::string out(8, '\0');
    out += portName;
    out += '\0';
    out += deviceName;
    out += '\0';
    out += static_cast<char>(network ? 1 : 0);
    out += community;
    out += '\0';
    const std::uint32_t size = static_cast<std::uint32_t>(out.size());
    std::memcpy(out.data() + 4, &size, 4);
    return out;
}

HRESULT PortSettings::Deserialize(const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    if (!p || size == 0)
        return E_INVALIDARG;
    PortSettings r;
    std::uint32_t head = 0;
    if (size >= 8)
        std::memcpy(&head, p, 4);
    std::size_t at = 0;
    if (size >= 8 && head == 0) {
        std::uint32_t total = 0;
        std::memcpy(&total, p + 4, 4);
        const std::size_t end = std::min<std::size_t>(total, size);
        at = 8;
        if (!readZeroText(p, end, at, r.portName) || !readZeroText(p, end, at, r.deviceName))
            return E_INVALIDARG;
        if (at < end) {
            r.network = p[at++] != 0;
            if (!readZeroText(p, end, at, r.community))
                r.community.clear();
        }
    } else {
        // The older record: the port name and the device name, a local port.
        if (!readZeroText(p, size, at, r.portName) || !readZeroText(p, size, at, r.deviceName))
            return E_INVALIDARG;
    }
    *this = r;
    return S_OK;
}
