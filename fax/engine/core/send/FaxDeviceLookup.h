// The fax port of a network device and the identification of a send's target device for its job
// records. CFaxCore::OpenDeviceSettings (CFaxCore.h) makes the device description from the same
// address text.
#pragma once

#include "plat/types.h"

#include <cstdint>

// The engine's own copy of the device-manager library, which describes its local device.
inline constexpr const wchar_t* kFaxDeviceManagerLibrary = L"CdrFaxORVELDEVM64.dll";

// 9402 for a device whose device ID's "MODE" names FAX3, 9100 otherwise (also for a device that
// does not answer, or an address that does not parse). An IPv6 address is asked over its
// link-local form.
DWORD GetFaxDevicePort(const wchar_t* address, const wchar_t* community);

// The target's model name (at most units - 1 characters), its 40-byte address (IPv4 or IPv6 bytes,
// or "VID_xxxx&PID_xxxx" for the local device) and its kind. An empty address is the local USB fax
// device (E_FAIL without one); a network device is asked for its model. E_INVALIDARG for fewer than
// 16 address bytes; a name that resolves neither as IPv4 nor as IPv6 gives the lookup's failure.
// On any failure the address bytes are zero.
HRESULT LookUpFaxDevice(const char* address, wchar_t* modelName, DWORD modelNameUnits,
                        std::uint8_t* deviceAddress, DWORD deviceAddressBytes, bool& isLocal, bool& isIPv6);

// Whether the engine's copy of the device-manager library is installed beside the framework (it
// is loaded and unloaded again to tell).
bool FaxDeviceManagerInstalled();
