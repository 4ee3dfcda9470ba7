// The driver library's own parts: the document events, the driver events and its texts.
#pragma once

#include "faxdriverui/FaxDriverUI.h"

#include <plat/types.h>

#include <filesystem>
#include <string>

namespace faxdrv {

// Texts of the library's string table.
inline constexpr int IDS_INVALID_DEVMODE = 24600;
inline constexpr int IDS_AUTO_SELECT = 24601;
// A text of the library: its language file's, else the built-in English one.
std::wstring DriverText(int id);

// The folder the library lies in, with its siblings.
std::filesystem::path DriverDir();

int DocumentEvent(void* hPrinter, void* hdc, int iEsc, ULONG cbIn, void* pvIn, ULONG cbOut, void* pvOut);
// Starts the fax monitor beside the library for a job of the printer: its process id or -1.
int LaunchFaxWatchFor(void* hPrinter, std::uint32_t jobId);

// Registers or unregisters one library of the suite beside this one by its own entry point.
HRESULT RegisterSibling(const std::wstring& fileName, bool doRegister);
// Installs and starts, or stops and removes, the fax server's service.
HRESULT ControlFaxService(bool install);
void OnDriverInstall();
void OnDriverRemove();

} // namespace faxdrv

namespace faxdrv {

// The entry points; the library exports them under the same names. Failures set the spooler
// calls' last error (faxspool::SetLastError).
BOOL DrvConvertDevMode(const wchar_t* pPrinterName, const DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                       DWORD fMode);
BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* pDQPInfo);
DWORD DrvDeviceCapabilities(void* hPrinter, const wchar_t* pDeviceName, WORD iDevCap, void* pvOutput,
                            const DEVMODEW* pDevMode);
BOOL DrvDriverEvent(DWORD dwDriverEvent, DWORD dwLevel, void* pDriverInfo, std::intptr_t lParam);
BOOL DrvPrinterEvent(const wchar_t* pPrinterName, int DriverEvent, DWORD Flags, std::intptr_t lParam);
struct PROPSHEETUI_INFO;
// The document sheet (and its device-mode requests without a sheet) and the printer sheet.
LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* pPSUIInfo, std::intptr_t lParam);
LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* pPSUIInfo, std::intptr_t lParam);
// The smallest and largest paper over the table, in tenths of a millimetre.
void GetPaperExtents(POINT& minimum, POINT& maximum);

} // namespace faxdrv
