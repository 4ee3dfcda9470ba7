// The library's exported entry points.
#include "DriverInternal.h"

#include "faxdriverui/PropertySheets.h"

#define FAXDRV_EXPORT extern "C" __attribute__((visibility("default")))

FAXDRV_EXPORT DWORD DrvDeviceCapabilities(void* hPrinter, const wchar_t* pDeviceName, WORD iDevCap,
                                          void* pvOutput, const faxdrv::DEVMODEW* pDevMode)
{
    return faxdrv::DrvDeviceCapabilities(hPrinter, pDeviceName, iDevCap, pvOutput, pDevMode);
}

FAXDRV_EXPORT int DrvDocumentEvent(void* hPrinter, void* hdc, int iEsc, ULONG cbIn, void* pvIn, ULONG cbOut,
                                   void* pvOut)
{
    return faxdrv::DocumentEvent(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut);
}

FAXDRV_EXPORT BOOL DevQueryPrintEx(faxdrv::DEVQUERYPRINT_INFO* pDQPInfo)
{
    return faxdrv::DevQueryPrintEx(pDQPInfo);
}

FAXDRV_EXPORT BOOL DrvConvertDevMode(const wchar_t* pPrinterName, const faxdrv::DEVMODEW* pdmIn,
                                     faxdrv::DEVMODEW* pdmOut, LONG* pcbNeeded, DWORD fMode)
{
    return faxdrv::DrvConvertDevMode(pPrinterName, pdmIn, pdmOut, pcbNeeded, fMode);
}

FAXDRV_EXPORT BOOL DrvDriverEvent(DWORD dwDriverEvent, DWORD dwLevel, void* pDriverInfo, std::intptr_t lParam)
{
    return faxdrv::DrvDriverEvent(dwDriverEvent, dwLevel, pDriverInfo, lParam);
}

FAXDRV_EXPORT BOOL DrvPrinterEvent(const wchar_t* pPrinterName, int DriverEvent, DWORD Flags, std::intptr_t lParam)
{
    return faxdrv::DrvPrinterEvent(pPrinterName, DriverEvent, Flags, lParam);
}

FAXDRV_EXPORT LONG DrvDocumentPropertySheets(faxdrv::PROPSHEETUI_INFO* pPSUIInfo, std::intptr_t lParam)
{
    return faxdrv::DrvDocumentPropertySheets(pPSUIInfo, lParam);
}

FAXDRV_EXPORT LONG DrvDevicePropertySheets(faxdrv::PROPSHEETUI_INFO* pPSUIInfo, std::intptr_t lParam)
{
    return faxdrv::DrvDevicePropertySheets(pPSUIInfo, lParam);
}
