// Operating-system questions: version tests, the 32/64-bit tests, registry access and the program folder.
#pragma once

#include "plat/registry.h"
#include "plat/types.h"

#include <map>
#include <string>

using HANDLE = void*;

enum enOperatingSystemTypes : std::int32_t {
    enOS_Win2000 = 0,
    enOS_WinXP = 1,
    enOS_WinXP_SP1 = 2,
    enOS_WinXP_SP2 = 3,
    enOS_WinXP_SP3 = 4,
    enOS_WinXP64 = 5,
    enOS_Win2003Server = 6,
    enOS_Win2003ServerR2 = 7,
    enOS_WinVista = 8,
    enOS_Win2008Server = 9,
    enOS_Win2008ServerR2 = 10,
    enOS_Win7 = 11,
};

enum enOperatingSystemVersionComprator : std::int32_t {
    enOSCompare_Equal = 1,
    enOSCompare_Greater = 2,
    enOSCompare_GreaterEqual = 3,
    enOSCompare_Less = 4,
    enOSCompare_LessEqual = 5,
};

enum enIsWow64Result : std::int32_t {
    enIsWow64_Failed = 0,
    enIsWow64_InvalidHandle = 1,
    enIsWow64_Wow64 = 2,
    enIsWow64_NotWow64 = 3,
};

// The fields of a version record the comparison reads.
struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize = 284;
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    WORD wServicePackMajor = 0;
    WORD wServicePackMinor = 0;
    WORD wSuiteMask = 0;
    BYTE wProductType = 0;
};

// Version-mask bits and product types.
constexpr DWORD VER_MINORVERSION = 0x0000001;
constexpr DWORD VER_MAJORVERSION = 0x0000002;
constexpr DWORD VER_SERVICEPACKMINOR = 0x0000010;
constexpr DWORD VER_SERVICEPACKMAJOR = 0x0000020;
constexpr DWORD VER_PRODUCT_TYPE = 0x0000080;
constexpr BYTE VER_NT_WORKSTATION = 1;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr BYTE VER_NT_SERVER = 3;

struct stVerifyVersionInfoData {
    OSVERSIONINFOEXW osVersionInfo;
    DWORD dwTypeMask = 0;
    ULONGLONG dwlConditionMask = 0;
};

class CSystemHelper {
public:
    CSystemHelper();
    CSystemHelper(const CSystemHelper& other);
    CSystemHelper& operator=(const CSystemHelper& other);
    void CopyInstance(const CSystemHelper& other, bool unused);
    ~CSystemHelper();

    int IsCurrentOS(enOperatingSystemTypes type, enOperatingSystemVersionComprator comparator);
    bool IsCurrentOSWindows2000();
    enIsWow64Result IsWow64(HANDLE process);
    enIsWow64Result IsWow64();
    int Is32BitOS();
    int Is64BitOS();
    int GetRegistryValue(HKEY root, std::wstring subKey, std::wstring valueName, DWORD type, BYTE* data,
                         DWORD size, bool defaultView);
    int SetRegistryValue(HKEY root, std::wstring subKey, std::wstring valueName, DWORD type, BYTE* data,
                         DWORD size, bool defaultView);
    int GetSetRegistryValue(HKEY root, std::wstring subKey, std::wstring valueName, DWORD type, BYTE* data,
                            DWORD size, bool defaultView, bool write);
    std::wstring GetCurrentModuleFilePath();

    // The version this system answers the version tests with: an NT-family workstation newer than every row.
    static OSVERSIONINFOEXW RunningVersion();

private:
    void BuildOSInformation();

    std::map<enOperatingSystemTypes, stVerifyVersionInfoData> m_mapVersions;
    DWORD m_dwTypeMask;
};
