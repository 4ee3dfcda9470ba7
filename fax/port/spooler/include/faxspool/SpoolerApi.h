// The spooler as the fax port monitor and its administering programs see it: the print monitor's
// and the monitor UI's function tables, the port, job, printer and document records, and the
// spooler calls (printers, jobs, ports and the port administration channel), answered by faxportd
// over its socket. Texts are wide (UTF-32 in memory); handles are the calls' own objects.
#pragma once

#include <plat/types.h>

#include <cstddef>
#include <cstdint>

namespace faxspool {

using HANDLE = void*;
using LPBYTE = std::uint8_t*;

// Access rights of OpenPrinter.
inline constexpr DWORD SERVER_ACCESS_ADMINISTER = 0x00000001;
inline constexpr DWORD PRINTER_ACCESS_ADMINISTER = 0x00000004;
inline constexpr DWORD PRINTER_ACCESS_USE = 0x00000008;

// SetJob commands and job status bits.
inline constexpr DWORD JOB_CONTROL_SENT_TO_PRINTER = 6;
// The job ends cancelled (its user chose so).
inline constexpr DWORD JOB_CONTROL_CANCEL = 3;
// The port keeps the job after its data went: its end is told later.
inline constexpr DWORD JOB_CONTROL_RETAIN = 8;
inline constexpr DWORD JOB_STATUS_PAUSED = 0x1;
inline constexpr DWORD JOB_STATUS_ERROR = 0x2;
inline constexpr DWORD JOB_STATUS_PRINTING = 0x10;
inline constexpr DWORD JOB_STATUS_USER_INTERVENTION = 0x400;

inline constexpr DWORD PORT_TYPE_NET_ATTACHED = 8;

struct SYSTEMTIME {
    WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

struct PORT_INFO_1W {
    wchar_t* pName;
};
struct PORT_INFO_1A {
    char* pName;
};
struct PORT_INFO_2W {
    wchar_t* pPortName;
    wchar_t* pMonitorName;
    wchar_t* pDescription;
    DWORD fPortType;
    DWORD Reserved;
};
static_assert(sizeof(PORT_INFO_1W) == 8 && sizeof(PORT_INFO_2W) == 32);

struct DOC_INFO_1W {
    wchar_t* pDocName;
    wchar_t* pOutputFile;
    wchar_t* pDatatype;
};

struct JOB_INFO_1W {
    DWORD JobId;
    wchar_t* pPrinterName;
    wchar_t* pMachineName;
    wchar_t* pUserName;
    wchar_t* pDocument;
    wchar_t* pDatatype;
    wchar_t* pStatus;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD TotalPages;
    DWORD PagesPrinted;
    SYSTEMTIME Submitted;
};

struct JOB_INFO_2W {
    DWORD JobId;
    wchar_t* pPrinterName;
    wchar_t* pMachineName;
    wchar_t* pUserName;
    wchar_t* pDocument;
    wchar_t* pNotifyName;
    wchar_t* pDatatype;
    wchar_t* pPrintProcessor;
    wchar_t* pParameters;
    wchar_t* pDriverName;
    void* pDevMode; // the job's device mode: dmSize + dmDriverExtra bytes
    wchar_t* pStatus;
    void* pSecurityDescriptor;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD TotalPages;
    DWORD Size;
    SYSTEMTIME Submitted;
    DWORD Time;
    DWORD PagesPrinted;
};

struct PRINTER_INFO_2W {
    wchar_t* pServerName;
    wchar_t* pPrinterName;
    wchar_t* pShareName;
    wchar_t* pPortName;
    wchar_t* pDriverName;
    wchar_t* pComment;
    wchar_t* pLocation;
    void* pDevMode;
    wchar_t* pSepFile;
    wchar_t* pPrintProcessor;
    wchar_t* pDatatype;
    wchar_t* pParameters;
    void* pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};

struct PRINTER_DEFAULTSA {
    char* pDatatype;
    void* pDevMode;
    DWORD DesiredAccess;
};
struct PRINTER_DEFAULTSW {
    wchar_t* pDatatype;
    void* pDevMode;
    DWORD DesiredAccess;
};

// What the spooler hands the monitor at its start (not read by the fax monitor).
struct MONITORINIT {
    DWORD cbSize;
    HANDLE hSpooler;
    void* hckRegistryRoot;
    void* pMonitorReg;
    BOOL bLocal;
    const wchar_t* pszServerName;
};

// The print monitor's function table; cbSize covers the members up to pfnShutdown.
struct MONITOR2 {
    DWORD cbSize;
    BOOL (*pfnEnumPorts)
    (HANDLE hMonitor, wchar_t* pName, DWORD level, LPBYTE pPorts, DWORD cbBuf, DWORD* pcbNeeded,
     DWORD* pcReturned);
    BOOL (*pfnOpenPort)(HANDLE hMonitor, wchar_t* pName, HANDLE* pHandle);
    BOOL (*pfnOpenPortEx)
    (HANDLE hMonitor, HANDLE hMonitorPort, wchar_t* pPortName, wchar_t* pPrinterName, HANDLE* pHandle,
     void* pMonitor2);
    BOOL (*pfnStartDocPort)(HANDLE hPort, wchar_t* pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo);
    BOOL (*pfnWritePort)(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, DWORD* pcbWritten);
    BOOL (*pfnReadPort)(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, DWORD* pcbRead);
    BOOL (*pfnEndDocPort)(HANDLE hPort);
    BOOL (*pfnClosePort)(HANDLE hPort);
    BOOL (*pfnAddPort)(HANDLE hMonitor, wchar_t* pName, void* hWnd, wchar_t* pMonitorName);
    BOOL (*pfnAddPortEx)
    (HANDLE hMonitor, wchar_t* pName, DWORD Level, LPBYTE lpBuffer, wchar_t* lpMonitorName);
    BOOL (*pfnConfigurePort)(HANDLE hMonitor, wchar_t* pName, void* hWnd, wchar_t* pPortName);
    BOOL (*pfnDeletePort)(HANDLE hMonitor, wchar_t* pName, void* hWnd, wchar_t* pPortName);
    BOOL (*pfnGetPrinterDataFromPort)
    (HANDLE hPort, DWORD ControlID, wchar_t* pValueName, wchar_t* lpInBuffer, DWORD cbInBuffer,
     wchar_t* lpOutBuffer, DWORD cbOutBuffer, DWORD* lpcbReturned);
    BOOL (*pfnSetPortTimeOuts)(HANDLE hPort, void* lpCTO, DWORD reserved);
    BOOL (*pfnXcvOpenPort)(HANDLE hMonitor, const wchar_t* pszObject, DWORD GrantedAccess, HANDLE* phXcv);
    DWORD (*pfnXcvDataPort)
    (HANDLE hXcv, const wchar_t* pszDataName, LPBYTE pInputData, DWORD cbInputData, LPBYTE pOutputData,
     DWORD cbOutputData, DWORD* pcbOutputNeeded);
    BOOL (*pfnXcvClosePort)(HANDLE hXcv);
    void (*pfnShutdown)(HANDLE hMonitor);
};
static_assert(offsetof(MONITOR2, pfnShutdown) + sizeof(void*) == 152);

// The monitor UI's function table.
struct MONITORUI {
    DWORD dwMonitorUISize;
    BOOL (*pfnAddPortUI)
    (const wchar_t* pszServer, void* hWnd, const wchar_t* pszMonitorNameIn, wchar_t** ppszPortNameOut);
    BOOL (*pfnConfigurePortUI)(const wchar_t* pszServer, void* hWnd, const wchar_t* pszPortName);
    BOOL (*pfnDeletePortUI)(const wchar_t* pszServer, void* hWnd, const wchar_t* pszPortName);
};
static_assert(sizeof(MONITORUI) == 32);

using InitializePrintMonitor2Fn = MONITOR2* (*)(MONITORINIT* pMonitorInit, HANDLE* phMonitor);
using InitializePrintMonitorUIFn = MONITORUI* (*)();

// The thread's last error, as the spooler calls and the monitor entries set it.
DWORD GetLastError();
void SetLastError(DWORD error);

// --- spooler calls (faxportd answers them)
// A printer, or an administration object: ",XcvPort <port>" or ",XcvMonitor <monitor>" behind an
// optional server prefix. An administration object's access is what faxportd grants the caller.
BOOL OpenPrinterW(const wchar_t* pPrinterName, HANDLE* phPrinter, const PRINTER_DEFAULTSW* pDefault);
BOOL OpenPrinterA(const char* pPrinterName, HANDLE* phPrinter, const PRINTER_DEFAULTSA* pDefault);
BOOL ClosePrinter(HANDLE hPrinter);
// Levels 1 and 2 of a job of the printer.
BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, DWORD* pcbNeeded);
// Level 0 with a command, or level 1 with the job's new status.
BOOL SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command);
// Level 2: the printer's name.
BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, DWORD* pcbNeeded);
// The fax ports, level 1.
BOOL EnumPortsA(const char* pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, DWORD* pcbNeeded,
                DWORD* pcReturned);
// One administration command on an administration object's handle: the monitor's status in
// *pdwStatus.
BOOL XcvDataW(HANDLE hXcv, const wchar_t* pszDataName, const BYTE* pInputData, DWORD cbInputData,
              BYTE* pOutputData, DWORD cbOutputData, DWORD* pcbOutputNeeded, DWORD* pdwStatus);

} // namespace faxspool
