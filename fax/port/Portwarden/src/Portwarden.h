// The fax port monitor's entries: the print monitor's table (the spooler side, in faxportd), the
// monitor UI's table and the port dialog exports (in any program that administers fax ports).
// Portwarden.so exports them under these names.
#pragma once

#include <faxspool/SpoolerApi.h>

#include <plat/types.h>

#include <string>

namespace portwarden {

faxspool::MONITOR2* InitializePrintMonitor2(faxspool::MONITORINIT* init, faxspool::HANDLE* monitor);
faxspool::MONITORUI* InitializePrintMonitorUI();

HRESULT ShowConfigurePortDlg(const wchar_t* portName, wchar_t* address, BOOL* ok);
HRESULT ShowConfigurePortDlgEx(void* owner, const wchar_t* portName, wchar_t* address, BOOL* ok);
HRESULT ShowConfigurePortDlgEx2(void* owner, const wchar_t* portName, wchar_t* address, BOOL* ok,
                                std::wstring* description, std::wstring* location, std::wstring* deviceId);
HRESULT ShowConfigurePortDlgEx3(void* owner, const wchar_t* portName, wchar_t* address, wchar_t* community,
                                BOOL* ok, std::wstring* description, std::wstring* location,
                                std::wstring* deviceId);
HRESULT SetIpAddress(const wchar_t* portName, const wchar_t* deviceName);

// The monitor's entries of the table, for tests that call them as the spooler does.
BOOL EnumPorts(faxspool::HANDLE monitor, wchar_t* name, DWORD level, faxspool::LPBYTE ports, DWORD size,
               DWORD* needed, DWORD* returned);
BOOL OpenPort(faxspool::HANDLE monitor, wchar_t* name, faxspool::HANDLE* port);
BOOL StartDocPort(faxspool::HANDLE port, wchar_t* printerName, DWORD jobId, DWORD level,
                  faxspool::LPBYTE docInfo);
BOOL WritePort(faxspool::HANDLE port, faxspool::LPBYTE data, DWORD size, DWORD* written);
BOOL EndDocPort(faxspool::HANDLE port);
BOOL XcvOpenPort(faxspool::HANDLE monitor, const wchar_t* object, DWORD grantedAccess, faxspool::HANDLE* xcv);
DWORD XcvDataPort(faxspool::HANDLE xcv, const wchar_t* command, faxspool::LPBYTE input, DWORD inputSize,
                  faxspool::LPBYTE output, DWORD outputSize, DWORD* needed);
BOOL XcvClosePort(faxspool::HANDLE xcv);

// The monitor UI's file, as "MonitorUI" names it.
inline constexpr char16_t kMonitorUiFile[] = u"Portwarden.so";

} // namespace portwarden
