// Operating-system questions answered for this system.
#include "OEMFramework/CSystemHelper.h"

#include "plat/folders.h"
#include "plat/system.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <optional>

namespace {

// The type mask IsCurrentOS builds its condition from: major, minor, service-pack major and minor.
constexpr DWORD kTypeMask = VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR | VER_SERVICEPACKMINOR;

// Condition-mask shifts per bit, as the version check packs them (3 bits per field).
int conditionShift(DWORD bit)
{
    switch (bit) {
    case VER_MINORVERSION:
        return 0;
    case VER_MAJORVERSION:
        return 3;
    case VER_SERVICEPACKMINOR:
        return 12;
    case VER_SERVICEPACKMAJOR:
        return 15;
    case VER_PRODUCT_TYPE:
        return 21;
    default:
        return -1;
    }
}

// Adds the comparison for one field to a condition mask.
ULONGLONG setCondition(ULONGLONG mask, DWORD bit, BYTE op)
{
    int s = conditionShift(bit);
    return s < 0 ? mask : (mask | (static_cast<ULONGLONG>(op & 7) << s));
}

// The comparison set for one field in a condition mask.
BYTE conditionOf(ULONGLONG mask, DWORD bit)
{
    int s = conditionShift(bit);
    return s < 0 ? 0 : static_cast<BYTE>((mask >> s) & 7);
}

// Whether `a op b` holds (1 equal, 2 greater, 3 greater or equal, 4 less, 5 less or equal).
bool compare(long long a, long long b, BYTE op)
{
    switch (op) {
    case 1:
        return a == b;
    case 2:
        return a > b;
    case 3:
        return a >= b;
    case 4:
        return a < b;
    case 5:
        return a <= b;
    default:
        return false;
    }
}

// Compares the running version with a record as the version check does: the version and service-pack
// numbers together, most significant first, then the product type. False sets ERROR_OLD_WIN_VERSION.
bool verifyVersion(const OSVERSIONINFOEXW& want, DWORD typeMask, ULONGLONG cond, DWORD& error)
{
    const OSVERSIONINFOEXW have = CSystemHelper::RunningVersion();
    error = ERROR_SUCCESS;
    if (typeMask == 0 || cond == 0) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    struct Field {
        DWORD bit;
        long long have, want;
    } fields[] = {
        {VER_MAJORVERSION, have.dwMajorVersion, want.dwMajorVersion},
        {VER_MINORVERSION, have.dwMinorVersion, want.dwMinorVersion},
        {VER_SERVICEPACKMAJOR, have.wServicePackMajor, want.wServicePackMajor},
        {VER_SERVICEPACKMINOR, have.wServicePackMinor, want.wServicePackMinor},
    };
    bool ok = true;
    bool decided = false;
    for (const Field& f : fields) {
        if (!(typeMask & f.bit) || decided)
            continue;
        BYTE op = conditionOf(cond, f.bit);
        if (f.have != f.want) {
            ok = compare(f.have, f.want, op);
            decided = true;
        } else if (op == 2 || op == 4) {
            ok = false; // equal so far; strict comparisons need a later field to differ
        } else {
            ok = true;
        }
    }
    if (ok && (typeMask & VER_PRODUCT_TYPE))
        ok = compare(have.wProductType, want.wProductType, conditionOf(cond, VER_PRODUCT_TYPE));
    if (!ok)
        error = ERROR_OLD_WIN_VERSION;
    return ok;
}

} // namespace

// The version answered for this system: a workstation release newer than every row of the table
// (10.0), so "at least" tests hold, "at most"/"equal" tests for the listed releases do not.
OSVERSIONINFOEXW CSystemHelper::RunningVersion()
{
    OSVERSIONINFOEXW v;
    v.dwMajorVersion = 10;
    v.dwMinorVersion = 0;
    v.dwPlatformId = VER_PLATFORM_WIN32_NT;
    v.wProductType = VER_NT_WORKSTATION;
    return v;
}

// Builds the version table.
CSystemHelper::CSystemHelper() : m_dwTypeMask(kTypeMask)
{
    BuildOSInformation();
}

// Copies the type mask and every row.
CSystemHelper::CSystemHelper(const CSystemHelper& other) = default;

// Copies the type mask and every row.
CSystemHelper& CSystemHelper::operator=(const CSystemHelper& other) = default;

// Copies the type mask and every row.
void CSystemHelper::CopyInstance(const CSystemHelper& other, bool)
{
    m_dwTypeMask = other.m_dwTypeMask;
    m_mapVersions = other.m_mapVersions;
}

// Frees the table.
CSystemHelper::~CSystemHelper() = default;

// Fills the table of releases 0 to 11.
void CSystemHelper::BuildOSInformation()
{
    struct Row {
        enOperatingSystemTypes type;
        DWORD major, minor;
        WORD spMajor, spMinor;
        bool server;
    } rows[] = {
        {enOS_Win2000, 5, 0, 0, 0, false},        {enOS_WinXP, 5, 1, 0, 0, false},
        {enOS_WinXP_SP1, 5, 1, 1, 0, false},      {enOS_WinXP_SP2, 5, 1, 2, 0, false},
        {enOS_WinXP_SP3, 5, 1, 3, 0, false},      {enOS_WinXP64, 5, 2, 0, 0, false},
        {enOS_Win2003Server, 5, 2, 0, 0, true},   {enOS_Win2003ServerR2, 5, 2, 0, 0, true},
        {enOS_WinVista, 6, 0, 0, 0, false},       {enOS_Win2008Server, 6, 0, 0, 0, true},
        {enOS_Win2008ServerR2, 6, 1, 0, 0, true}, {enOS_Win7, 6, 1, 0, 0, false},
    };
    for (const Row& r : rows) {
        stVerifyVersionInfoData d;
        d.osVersionInfo.dwMajorVersion = r.major;
        d.osVersionInfo.dwMinorVersion = r.minor;
        d.osVersionInfo.wServicePackMajor = r.spMajor;
        d.osVersionInfo.wServicePackMinor = r.spMinor;
        d.dwTypeMask = kTypeMask;
        if (r.server) {
            d.osVersionInfo.wProductType = VER_NT_SERVER;
            d.dwTypeMask |= VER_PRODUCT_TYPE;
            d.dwlConditionMask = setCondition(0, VER_PRODUCT_TYPE, 1);
        }
        m_mapVersions[r.type] = d;
    }
}

