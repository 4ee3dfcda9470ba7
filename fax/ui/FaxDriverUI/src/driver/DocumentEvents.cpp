// The document events: each device context's device mode, and the fax monitor's start for the
// jobs begun on a context of the fax printer.
#include "DriverInternal.h"

#include "faxdriverui/LaunchFaxWatch.h"

#include <faxcommon/PrinterInfo.h>

#include <plat/nocase.h>
#include <plat/secret.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

namespace faxdrv {
namespace {

constexpr std::wstring_view kMarker = L"__$$#CALDER~";
constexpr std::wstring_view kHeaderMarker = L"__$$#CALDER~Header#$$__";
constexpr std::wstring_view kPostCompoundMarker = L"__$$#CALDER~PostCompound#$$__";

std::mutex DcDevModeLock;
std::map<void*, FaxDevMode>& DcDevModeTable()
{
    static std::map<void*, FaxDevMode> table;
    return table;
}

// Whether the name begins with the marker, in any letter case.
bool beginsWith(const wchar_t* name, std::wstring_view marker)
{
    if (!name)
        return false;
    for (std::size_t i = 0; i < marker.size(); ++i) {
        if (name[i] == 0 || plat::lowerChar(name[i]) != plat::lowerChar(marker[i]))
            return false;
    }
    return true;
}

void traceLine(const char* format, const std::string& text)
{
    if (plat::tracing())
        plat::tracef(format, text.c_str());
}

int OnCreateDcPre(ULONG cbIn, void* pvIn, ULONG cbOut, void* pvOut)
{
    if (!pvIn || !pvOut || cbIn < 16 || cbOut < 4)
        return DOCUMENTEVENT_FAILURE;
    auto* devMode = new (std::nothrow) FaxDevMode;
    if (!devMode)
        return DOCUMENTEVENT_FAILURE;
    InitDevMode(*devMode);
    MergeDevMode(static_cast<const DOCEVENT_CREATEDCPRE*>(pvIn)->pdm, &devMode->dm);
    ValidateDevMode(&devMode->dm);
    *static_cast<DEVMODEW**>(pvOut) = &devMode->dm;
    return DOCUMENTEVENT_SUCCESS;
}

int OnCreateDcPost(void* hdc, ULONG cbIn, void* pvIn)
{
    if (!pvIn || cbIn < 8)
        return DOCUMENTEVENT_FAILURE;
    auto* handedOut = reinterpret_cast<FaxDevMode*>(*static_cast<DEVMODEW**>(pvIn));
    if (!handedOut)
        return DOCUMENTEVENT_FAILURE;
    const FaxDevMode copy = *handedOut;
    delete handedOut;
    std::lock_guard lock(DcDevModeLock);
    DcDevModeTable().emplace(hdc, copy);
    return DOCUMENTEVENT_SUCCESS;
}

int OnResetDcPre(void* hdc, void* pvIn, void* pvOut)
{
    DEVMODEW* devMode = pvIn ? *static_cast<DEVMODEW**>(pvIn) : nullptr;
    if (devMode) {
        traceLine("  pdmIn (before validate) = %s\n", ShowDevModeTrace(devMode));
        ValidateDevMode(devMode);
        traceLine("  pdmIn (after validate) = %s\n", ShowDevModeTrace(devMode));
        if (devMode->dmDriverExtra >= kFaxParamSize)
            traceLine("  pdmIn->RORADOVURU=%s\n",
                      ShowFaxParamTrace(reinterpret_cast<const RORADOVURU*>(
                          reinterpret_cast<const std::uint8_t*>(devMode) + devMode->dmSize)));
        std::lock_guard lock(DcDevModeLock);
        // Only a device mode this validation accepted has the 3776 bytes to copy.
        const auto entry = DcDevModeTable().find(hdc);
        if (entry != DcDevModeTable().end() && devMode->dmSize == kDevModePublicSize &&
            devMode->dmDriverExtra == kFaxParamSize)
            std::memcpy(&entry->second, devMode, kDevModeSize);
    }
    if (pvOut)
        *static_cast<DEVMODEW**>(pvOut) = nullptr;
    return DOCUMENTEVENT_SUCCESS;
}

int OnDeleteDc(void* hdc)
{
    std::lock_guard lock(DcDevModeLock);
    const auto entry = DcDevModeTable().find(hdc);
    if (entry != DcDevModeTable().end()) {
        // The copy may hold the job's credentials.
        plat::wipeSecret(&entry->second, sizeof entry->second);
        DcDevModeTable().erase(entry);
    }
    return DOCUMENTEVENT_SUCCESS;
}

int OnStartDocPre(void* hPrinter, void* pvIn)
{
    const auto* docInfo = pvIn ? *static_cast<const DOCINFOW* const*>(pvIn) : nullptr;
    if (!docInfo || docInfo->cbSize < 20 || !beginsWith(docInfo->lpszDocName, kPostCompoundMarker))
        return DOCUMENTEVENT_SUCCESS;
    // The job id stands behind the marker and one separator; a name ending before it has none.
    const wchar_t* rest = docInfo->lpszDocName + kPostCompoundMarker.size();
    if (*rest == 0 || *++rest < L'0' || *rest > L'9')
        return DOCUMENTEVENT_SUCCESS;
    const unsigned long id = std::wcstoul(rest, nullptr, 10);
    if (id != 0 && id <= 0xFFFFFFFFul)
        LaunchFaxWatchFor(hPrinter, static_cast<std::uint32_t>(id));
    return DOCUMENTEVENT_SUCCESS;
}

int OnStartDocPost(void* hPrinter, void* hdc, void* pvIn)
{
    const DWORD jobId = pvIn ? *static_cast<const DWORD*>(pvIn) : 0;
    std::lock_guard lock(DcDevModeLock);
    if (jobId == 0 || !DcDevModeTable().count(hdc))
        return DOCUMENTEVENT_SUCCESS;
    faxutil::JOB_INFO_2W* job = nullptr;
    // A job that can no longer be read has no name to tell a marker by: it gets no fax monitor.
    if (FAILED(faxutil::GetJobInfoLevel2(&job, static_cast<faxutil::HPRINTER>(hPrinter), jobId)) || !job) {
        plat::tracef("UI: job %u cannot be read\n", static_cast<unsigned>(jobId));
        return DOCUMENTEVENT_SUCCESS;
    }
    const wchar_t* name = job->pDocument ? job->pDocument : L"";
    const bool launch = beginsWith(name, kHeaderMarker) || !beginsWith(name, kMarker);
    faxutil::FreePrinterInfo(job);
    if (launch)
        LaunchFaxWatchFor(hPrinter, jobId);
    return DOCUMENTEVENT_SUCCESS;
}

} // namespace

int DocumentEvent(void* hPrinter, void* hdc, int iEsc, ULONG cbIn, void* pvIn, ULONG cbOut, void* pvOut)
{
    switch (iEsc) {
    case DOCUMENTEVENT_CREATEDCPRE:
        return OnCreateDcPre(cbIn, pvIn, cbOut, pvOut);
    case DOCUMENTEVENT_CREATEDCPOST:
        return OnCreateDcPost(hdc, cbIn, pvIn);
    case DOCUMENTEVENT_RESETDCPRE:
        return OnResetDcPre(hdc, pvIn, pvOut);
    case DOCUMENTEVENT_STARTDOCPRE:
        return OnStartDocPre(hPrinter, pvIn);
    case DOCUMENTEVENT_DELETEDC:
        return OnDeleteDc(hdc);
    case DOCUMENTEVENT_STARTDOCPOST:
        return OnStartDocPost(hPrinter, hdc, pvIn);
    case DOCUMENTEVENT_RESETDCPOST:
    case DOCUMENTEVENT_STARTPAGE:
    case DOCUMENTEVENT_ENDPAGE:
    case DOCUMENTEVENT_ENDDOCPRE:
    case DOCUMENTEVENT_ABORTDOC:
    case DOCUMENTEVENT_ESCAPE:
    case DOCUMENTEVENT_ENDDOCPOST:
        return DOCUMENTEVENT_SUCCESS;
    default:
        return DOCUMENTEVENT_UNSUPPORTED;
    }
}

int LaunchFaxWatchFor(void* hPrinter, std::uint32_t jobId)
{
    std::wstring printer = kDefaultFaxPrinter;
    faxutil::PRINTER_INFO_2W* info = nullptr;
    if (hPrinter && SUCCEEDED(faxutil::GetPrinterInfoLevel2(&info, static_cast<faxutil::HPRINTER>(hPrinter))) &&
        info && info->pPrinterName && *info->pPrinterName)
        printer = info->pPrinterName;
    faxutil::FreePrinterInfo(info);
    return LaunchFaxWatch(DriverDir() / "FaxWatch", jobId, printer);
}

} // namespace faxdrv
