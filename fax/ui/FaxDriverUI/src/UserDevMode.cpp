// The user's device modes of the fax queues in the user hive.
#include "faxdriverui/UserDevMode.h"

#include <plat/hex.h>
#include <plat/registry.h>
#include <plat/secret.h>
#include <plat/text.h>

#include <cstring>

namespace faxdrv {
namespace {

std::wstring credentialsValue(const std::wstring& printer)
{
    return printer + L":Credentials";
}

// Whether the bytes hold a device mode of the fax printer.
bool isFaxDevMode(const std::vector<BYTE>& bytes)
{
    if (bytes.size() != kDevModeSize)
        return false;
    FaxDevMode d;
    std::memcpy(&d, bytes.data(), sizeof d);
    return d.dm.dmSpecVersion == kDevModeSpecVersion && d.dm.dmDriverVersion == kDevModeDriverVersion &&
           d.dm.dmSize == kDevModePublicSize && d.dm.dmDriverExtra == kFaxParamSize &&
           d.fax.dwSizeOf == kFaxParamSize;
}

} // namespace

HRESULT SaveUserDevMode(const std::wstring& printer, const FaxDevMode& devMode)
{
    if (printer.empty())
        return E_INVALIDARG;
    plat::RegKey key;
    LONG e = key.create(HKEY_CURRENT_USER, kDevModePerUserKey);
    if (e != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(e);
    FaxDevMode stored = devMode;
    std::memset(stored.fax.credentials, 0, sizeof stored.fax.credentials);
    const auto* p = reinterpret_cast<const BYTE*>(&stored);
    e = key.setBinary(printer, std::vector<BYTE>(p, p + sizeof stored));
    if (e != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(e);
    if (!(devMode.fax.dwFlags & FAXPARAM_HAS_CREDENTIALS)) {
        key.deleteValue(credentialsValue(printer));
        return S_OK;
    }
    std::string hex = plat::hexEncode(devMode.fax.credentials, kCredentialsSize);
    std::wstring clear = plat::fromUtf8(hex);
    plat::wipeSecret(hex);
    const auto sealed = plat::protectSecret(clear, credentialsValue(printer));
    plat::wipeSecret(clear);
    if (!sealed)
        return E_ACCESSDENIED;
    e = key.setString(credentialsValue(printer), *sealed);
    return e == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(e);
}

HRESULT LoadUserDevMode(const std::wstring& printer, FaxDevMode& devMode)
{
    RORADOVURU defaults;
    InitFaxParam(defaults);
    InitDevMode(devMode, &printer, &defaults);
    plat::RegKey key;
    if (printer.empty() || key.open(HKEY_CURRENT_USER, kDevModePerUserKey) != ERROR_SUCCESS)
        return S_FALSE;
    const auto bytes = key.getBinary(printer);
    if (!bytes || !isFaxDevMode(*bytes))
        return S_FALSE;
    std::memcpy(&devMode, bytes->data(), sizeof devMode);
    std::memset(devMode.fax.credentials, 0, sizeof devMode.fax.credentials);
    if (devMode.fax.dwFlags & FAXPARAM_HAS_CREDENTIALS) {
        bool opened = false;
        if (const auto sealed = key.getString(credentialsValue(printer))) {
            if (auto clear = plat::openSecret(*sealed, credentialsValue(printer))) {
                std::string raw;
                plat::hexDecode(plat::toUtf8(*clear), raw);
                plat::wipeSecret(*clear);
                if (raw.size() == kCredentialsSize) {
                    std::memcpy(devMode.fax.credentials, raw.data(), kCredentialsSize);
                    opened = true;
                }
                plat::wipeSecret(raw);
            }
        }
        if (!opened)
            devMode.fax.dwFlags &= ~(FAXPARAM_HAS_CREDENTIALS | FAXPARAM_CREDENTIALS_V2);
    }
    return S_OK;
}

HRESULT DeleteUserDevMode(const std::wstring& printer)
{
    plat::RegKey key;
    if (key.open(HKEY_CURRENT_USER, kDevModePerUserKey, KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return S_OK;
    key.deleteValue(printer);
    key.deleteValue(credentialsValue(printer));
    return S_OK;
}

FaxDevMode CurrentDevMode(const std::wstring& printer)
{
    FaxDevMode d;
    LoadUserDevMode(printer, d);
    return d;
}

} // namespace faxdrv
