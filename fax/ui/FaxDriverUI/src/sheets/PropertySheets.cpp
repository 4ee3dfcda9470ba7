// The sheet entry points: the document sheet over a working copy of the device mode, its
// device-mode requests without a user interface, and the printer sheet.
#include "CFaxNumbersDlg.h"
#include "SheetPages.h"

#include "DriverInternal.h"

#include "faxdriverui/UserDevMode.h"

#include <faxcommon/FaxPipeMessage.h>
#include <faxcommon/PipeClient.h>
#include <faxcommon/PrinterInfo.h>

#include <plat/pipe.h>
#include <plat/secret.h>

#include <cstring>
#include <memory>

namespace faxdrv {
namespace {

constexpr wchar_t kDefaultPort[] = L"CALDER PC Fax Port";

// The header's device modes as its mode allows them.
DEVMODEW* inputOf(const DOCUMENTPROPERTYHEADER* h)
{
    return (h->fMode & DM_IN_BUFFER) ? h->pdmIn : nullptr;
}
DEVMODEW* outputOf(const DOCUMENTPROPERTYHEADER* h)
{
    return (h->fMode & DM_OUT_BUFFER) ? h->pdmOut : nullptr;
}

// The device mode a document starts from.
void BuildDocumentDevMode(const std::wstring& printer, const DEVMODEW* input, bool interactive, FaxDevMode& out)
{
    InitDevMode(out, &printer);
    const bool takeInput = input && input->dmDriverExtra != 0;
    if (interactive) {
        if (takeInput)
            MergeDevMode(input, &out.dm);
        out.dm.dmFields |= DM_ORIENTATION | DM_PAPERSIZE;
        ValidateDevMode(&out.dm);
        return;
    }
    if (takeInput) {
        MergeDevMode(input, &out.dm);
        ValidateDevMode(&out.dm);
        return;
    }
    FaxDevMode current = CurrentDevMode(printer);
    MergeDevMode(&current.dm, &out.dm);
    plat::wipeSecret(&current, sizeof current);
}

// The sheet's title, flags and icon for the host.
LONG fillInfoHeader(std::intptr_t lParam, WORD flags, const wchar_t* title)
{
    auto* h = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
    if (!h)
        return 0;
    h->Flags = flags;
    h->pTitle = title;
    h->IconID = 24800;
    return 1;
}

void destroyContext(PROPSHEETUI_INFO* info)
{
    auto* context = reinterpret_cast<PropertySheetContext*>(info->UserData);
    if (context)
        plat::wipeSecret(&context->devMode, sizeof context->devMode);
    delete context;
    info->UserData = 0;
}

} // namespace

void PropertySheetContext::SetResultOk()
{
    if (pfnComPropSheet)
        pfnComPropSheet(hComPropSheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
    applied = 1;
}

bool QueryPortConfigured(HANDLE hPrinter)
{
    std::wstring server = L"\\\\.", port = kDefaultPort;
    faxutil::PRINTER_INFO_2W* info = nullptr;
    if (hPrinter && SUCCEEDED(faxutil::GetPrinterInfoLevel2(&info, static_cast<faxutil::HPRINTER>(hPrinter))) && info) {
        if (info->pServerName && *info->pServerName)
            server = info->pServerName;
        if (info->pPortName && *info->pPortName)
            port = info->pPortName;
    }
    faxutil::FreePrinterInfo(info);
    // The whole exchange within the bound: the sheet waits on it before it shows.
    const std::wstring pipe = faxpipe::FaxPipePath(server.c_str(), port);
    if (pipe.rfind(L"\\\\.\\", 0) != 0)
        return false; // another computer's port is not asked
    std::string message(faxpipe::kPipeMessageSize, '\0');
    faxpipe::FaxPipeHeader h;
    h.sequence = static_cast<std::uint16_t>(faxpipe::NextFaxPipeSequence());
    h.payloadLength = static_cast<std::uint16_t>(faxpipe::kRequestSize);
    faxpipe::WritePipeHeader(message, h);
    faxpipe::PutU32(message, faxpipe::kPipeHeaderSize, faxpipe::FAXWATCH_CMD_GET_PORT_INFO);
    std::string answer;
    if (plat::callNamedPipe(pipe, message, answer, faxpipe::kPipeMessageSize, kPortQueryTimeoutMs) != ERROR_SUCCESS ||
        answer.size() < faxpipe::kPipeHeaderSize + 12)
        return false;
    const faxpipe::FaxPipeHeader r = faxpipe::ReadPipeHeader(answer);
    if (r.magic != faxpipe::kPipeMagic || r.status != 0 || r.payloadLength < 12)
        return false;
    const std::string_view payload = std::string_view(answer).substr(faxpipe::kPipeHeaderSize);
    return faxpipe::GetU32(payload, 4) != 0 && faxpipe::GetU32(payload, 8) != 0;
}

LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, std::intptr_t lParam)
{
    const auto* header = reinterpret_cast<const DOCUMENTPROPERTYHEADER*>(
        !info || info->Reason == PROPSHEETUI_REASON_INIT ? lParam : (info ? info->lParamInit : 0));
    if (!header)
        return 0;
    const std::wstring printer = header->pszPrinterName ? header->pszPrinterName : L"";
    DEVMODEW* in = inputOf(header);
    DEVMODEW* out = outputOf(header);
    if (!info) {
        const_cast<DOCUMENTPROPERTYHEADER*>(header)->cbOut = kDevModeSize;
        if (header->fMode == 0 || !header->pdmOut)
            return static_cast<LONG>(kDevModeSize);
        FaxDevMode devMode;
        BuildDocumentDevMode(printer, in, false, devMode);
        if (out) {
            ValidateDevMode(&devMode.dm);
            CopyDevModeToOutput(&devMode.dm, in, out);
        }
        plat::wipeSecret(&devMode, sizeof devMode);
        return 1;
    }
    auto* context = reinterpret_cast<PropertySheetContext*>(info->UserData);
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        info->UserData = 0;
        auto* c = new (std::nothrow) PropertySheetContext;
        if (!c)
            return 0;
        c->pfnComPropSheet = info->pfnComPropSheet;
        c->hComPropSheet = info->hComPropSheet;
        c->portConfigured = QueryPortConfigured(header->hPrinter);
        c->printerName = printer.substr(0, 259);
        BuildDocumentDevMode(printer, in, true, c->devMode);
        info->UserData = reinterpret_cast<std::uintptr_t>(c);
        INSERTPSUIPAGE_INFO group{sizeof(INSERTPSUIPAGE_INFO), PSUIPAGEINSERT_GROUP_PARENT, INSPSUIPAGE_MODE_BEFORE,
                                  0, 0, 0};
        c->groupPage = reinterpret_cast<HANDLE>(
            c->pfnComPropSheet(c->hComPropSheet, CPSFUNC_INSERT_PSUIPAGEW, 0, reinterpret_cast<std::intptr_t>(&group)));
        if (!c->groupPage) {
            destroyContext(info);
            return 1;
        }
        PropertyPage* pages[] = {new CLayoutDlg(c), new CFaxNumbersDlg(c), new CCredentialsDlg(c)};
        for (PropertyPage* page : pages) {
            INSERTPSUIPAGE_INFO insert{sizeof(INSERTPSUIPAGE_INFO), PSUIPAGEINSERT_HPROPSHEETPAGE,
                                       INSPSUIPAGE_MODE_LAST_CHILD, reinterpret_cast<std::uintptr_t>(page), 0, 0};
            const std::intptr_t handle = c->pfnComPropSheet(c->groupPage, CPSFUNC_INSERT_PSUIPAGEW, 0,
                                                            reinterpret_cast<std::intptr_t>(&insert));
            if (!handle) {
                delete page;
                continue;
            }
            if (page == pages[1])
                c->pfnComPropSheet(c->hComPropSheet, CPSFUNC_SET_HSTARTPAGE, handle, 0);
        }
        info->Result = 0;
        return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        return fillInfoHeader(lParam, PSUIHDRF_PROPTITLE, header->pszPrinterName);
    case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        if (result)
            info->Result = static_cast<std::uintptr_t>(result->Result);
        if (context && (info->Result == CPSUI_OK || context->applied) && out) {
            ValidateDevMode(&context->devMode.dm);
            CopyDevModeToOutput(&context->devMode.dm, in, out);
        }
        return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
        if (!context)
            return 0;
        if ((info->Result == CPSUI_OK || context->applied) && out) {
            ValidateDevMode(&context->devMode.dm);
            MergeDevMode(&context->devMode.dm, out);
        }
        destroyContext(info);
        return 1;
    default:
        return 0;
    }
}

LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, std::intptr_t lParam)
{
    if (!info || !info->lParamInit)
        return 0;
    const auto* header = reinterpret_cast<const DEVICEPROPERTYHEADER*>(info->lParamInit);
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        // A marker that the sheet was set up; no context lives on it.
        info->UserData = 1;
        auto* page = new CAboutDlg(nullptr);
        INSERTPSUIPAGE_INFO insert{sizeof(INSERTPSUIPAGE_INFO), PSUIPAGEINSERT_HPROPSHEETPAGE,
                                   INSPSUIPAGE_MODE_LAST_CHILD, reinterpret_cast<std::uintptr_t>(page), 0, 0};
        if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_INSERT_PSUIPAGEW, 0,
                                   reinterpret_cast<std::intptr_t>(&insert)))
            delete page;
        info->Result = 0;
        return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        return fillInfoHeader(lParam, PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE, header->pszPrinterName);
    case PROPSHEETUI_REASON_SET_RESULT:
        if (const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam))
            info->Result = static_cast<std::uintptr_t>(result->Result);
        return 1;
    case PROPSHEETUI_REASON_DESTROY:
        if (!info->UserData)
            return 0;
        info->UserData = 0;
        return 1;
    default:
        return 0;
    }
}

} // namespace faxdrv
