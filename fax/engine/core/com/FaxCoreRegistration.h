// The library's registration: the key tables of the FaxPackage and DeviceEngine classes (with the
// vendor's replacement values filled in) and the type library's keys.
#pragma once

#include "plat/com_registration.h"

#include <string>

// The values the tables are filled with.
inline constexpr const wchar_t* kFaxCoreVendorName = L"CALDER";
inline constexpr const wchar_t* kFaxCoreProductName = L"CALDER PC Fax";
inline constexpr const wchar_t* kFaxCoreProdAbb = L"CdrFax";

// The keys of FaxPackage: both ProgIDs (no CurVer), the class key and its two AppID keys.
plat::com::KeyTable FaxPackageKeys(const std::wstring& module);
// The keys of DeviceEngine: both ProgIDs (CurVer on the version-independent one) and the class key.
plat::com::KeyTable DeviceEngineKeys(const std::wstring& module);

// Writes both classes and the type library, all or nothing; a class table that fails is traced
// with its class's name and its result is the answer.
HRESULT RegisterFaxCore(const std::wstring& module, bool perUser);
// Removes them; the CLSID and AppID roots stay.
HRESULT UnregisterFaxCore(const std::wstring& module, bool perUser);
