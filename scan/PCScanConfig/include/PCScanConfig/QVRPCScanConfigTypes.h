// Identities and shared types of the scan and fax configuration server.
#pragma once

#include <cstdint>

#include "plat/com.h"

// How the device named by a call is connected.
enum INTERFACE_TYPE : int32_t { INTERFACE_NW = 0, INTERFACE_USB = 1 };

// The fax storage settings GetFaxSetting fills (4608 bytes, packed, little-endian, UTF-16 texts).
#pragma pack(push, 1)
struct tagQVR_FAX_PROFILE {
    uint8_t bFaxEnable;
    uint8_t bImageType;
    char16_t szSaveLocation[2046];
    char16_t szFileNamePrefix[256];
    uint8_t bPrefixType;
    uint8_t bNotify;
};
#pragma pack(pop)
static_assert(sizeof(tagQVR_FAX_PROFILE) == 4608);
using QVR_FAX_PROFILE = tagQVR_FAX_PROFILE;

inline constexpr GUID LIBID_QVRPCScanConfigLib_CALDER =
    plat::com::guid("{3A18ABE9-6DAE-49DE-9F4F-9BDD1F67FF9D}");
inline constexpr CLSID CLSID_WexConfig_CALDER = plat::com::guid("{7F926C4C-E728-47F3-B8A8-8D5B900C61B4}");
inline constexpr CLSID CLSID_QVRFaxConfig_CALDER = plat::com::guid("{35FBC7EB-76E5-46AA-B6AB-4DB57571ED36}");
inline constexpr CLSID CLSID_WexConfig = CLSID_WexConfig_CALDER;
inline constexpr CLSID CLSID_QVRFaxConfig = CLSID_QVRFaxConfig_CALDER;

// The status OID of a device task, and the OID prefixes of the scan and fax request tables.
inline constexpr const wchar_t* kDeviceStatusOid = L"1.3.6.1.4.1.236.11.5.1.1.9.15.0";
inline constexpr const wchar_t* kScanToPcOidPrefix = L"1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.";
inline constexpr const wchar_t* kFaxToPcOidPrefix = L"1.3.6.1.4.1.236.11.5.11.81.12.16.1.2.";
