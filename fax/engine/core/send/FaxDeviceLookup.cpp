// The device description of a send, its fax port and the identification of its target device.
#include "FaxDeviceLookup.h"

#include "CDeviceEngine.h"
#include "CFaxCore.h"
#include "DeviceIdPairs.h"
#include "EngineSupport.h"
#include "FaxDeviceAddress.h"

#include "device/DeviceId.h"
#include "device/SDMDeviceInfo.h"
#include "device/STCPDeviceInfo.h"
#include "device/SUSBDeviceInfo.h"
#include "discovery/SNetDiscovery.h"
#include "dm/SDMLibrary.h"
#include "usb/SUSBDeviceFinder.h"

#include "plat/library.h"
#include "plat/text.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

using VeltorFramework::SWString;
using VeltorFramework::Common::ISDeviceInfo;
using VeltorFramework::Common::DM::SDMDeviceInfo;
using VeltorFramework::Common::Net::SNetDeviceInfo;
using VeltorFramework::Common::Net::STCPDeviceInfo;
using VeltorFramework::Common::USB::SUSBDeviceInfo;
using VeltorFramework::DiscoverySDK::SNetDiscovery;

// The fax modes: FAX, FAX2 or FAX3 in the device ID's "MODE".
constexpr std::uint32_t kFaxModes = 28;
constexpr DWORD kFaxPort = 9100;
constexpr DWORD kFax3Port = 9402;
// Select value and acquire flags of the device-manager description.
constexpr VeltorFramework::Common::DM::DeviceSelectFlag kDmSelect = 0;
constexpr std::uint8_t kDmAcquireFlags = 0x50;

// The attached USB fax devices.
std::vector<SUSBDeviceInfo> LocalFaxes()
{
    std::vector<SUSBDeviceInfo> devices;
    VeltorFramework::USBSDK::SUSBDeviceFinder(kFaxModes).collectDevices(devices);
    return devices;
}

// A device ID's value of the first key that has one, through the ANSI code page; empty for none.
std::wstring DeviceIdModel(const std::wstring& deviceId, const char* key, const char* otherKey)
{
    return plat::fromCodePage(DeviceIdValue(ParseDeviceIdPairs(plat::toCodePage(deviceId)), key, otherKey));
}

// At most units - 1 characters and the terminator; the buffer-too-small result when the text was cut.
HRESULT CopyModel(const std::wstring& text, wchar_t* out, DWORD units)
{
    const std::size_t n = std::min<std::size_t>(text.size(), units - 1);
    std::wmemcpy(out, text.data(), n);
    out[n] = L'\0';
    return n < text.size() ? HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) : S_OK;
}

// The first local fax device's model and "VID_xxxx&PID_xxxx".
HRESULT LookUpLocalDevice(wchar_t* modelName, DWORD units, std::uint8_t* deviceAddress, DWORD bytes)
{
    const std::vector<SUSBDeviceInfo> devices = LocalFaxes();
    if (devices.empty())
        return E_FAIL;
    const SUSBDeviceInfo& d = devices.front();
    HRESULT hr = CopyModel(std::wstring(d.getModelName().view()), modelName, units);
    char text[32];
    std::snprintf(text, sizeof text, "VID_%.4X&PID_%.4X", static_cast<unsigned>(d.getVendorId()),
                  static_cast<unsigned>(d.getProductId()));
    const std::size_t length = std::strlen(text);
    const std::size_t n = std::min<std::size_t>(length, bytes - 1);
    std::memcpy(deviceAddress, text, n);
    deviceAddress[n] = 0;
    if (SUCCEEDED(hr) && n < length)
        hr = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    return hr;
}

// The model the device engine reads from the device at the address text.
HRESULT LookUpNetworkDevice(const std::string& address, wchar_t* modelName, DWORD units)
{
    ComPtr<ITelvoManager> engine;
    HRESULT hr = CreateDeviceEngine(ITelvoManager::iid, engine.putVoid());
    if (FAILED(hr))
        return hr;
    BSTR model, deviceId;
    hr = engine->QueryDeviceInfo(BSTR(plat::fromUtf8(address)), &model, &deviceId);
    if (FAILED(hr) || deviceId.str().empty())
        return hr;
    const std::wstring found = DeviceIdModel(deviceId.str(), "MODEL", "MDL");
    return found.empty() ? hr : CopyModel(found, modelName, units);
}

