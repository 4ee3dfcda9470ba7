#include "statusmon/DeviceManagerBinding.h"

#include <cstring>

#include "UserLog.h"
#include "plat/folders.h"
#include "plat/library.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/types.h"

namespace {

using DeviceOpenFn = BOOL (*)(DWORD, DWORD, WORD, WORD, const char*);
using DeviceWriteFn = BOOL (*)(const void*, DWORD, DWORD*);
using DeviceReadFn = BOOL (*)(void*, DWORD, DWORD*);
using DeviceCloseFn = BOOL (*)(DWORD);
using SetDeviceTimeoutFn = BOOL (*)(DWORD);
using GetDeviceIoControlFn = BOOL (*)(DWORD, const void*, DWORD, void*, DWORD, DWORD*);
using DeviceCheckFn = BOOL (*)(const char*, DWORD, DWORD, DWORD);
using PortReleaseFn = BOOL (*)(DWORD);

constexpr DWORD kQueryDeviceId = 0x16000C;
constexpr DWORD kVendorGet = 0x22003C;
constexpr DWORD kCloseMode = 4;
constexpr unsigned kPortNumber = 0x80;

// The library and the table of the last binding (not cleared when the library goes).
plat::SharedLibrary g_library;
struct {
    DeviceOpenFn DeviceOpen = nullptr;
    DeviceWriteFn DeviceWrite = nullptr;
    DeviceReadFn DeviceRead = nullptr;
    DeviceCloseFn DeviceClose = nullptr;
    SetDeviceTimeoutFn SetDeviceTimeout = nullptr;
    GetDeviceIoControlFn GetDeviceIoControl = nullptr;
} g_entries;

} // namespace

// The library in the program's folder or the "lib" folder beside it; empty when in neither.
std::filesystem::path LocateDeviceManagerLibrary()
{
    return plat::locateLibrary(plat::fromUtf8(kDeviceManagerLibrary));
}

// Loads the library from the suite's own folders only.
int LoadDeviceManagerLibrary()
{
    const std::filesystem::path file = LocateDeviceManagerLibrary();
    if (file.empty() || !g_library.load(file)) {
        SMLOG(L"Initialize failed-orveldevm.dll");
        return 0;
    }
    return 1;
}

// Lets the library go.
int FreeDeviceManagerLibrary()
{
    g_library.unload();
    return 1;
}

// Binds the six entries of the loaded library.
void BindDeviceFunctions()
{
    if (!g_library.loaded())
        return;
    g_entries.DeviceOpen = g_library.function<DeviceOpenFn>("DeviceOpen");
    g_entries.DeviceWrite = g_library.function<DeviceWriteFn>("DeviceWrite");
    g_entries.DeviceRead = g_library.function<DeviceReadFn>("DeviceRead");
    g_entries.DeviceClose = g_library.function<DeviceCloseFn>("DeviceClose");
    g_entries.SetDeviceTimeout = g_library.function<SetDeviceTimeoutFn>("SetDeviceTimeout");
    g_entries.GetDeviceIoControl = g_library.function<GetDeviceIoControlFn>("GetDeviceIoControl");
}

// Asks the library whether a printer of the model is there.
int CallDeviceCheck(const std::string& model)
{
    auto check = g_library.function<DeviceCheckFn>("DeviceCheck");
    return check ? check(model.c_str(), 0, 0, 1) : 0;
}

// Gives the port back through the library.
int CallPortRelease(unsigned port)
{
    auto release = g_library.function<PortReleaseFn>("PortRelease");
    const int ok = release && release(port) ? 1 : 0;
    SMLOG(L"PortRelease : %d", ok);
    return ok;
}

// Opens the model's printer and reads its firmware version unless the maker's identification lacks "FWV".
int ReadFirmwareVersionFromDeviceId(char* buffer, unsigned size, unsigned& length, const std::string& model)
{
    length = 0;
    BindDeviceFunctions();
    if (!g_entries.DeviceOpen || !g_entries.DeviceClose || !g_entries.GetDeviceIoControl)
        return 0;
    g_entries.DeviceOpen(0, 0, 0, 0, model.c_str());
    char id[256] = {};
    DWORD idLength = 0;
    if (g_entries.GetDeviceIoControl(kQueryDeviceId, id, sizeof id, id, sizeof id, &idLength)) {
        const std::string text(id, strnlen(id, sizeof id));
        if (text.find("Veltor") != std::string::npos && text.find("FWV") == std::string::npos) {
            g_entries.DeviceClose(kCloseMode);
            SMLOG(L"\n couldn't find F/W Version, No FWV key in Device ID,\t- \n Device ID : \t %s",
                  text.c_str());
            return 0;
        }
    }
    const unsigned char request[3] = {0x56, 0x00, 0x00};
    DWORD returned = 0;
    const DWORD limit = std::min<DWORD>(64, size);
    if (!g_entries.GetDeviceIoControl(kVendorGet, request, 3, buffer, limit, &returned))
        returned = 0;
    g_entries.DeviceClose(kCloseMode);
    length = std::min<DWORD>(returned, limit);
    return length > 0 ? 1 : 0;
}

// Loads the library, reads the version when the printer is there, releases the port and frees the library.
void GetFirmwareVersionThroughUSB(std::wstring& version, const std::wstring& model)
{
    if (!LoadDeviceManagerLibrary()) {
        SMLOG(L"Failed to load orveldevm.dll");
        return;
    }
    const std::string name = plat::toCodePage(model);
    if (CallDeviceCheck(name)) {
        char buffer[1024] = {};
        unsigned length = 0;
        if (ReadFirmwareVersionFromDeviceId(buffer, sizeof buffer, length, name))
            version = plat::fromCodePage(std::string(buffer, strnlen(buffer, length)));
    } else {
        CallPortRelease(kPortNumber);
    }
    CallPortRelease(kPortNumber);
    FreeDeviceManagerLibrary();
}
