// The fax printer driver library FaxDriverUI.so: the entry points our printing programs call, as
// the spooler and GDI would. A printer handle is a faxutil::HPRINTER (OpenPrinterHandle); a device
// context handle is any address that names one context while it lives. Texts are wide (UTF-32 in
// memory); a device mode is dmSize + dmDriverExtra bytes.
#pragma once

#include "faxdriverui/FaxDevMode.h"

#include <plat/types.h>

#include <cstdint>

namespace faxdrv {

// Document events.
inline constexpr int DOCUMENTEVENT_CREATEDCPRE = 1;
inline constexpr int DOCUMENTEVENT_CREATEDCPOST = 2;
inline constexpr int DOCUMENTEVENT_RESETDCPRE = 3;
inline constexpr int DOCUMENTEVENT_RESETDCPOST = 4;
inline constexpr int DOCUMENTEVENT_STARTDOCPRE = 5;
inline constexpr int DOCUMENTEVENT_STARTPAGE = 6;
inline constexpr int DOCUMENTEVENT_ENDPAGE = 7;
inline constexpr int DOCUMENTEVENT_ENDDOCPRE = 8;
inline constexpr int DOCUMENTEVENT_ABORTDOC = 9;
inline constexpr int DOCUMENTEVENT_DELETEDC = 10;
inline constexpr int DOCUMENTEVENT_ESCAPE = 11;
inline constexpr int DOCUMENTEVENT_ENDDOCPOST = 12;
inline constexpr int DOCUMENTEVENT_STARTDOCPOST = 13;
inline constexpr int DOCUMENTEVENT_SUCCESS = 1;
inline constexpr int DOCUMENTEVENT_UNSUPPORTED = 0;
inline constexpr int DOCUMENTEVENT_FAILURE = -1;

// What CREATEDCPRE is given.
struct DOCEVENT_CREATEDCPRE {
    const wchar_t* pszDriver;
    const wchar_t* pszDevice;
    const DEVMODEW* pdm;
    BOOL bIC;
};
// A document's start at STARTDOCPRE; cbSize counts at least 20 bytes.
struct DOCINFOW {
    int cbSize;
    const wchar_t* lpszDocName;
    const wchar_t* lpszOutput;
    const wchar_t* lpszDatatype;
    DWORD fwType;
};

// The job check.
struct DEVQUERYPRINT_INFO {
    WORD cbSize;
    WORD Level;
    void* hPrinter;
    DEVMODEW* pDevMode;
    wchar_t* pszErrorStr;
    DWORD cchErrorStr;
    DWORD cchNeeded;
};

// Device capabilities.
inline constexpr WORD DC_FIELDS = 1, DC_PAPERS = 2, DC_PAPERSIZE = 3, DC_MINEXTENT = 4, DC_MAXEXTENT = 5,
                      DC_BINS = 6, DC_DUPLEX = 7, DC_SIZE = 8, DC_EXTRA = 9, DC_VERSION = 10, DC_DRIVER = 11,
                      DC_BINNAMES = 12, DC_ENUMRESOLUTIONS = 13, DC_FILEDEPENDENCIES = 14, DC_TRUETYPE = 15,
                      DC_PAPERNAMES = 16, DC_ORIENTATION = 17, DC_COPIES = 18, DC_COLLATE = 22,
                      DC_COLORDEVICE = 32;
inline constexpr DWORD GDI_ERROR = 0xFFFFFFFF;
struct POINT {
    std::int32_t x, y;
};

// DrvConvertDevMode's modes.
inline constexpr DWORD CDM_CONVERT = 1;
inline constexpr DWORD CDM_CONVERT351 = 2;
inline constexpr DWORD CDM_DRIVER_DEFAULT = 4;

// Driver and printer events.
inline constexpr DWORD DRIVER_EVENT_INITIALIZE = 1;
inline constexpr DWORD DRIVER_EVENT_DELETE = 2;
inline constexpr int PRINTER_EVENT_INITIALIZE = 3;

inline constexpr char kDriverLibrary[] = "FaxDriverUI.so";
inline constexpr wchar_t kDefaultFaxDriver[] = L"CALDER PC Fax";

using PFN_DrvDocumentEvent = int (*)(void* hPrinter, void* hdc, int iEsc, ULONG cbIn, void* pvIn, ULONG cbOut,
                                     void* pvOut);
using PFN_DrvConvertDevMode = BOOL (*)(const wchar_t* pPrinterName, const DEVMODEW* pdmIn, DEVMODEW* pdmOut,
                                       LONG* pcbNeeded, DWORD fMode);
using PFN_DevQueryPrintEx = BOOL (*)(DEVQUERYPRINT_INFO* pDQPInfo);
using PFN_DrvDeviceCapabilities = DWORD (*)(void* hPrinter, const wchar_t* pDeviceName, WORD iDevCap,
                                            void* pvOutput, const DEVMODEW* pDevMode);
using PFN_DrvDriverEvent = BOOL (*)(DWORD dwDriverEvent, DWORD dwLevel, void* pDriverInfo, std::intptr_t lParam);
using PFN_DrvPrinterEvent = BOOL (*)(const wchar_t* pPrinterName, int DriverEvent, DWORD Flags,
                                     std::intptr_t lParam);

} // namespace faxdrv
