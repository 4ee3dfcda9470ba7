// The property sheets between the driver library and our sheet host: the host calls the library's
// two sheet entry points with a PROPSHEETUI_INFO; the library inserts its pages (Qt widgets that
// are PropertyPage objects) through the host's function; the host shows them as tabs with OK,
// Cancel and Apply and tells each page when it is left and applied.
#pragma once

#include "faxdriverui/FaxDevMode.h"

#include <plat/types.h>

#include <QWidget>

#include <cstdint>

namespace faxdrv {

// A page of a sheet.
class PropertyPage : public QWidget {
public:
    using QWidget::QWidget;
    // The tab's title.
    virtual QString Title() const = 0;
    // The page is left (another tab, OK, Apply): false keeps it.
    virtual bool OnKillActive() { return true; }
    // The page's settings are taken (OK, Apply).
    virtual void OnApply() {}
};

using HANDLE = void*;
using PFNCOMPROPSHEET = std::intptr_t (*)(HANDLE hComPropSheet, UINT function, std::intptr_t lParam1,
                                          std::intptr_t lParam2);

// The host's functions.
inline constexpr UINT CPSFUNC_SET_HSTARTPAGE = 7;
inline constexpr UINT CPSFUNC_SET_RESULT = 9;
inline constexpr UINT CPSFUNC_INSERT_PSUIPAGEW = 20;
inline constexpr BYTE PSUIPAGEINSERT_GROUP_PARENT = 0;
inline constexpr BYTE PSUIPAGEINSERT_HPROPSHEETPAGE = 4;
inline constexpr BYTE INSPSUIPAGE_MODE_BEFORE = 0;
inline constexpr BYTE INSPSUIPAGE_MODE_LAST_CHILD = 3;
inline constexpr std::intptr_t CPSUI_CANCEL = 0;
inline constexpr std::intptr_t CPSUI_OK = 1;

// The entry points' reasons.
inline constexpr WORD PROPSHEETUI_REASON_INIT = 0;
inline constexpr WORD PROPSHEETUI_REASON_GET_INFO_HEADER = 1;
inline constexpr WORD PROPSHEETUI_REASON_DESTROY = 2;
inline constexpr WORD PROPSHEETUI_REASON_SET_RESULT = 3;
inline constexpr WORD PSUIHDRF_NOAPPLYNOW = 0x0008;
inline constexpr WORD PSUIHDRF_PROPTITLE = 0x0010;

inline constexpr DWORD DM_OUT_BUFFER = 2;
inline constexpr DWORD DM_IN_BUFFER = 8;

struct INSERTPSUIPAGE_INFO {
    WORD cbSize;
    BYTE Type;
    BYTE Mode;
    std::uintptr_t dwData1, dwData2, dwData3;
};
static_assert(sizeof(INSERTPSUIPAGE_INFO) == 32);

struct PROPSHEETUI_INFO {
    WORD cbSize;
    WORD Version;
    WORD Flags;
    WORD Reason;
    HANDLE hComPropSheet;
    PFNCOMPROPSHEET pfnComPropSheet;
    std::intptr_t lParamInit;
    std::uintptr_t UserData;
    std::uintptr_t Result;
};

struct PROPSHEETUI_INFO_HEADER {
    WORD cbSize;
    WORD Flags;
    const wchar_t* pTitle;
    QWidget* hWndParent;
    void* hInst;
    int IconID;
};

struct SETRESULT_INFO {
    WORD cbSize;
    WORD wReserved;
    HANDLE hSetResult;
    std::intptr_t Result;
};

struct DOCUMENTPROPERTYHEADER {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter; // a faxutil::HPRINTER
    const wchar_t* pszPrinterName;
    DEVMODEW* pdmIn;
    DEVMODEW* pdmOut;
    DWORD cbOut;
    DWORD fMode;
};

struct DEVICEPROPERTYHEADER {
    WORD cbSize;
    WORD Flags;
    HANDLE hPrinter;
    const wchar_t* pszPrinterName;
};

using PFN_DrvPropertySheets = LONG (*)(PROPSHEETUI_INFO* pPSUIInfo, std::intptr_t lParam);

} // namespace faxdrv
