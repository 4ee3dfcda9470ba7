#include "devicelist/ScanLaunch.h"

#include <vector>

#include "devicelist/PrinterInfo.h"
#include "plat/registry.h"
#include "uimanager/IUIManagerServices.h"

namespace ScanLaunch {

namespace {

// Read and write access to an existing key.
constexpr REGSAM kKeyReadWrite = 0x2001F;

// An OEM property of the installation; empty when it has none.
std::wstring oem(const wchar_t* key)
{
    std::wstring value;
    IUIManagerServices::Instance()->GetOemProperty(key, value);
    return value;
}

} // namespace

// Splits at ";" and answers the first part that holds "MODE:".
std::wstring GetModeField(const std::wstring& identifier)
{
    std::size_t start = 0;
    while (start <= identifier.size()) {
        std::size_t end = identifier.find(L';', start);
        if (end == std::wstring::npos)
            end = identifier.size();
        std::wstring part = identifier.substr(start, end - start);
        if (part.find(L"MODE:") != std::wstring::npos)
            return part;
        start = end + 1;
    }
    return {};
}

// Sets the registry value the OEM properties name, in a key that must already exist.
LONG SetHalvoryProduct(int kind, const std::wstring& product)
{
    if (kind != kHalvory)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    const std::wstring dir = oem(L"oem.paths.registry.properties.halvory_key_dir");
    const std::wstring name = oem(L"oem.paths.registry.properties.halvory_key_val");
    if (dir.empty() || name.empty() || product.empty())
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    HKEY key = nullptr;
    LONG rc = plat::regOpenKey(HKEY_CURRENT_USER, dir, kKeyReadWrite, &key);
    if (rc != ERROR_SUCCESS)
        return rc;
    std::vector<BYTE> bytes = plat::regStringBytes(product);
    rc = plat::regSetValue(key, name, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
    plat::regCloseKey(key);
    return rc;
}

// Drops the quote, the separator and control characters.
std::wstring FieldText(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text)
        if (c != L'"' && c != L';' && c >= 0x20 && c != 0x7F)
            out += c;
    return out;
}

// The fields in the order of the device's connection; Lumora also gets the MODE field.
std::wstring BuildArgument(int kind, const PrinterInfo& entry, const std::wstring& product)
{
    const std::wstring mfg = FieldText(entry.manufacturer);
    const std::wstring mdl = FieldText(entry.modelname);
    std::wstring arg = L"/QVR\"";
    if (entry.isusb != 0)
        arg += L"ConnectionType:0;DeviceSelect:2;MDL:" + mdl + L";MFG:" + mfg;
    else
        arg += L"ConnectionType:1;Address:" + FieldText(entry.ipaddress) + L";DeviceSelect:0;MDL:" + mdl +
               L";MFG:" + mfg;
    arg += L";ProductName:" + FieldText(product);
    if (kind == kLumora)
        arg += L";DeviceID:" + FieldText(GetModeField(entry.deviceid));
    return arg + L"\"";
}

} // namespace ScanLaunch
