// The driver's entry points other than the document events and the property sheets: the device
// mode's conversion, the job check, the device capabilities, the driver and printer events.
#include "DriverInternal.h"

#include <faxspool/SpoolerApi.h>

#include <plat/text.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace faxdrv {

BOOL DrvConvertDevMode(const wchar_t* pPrinterName, const DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                       DWORD fMode)
{
    if (!pcbNeeded) {
        faxspool::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool room = pdmOut && *pcbNeeded >= static_cast<LONG>(kDevModeSize);
    if (fMode == CDM_CONVERT && !room) {
        faxspool::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (fMode != CDM_CONVERT && !room) {
        *pcbNeeded = static_cast<LONG>(kDevModeSize);
        faxspool::SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (fMode == CDM_CONVERT || fMode == CDM_CONVERT351) {
        if (fMode == CDM_CONVERT351)
            InitDevMode(*reinterpret_cast<FaxDevMode*>(pdmOut));
        if (MergeDevMode(pdmIn, pdmOut) < 0) {
            faxspool::SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *pcbNeeded = pdmOut->dmSize + pdmOut->dmDriverExtra;
        return TRUE;
    }
    RORADOVURU defaults;
    InitFaxParam(defaults);
    const std::wstring name = pPrinterName ? pPrinterName : L"";
    InitDevMode(*reinterpret_cast<FaxDevMode*>(pdmOut), &name, &defaults);
    *pcbNeeded = static_cast<LONG>(kDevModeSize);
    return TRUE;
}

BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info)
{
    if (!info)
        return FALSE;
    if (!info->pDevMode || ValidateDevMode(info->pDevMode))
        return TRUE;
    const std::wstring text = DriverText(IDS_INVALID_DEVMODE);
    DWORD copied = 0;
    if (info->pszErrorStr && info->cchErrorStr > 0) {
        copied = static_cast<DWORD>(std::min<std::size_t>(text.size(), info->cchErrorStr - 1));
        std::wmemcpy(info->pszErrorStr, text.data(), copied);
        info->pszErrorStr[copied] = 0;
    }
    info->cchNeeded = copied;
    return FALSE;
}

void GetPaperExtents(POINT& minimum, POINT& maximum)
{
    minimum = {INT_MAX, INT_MAX};
    maximum = {0, 0};
    for (const PaperSize& p : PaperSizeTable) {
        minimum.x = std::min(minimum.x, p.widthMm);
        minimum.y = std::min(minimum.y, p.lengthMm);
        maximum.x = std::max(maximum.x, p.widthMm);
        maximum.y = std::max(maximum.y, p.lengthMm);
    }
    minimum = {minimum.x * 10, minimum.y * 10};
    maximum = {maximum.x * 10, maximum.y * 10};
}

DWORD DrvDeviceCapabilities(void*, const wchar_t* pDeviceName, WORD iDevCap, void* pvOutput,
                            const DEVMODEW* pDevMode)
{
    FaxDevMode working;
    if (pDevMode && pDevMode->dmSize != 0) {
        std::memset(&working, 0, sizeof working);
        std::memcpy(&working, pDevMode,
                    std::min<std::size_t>(std::size_t(pDevMode->dmSize) + pDevMode->dmDriverExtra, kDevModeSize));
    } else {
        RORADOVURU defaults;
        InitFaxParam(defaults);
        const std::wstring name = pDeviceName ? pDeviceName : L"";
        InitDevMode(working, &name, &defaults);
    }
    working.dm.dmFields |= DM_TTOPTION;
    if (!ValidateDevMode(&working.dm))
        return GDI_ERROR;
    const DEVMODEW& dm = working.dm;
    auto packed = [](const POINT& p) { return static_cast<DWORD>((p.x & 0xFFFF) | (p.y << 16)); };
    switch (iDevCap) {
    case DC_FIELDS:
        return dm.dmFields;
    case DC_PAPERS:
        if (auto* out = static_cast<WORD*>(pvOutput))
            for (std::size_t i = 0; i < kPaperCount; ++i)
                out[i] = static_cast<WORD>(PaperSizeTable[i].code);
        return kPaperCount;
    case DC_PAPERSIZE:
        if (auto* out = static_cast<POINT*>(pvOutput))
            for (std::size_t i = 0; i < kPaperCount; ++i)
                out[i] = {PaperSizeTable[i].widthMm * 10, PaperSizeTable[i].lengthMm * 10};
        return kPaperCount;
    case DC_MINEXTENT:
    case DC_MAXEXTENT: {
        POINT minimum, maximum;
        GetPaperExtents(minimum, maximum);
        return packed(iDevCap == DC_MINEXTENT ? minimum : maximum);
    }
    case DC_BINS:
        if (auto* out = static_cast<WORD*>(pvOutput))
            out[0] = DMBIN_AUTO;
        return 1;
    case DC_DUPLEX:
    case DC_COLLATE:
    case DC_COLORDEVICE:
        return 0;
    case DC_SIZE:
        return dm.dmSize;
    case DC_EXTRA:
        return dm.dmDriverExtra;
    case DC_VERSION:
        return dm.dmSpecVersion;
    case DC_DRIVER:
        return dm.dmDriverVersion;
    case DC_BINNAMES:
        if (auto* out = static_cast<wchar_t*>(pvOutput)) {
            const std::wstring text = DriverText(IDS_AUTO_SELECT);
            std::wmemset(out, 0, 24);
            std::wmemcpy(out, text.data(), std::min<std::size_t>(text.size(), 23));
        }
        return 1;
    case DC_ENUMRESOLUTIONS:
        if (auto* out = static_cast<std::int32_t*>(pvOutput))
            for (std::size_t i = 0; i < kPaperCount; ++i) {
                out[2 * i] = PaperSizeTable[i].dpiX();
                out[2 * i + 1] = PaperSizeTable[i].dpiY();
            }
        return kPaperCount;
    case DC_FILEDEPENDENCIES:
        if (auto* out = static_cast<WORD*>(pvOutput))
            out[0] = 0;
        return 0;
    case DC_TRUETYPE:
        return (dm.dmFields & DM_TTOPTION) ? static_cast<DWORD>(dm.dmTTOption) : 0;
    case DC_PAPERNAMES:
        if (auto* out = static_cast<wchar_t*>(pvOutput))
            for (std::size_t i = 0; i < kPaperCount; ++i) {
                wchar_t* slot = out + 64 * i;
                std::wmemset(slot, 0, 64);
                const std::wstring name = plat::fromUtf16(PaperSizeTable[i].formName);
                std::wmemcpy(slot, name.data(), std::min<std::size_t>(name.size(), 31));
            }
        return kPaperCount;
    case DC_ORIENTATION:
        return 90;
    case DC_COPIES:
        return 1;
    default:
        return GDI_ERROR;
    }
}

BOOL DrvDriverEvent(DWORD dwDriverEvent, DWORD, void*, std::intptr_t)
{
    if (dwDriverEvent == DRIVER_EVENT_INITIALIZE)
        OnDriverInstall();
    else if (dwDriverEvent == DRIVER_EVENT_DELETE)
        OnDriverRemove();
    return TRUE;
}

// The despooling setting it wrote on Windows has no counterpart in the scheduler.
BOOL DrvPrinterEvent(const wchar_t*, int, DWORD, std::intptr_t)
{
    return TRUE;
}

} // namespace faxdrv