// The local device: a device-manager description when the library is installed, else a USB one.
ISDeviceInfo* OpenLocalDeviceSettings()
{
    const std::vector<SUSBDeviceInfo> devices = LocalFaxes();
    if (FaxDeviceManagerInstalled()) {
        if (devices.empty())
            return new (std::nothrow)
                SDMDeviceInfo(0, 0, L"", kDmSelect, kFaxDeviceManagerLibrary, kDmAcquireFlags);
        const SUSBDeviceInfo& d = devices.front();
        std::wstring model = DeviceIdModel(std::wstring(d.getDeviceId().view()), "MDL", "MODEL");
        if (model.empty())
            model = d.getModelName().view();
        return new (std::nothrow) SDMDeviceInfo(d.getVendorId(), d.getProductId(), model.c_str(), kDmSelect,
                                                kFaxDeviceManagerLibrary, kDmAcquireFlags);
    }
    if (devices.empty())
        return new (std::nothrow) SUSBDeviceInfo();
    return new (std::nothrow) SUSBDeviceInfo(devices.front());
}

} // namespace

// The port from the device ID the device answers with.
DWORD GetFaxDevicePort(const wchar_t* address, const wchar_t* community)
{
    if (!address)
        return kFaxPort;
    std::wstring query = address;
    bool ipv6 = false;
    const std::string narrow = plat::toUtf8(query);
    IPv6AddressRecord record;
    if (IsValidIPv6Address(narrow) && SUCCEEDED(ParseIPv6Address(narrow, record))) {
        ToLinkLocalAddress(record);
        query = plat::fromUtf8(FormatIPv6Address(record));
        ipv6 = true;
    }
    SNetDiscovery discovery(kFaxModes, SNetDiscovery::ProtocolAll);
    if (community)
        discovery.setCommunity(SWString(community));
    discovery.setProtocol(ipv6 ? SNetDiscovery::ProtocolIPv6 : SNetDiscovery::ProtocolIPv4);
    SNetDeviceInfo info;
    if (discovery.findDeviceByIP(query.c_str(), info, 0x01) &&
        VeltorFramework::Common::isFax3(info.getDeviceId()))
        return kFax3Port;
    return kFaxPort;
}

// The address as IPv4, else IPv6, else none: then the local device.
HRESULT LookUpFaxDevice(const char* address, wchar_t* modelName, DWORD modelNameUnits,
                        std::uint8_t* deviceAddress, DWORD deviceAddressBytes, bool& isLocal, bool& isIPv6)
{
    if (!deviceAddress || deviceAddressBytes < 16 || !modelName || modelNameUnits == 0)
        return E_INVALIDARG;
    modelName[0] = L'\0';
    isLocal = true;
    isIPv6 = false;
    HRESULT hr;
    if (!address || !*address) {
        hr = LookUpLocalDevice(modelName, modelNameUnits, deviceAddress, deviceAddressBytes);
    } else {
        // A name that is neither kind of address is no local device: the send goes to that name.
        isLocal = false;
        std::string text;
        IPv4AddressBytes v4;
        IPv6AddressRecord v6;
        if (SUCCEEDED(hr = ResolveHostIPv4(address, v4))) {
            std::memcpy(deviceAddress, v4.data(), 4);
            text = FormatIPv4Address(v4);
        } else if (SUCCEEDED(hr = ParseIPv6Address(address, v6))) {
            std::memcpy(deviceAddress, v6.address, 16);
            isIPv6 = true;
            text = FormatIPv6Address(v6);
        }
        if (SUCCEEDED(hr))
            hr = LookUpNetworkDevice(text, modelName, modelNameUnits);
    }
    if (FAILED(hr))
        std::memset(deviceAddress, 0, deviceAddressBytes);
    return hr;
}

// The engine's copy of the library, found where the framework looks for it.
bool FaxDeviceManagerInstalled()
{
    const std::filesystem::path file =
        VeltorFramework::Common::DM::locateDMLibrary(SWString(kFaxDeviceManagerLibrary));
    if (file.empty())
        return false;
    plat::SharedLibrary library;
    return library.load(file);
}

// A TCP description on the device's fax port, else the local device's.
ISDeviceInfo* CFaxCore::OpenDeviceSettings(const char* address, const wchar_t* community)
{
    if (!address || !*address)
        return OpenLocalDeviceSettings();
    const std::wstring device = plat::fromCodePage(address);
    const DWORD port = GetFaxDevicePort(device.c_str(), community);
    ISDeviceInfo* info = new (std::nothrow) STCPDeviceInfo(device.c_str(), static_cast<std::uint16_t>(port));
    if (ReadRegDword(HKEY_LOCAL_MACHINE, kFaxCoreKey, L"TraceCommunity", 0) != 0) {
        // The community is an access secret: the trace says only whether one was given.
        TraceScope scope(nullptr, nullptr, true);
        TraceLineW(scope, L"DeviceName=%hs Community=%ls\n", address, community ? L"(hidden)" : L"(NULL)");
    }
    return info;
}