// 1 when this system compares with the row of the type as asked.
int CSystemHelper::IsCurrentOS(enOperatingSystemTypes type, enOperatingSystemVersionComprator comparator)
{
    auto it = m_mapVersions.find(type);
    if (it == m_mapVersions.end())
        return 0;
    const stVerifyVersionInfoData& row = it->second;
    ULONGLONG cond = row.dwlConditionMask;
    BYTE op = static_cast<BYTE>(comparator);
    for (DWORD bit : {VER_MAJORVERSION, VER_MINORVERSION, VER_SERVICEPACKMAJOR, VER_SERVICEPACKMINOR})
        if (m_dwTypeMask & bit)
            cond = setCondition(cond, bit, op);
    DWORD error = 0;
    if (verifyVersion(row.osVersionInfo, row.dwTypeMask, cond, error))
        return 1;
    if (error == ERROR_OLD_WIN_VERSION)
        plat::trace(L"CSystemHelper::IsCurrentOS: running under old version of windows.");
    else
        plat::tracefW(L"CSystemHelper::IsCurrentOS: Unknown error %d while comparing os versions",
                      static_cast<int>(error));
    return 0;
}

// True for release 5.0 exactly (at least 5.0 and below 5.1).
bool CSystemHelper::IsCurrentOSWindows2000()
{
    return IsCurrentOS(enOS_Win2000, enOSCompare_GreaterEqual) == 1 &&
           IsCurrentOS(enOS_WinXP, enOSCompare_Less) == 1;
}

// The 32-bit-on-64-bit test of a process; any valid handle is answered for this process.
enIsWow64Result CSystemHelper::IsWow64(HANDLE process)
{
    if (process == nullptr || process == reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))
        return enIsWow64_InvalidHandle;
    return IsWow64();
}

// Whether this process is a 32-bit process on a 64-bit kernel.
enIsWow64Result CSystemHelper::IsWow64()
{
    const std::optional<bool> os64 = plat::kernelIs64Bit();
    if (!os64) {
        plat::trace(L"Failed to determine if the process is Wow64");
        return enIsWow64_Failed;
    }
    return (sizeof(void*) == 4 && *os64) ? enIsWow64_Wow64 : enIsWow64_NotWow64;
}

// True on a 32-bit system, from the kernel's architecture.
int CSystemHelper::Is32BitOS()
{
    const std::optional<bool> os64 = plat::kernelIs64Bit();
    return os64 ? !*os64 : sizeof(void*) == 4;
}

// True on a 64-bit system, from the kernel's architecture.
int CSystemHelper::Is64BitOS()
{
    const std::optional<bool> os64 = plat::kernelIs64Bit();
    return os64 ? *os64 : sizeof(void*) == 8;
}

// Reads a value into the buffer; 1 on success.
int CSystemHelper::GetRegistryValue(HKEY root, std::wstring subKey, std::wstring valueName, DWORD type,
                                    BYTE* data, DWORD size, bool defaultView)
{
    return GetSetRegistryValue(root, std::move(subKey), std::move(valueName), type, data, size, defaultView,
                               false);
}

// Writes a value of the given type; 1 on success.
int CSystemHelper::SetRegistryValue(HKEY root, std::wstring subKey, std::wstring valueName, DWORD type,
                                    BYTE* data, DWORD size, bool defaultView)
{
    return GetSetRegistryValue(root, std::move(subKey), std::move(valueName), type, data, size, defaultView,
                               true);
}

// Opens an existing key (read rights to read, read and write rights to write) and reads or writes one
// value; 1 on success, 0 on any failure.
int CSystemHelper::GetSetRegistryValue(HKEY root, std::wstring subKey, std::wstring valueName, DWORD type,
                                       BYTE* data, DWORD size, bool defaultView, bool write)
{
    if (!data && size != 0)
        return 0;
    REGSAM access = write ? (KEY_READ | KEY_WRITE) : KEY_READ;
    if (!defaultView && IsWow64() == enIsWow64_Wow64)
        access |= KEY_WOW64_64KEY;
    HKEY key = nullptr;
    if (plat::regOpenKey(root, subKey, access, &key) != static_cast<LONG>(ERROR_SUCCESS))
        return 0;
    LONG r;
    if (write) {
        r = plat::regSetValue(key, valueName, type, data, size);
    } else {
        DWORD t = 0;
        DWORD sz = size;
        r = plat::regQueryValue(key, valueName, &t, data, &sz);
    }
    plat::regCloseKey(key);
    return r == static_cast<LONG>(ERROR_SUCCESS) ? 1 : 0;
}

// The running program's folder, without a trailing separator.
std::wstring CSystemHelper::GetCurrentModuleFilePath()
{
    std::wstring p = plat::fromUtf8(plat::programDir().string());
    while (p.size() > 1 && p.back() == L'/')
        p.pop_back();
    return p;
}
