// What every part of the engine uses: trace lines inside a trace scope, the registry switches under
// the engine's key of the machine hive, and the data folder.
#pragma once

#include "common/TraceScope.h"

#include "plat/registry.h"
#include "plat/types.h"

#include <filesystem>
#include <string_view>

// The engine's key of switches under HKEY_LOCAL_MACHINE.
inline constexpr std::wstring_view kFaxCoreKey = L"SOFTWARE\\CALDER\\PC Fax\\FaxCore";

// Formats an 8-bit text (printf rules, at most 32767 bytes), read in the ANSI code page, and writes
// it line by line when the scope is enabled.
void TraceLineA(const TraceScope& scope, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same with a wide format (at most 32767 units).
void TraceLineW(const TraceScope& scope, const wchar_t* format, ...);

// A REG_DWORD value, or the low 32 bits of a REG_QWORD one; any failure or other type gives the
// default.
DWORD ReadRegDword(HKEY root, std::wstring_view subKey, std::wstring_view valueName, DWORD defaultValue);

// The root under which the engine keeps its data: the account's data folder. E_FAIL when there is
// none.
HRESULT GetDataRootFolder(std::filesystem::path& root);
// The data folder: the root followed by "CALDER/PC Fax/FaxData".
HRESULT GetDataFolder(std::filesystem::path& folder);
// Creates each missing level of the data folder below the root, mode 0700.
HRESULT CreateDataFolder(const std::filesystem::path& folder);
