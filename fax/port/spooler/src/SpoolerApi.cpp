// The spooler calls over faxportd's socket.
#include "faxspool/SpoolerApi.h"
#include "faxspool/SpoolProtocol.h"

#include <plat/text.h>

#include <cstring>
#include <string>
#include <vector>

namespace faxspool {
namespace {

thread_local DWORD t_lastError = 0;

constexpr std::wstring_view kXcvPort = L",XcvPort ";
constexpr std::wstring_view kXcvMonitor = L",XcvMonitor ";

// What a handle of OpenPrinter holds.
struct SpoolHandle {
    std::wstring name; // the printer, or the administration object
    DWORD access = 0;
    bool xcv = false;
};

BOOL fail(DWORD error)
{
    t_lastError = error;
    return FALSE;
}

// Lays fixed records at the start of a caller's buffer and texts behind them, from its end down.
class PackedBuffer {
public:
    PackedBuffer(LPBYTE buffer, std::size_t size) : buffer_(buffer), end_(size) {}
    // A copy of the text (with its terminator) at the buffer's end.
    wchar_t* text(const std::wstring& s)
    {
        const std::size_t bytes = (s.size() + 1) * sizeof(wchar_t);
        end_ -= bytes;
        end_ -= end_ % alignof(wchar_t);
        auto* p = reinterpret_cast<wchar_t*>(buffer_ + end_);
        std::memcpy(p, s.c_str(), bytes);
        return p;
    }
    void* bytes(const std::string& b)
    {
        end_ -= b.size();
        end_ -= end_ % 8;
        std::memcpy(buffer_ + end_, b.data(), b.size());
        return buffer_ + end_;
    }

private:
    LPBYTE buffer_;
    std::size_t end_;
};

// The room a text or a byte string takes in a packed buffer, with its alignment.
std::size_t textRoom(const std::wstring& s)
{
    return (s.size() + 1) * sizeof(wchar_t) + alignof(wchar_t);
}
std::size_t bytesRoom(const std::string& b)
{
    return b.size() + 8;
}

SpoolHandle* handleOf(HANDLE h)
{
    return static_cast<SpoolHandle*>(h);
}

} // namespace

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD error)
{
    t_lastError = error;
}

BOOL OpenPrinterW(const wchar_t* pPrinterName, HANDLE* phPrinter, const PRINTER_DEFAULTSW* pDefault)
{
    if (!pPrinterName || !*pPrinterName || !phPrinter)
        return fail(ERROR_INVALID_PARAMETER);
    auto* h = new SpoolHandle;
    h->name = pPrinterName;
    h->access = pDefault ? pDefault->DesiredAccess : PRINTER_ACCESS_USE;
    // An administration object: only this computer's.
    const std::size_t at = h->name.find(L",Xcv");
    if (at != std::wstring::npos) {
        const std::wstring prefix = h->name.substr(0, at);
        const std::wstring object = h->name.substr(at);
        if ((!prefix.empty() && prefix != L"\\\\." && prefix != L"\\\\.\\") ||
            (object.rfind(kXcvPort, 0) != 0 && object.rfind(kXcvMonitor, 0) != 0)) {
            delete h;
            return fail(prefix.empty() || prefix == L"\\\\." ? ERROR_INVALID_PRINTER_NAME
                                                             : ERROR_NOT_SUPPORTED);
        }
        h->name = object;
        h->xcv = true;
    }
    *phPrinter = h;
    t_lastError = 0;
    return TRUE;
}

BOOL OpenPrinterA(const char* pPrinterName, HANDLE* phPrinter, const PRINTER_DEFAULTSA* pDefault)
{
    if (!pPrinterName)
        return fail(ERROR_INVALID_PARAMETER);
    const std::wstring name = plat::fromCodePage(pPrinterName);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, pDefault ? pDefault->DesiredAccess : PRINTER_ACCESS_USE};
    return OpenPrinterW(name.c_str(), phPrinter, &defaults);
}

BOOL ClosePrinter(HANDLE hPrinter)
{
    if (!hPrinter)
        return fail(ERROR_INVALID_HANDLE);
    delete handleOf(hPrinter);
    return TRUE;
}

BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, DWORD* pcbNeeded)
{
    SpoolHandle* h = handleOf(hPrinter);
    if (!h || h->xcv)
        return fail(ERROR_INVALID_HANDLE);
    if (Level != 1 && Level != 2)
        return fail(ERROR_INVALID_LEVEL);
    if (!pcbNeeded)
        return fail(ERROR_INVALID_PARAMETER);
    std::string reply;
    DWORD e = SpoolCall(SpoolWriter().u32(kSpoolGetJob).text(h->name).u32(JobId).data(), reply);
    if (e != ERROR_SUCCESS)
        return fail(e);
    SpoolReader r(reply);
    e = r.u32();
    if (!r.ok())
        return fail(ERROR_INVALID_DATA);
    if (e != ERROR_SUCCESS)
        return fail(e);
    const std::wstring document = r.text(), user = r.text(), machine = r.text();
    const DWORD status = r.u32();
    const std::string devMode = r.bytes();
    // The job's scheduler id that never repeats, as its parameters.
    const std::wstring parameters = r.ok() && !r.done() ? r.text() : std::wstring();
    if (!r.ok())
        return fail(ERROR_INVALID_DATA);
    const std::size_t fixed = Level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W);
    std::size_t need = fixed + textRoom(h->name) + textRoom(machine) + textRoom(user) + textRoom(document) +
                       textRoom(L"RAW");
    if (Level == 2)
        need += bytesRoom(devMode) + textRoom(L"") * 4 + textRoom(parameters);
    *pcbNeeded = static_cast<DWORD>(need);
    if (!pJob || cbBuf < need)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memset(pJob, 0, cbBuf);
    PackedBuffer out(pJob, cbBuf);
    if (Level == 1) {
        auto* j = reinterpret_cast<JOB_INFO_1W*>(pJob);
        j->JobId = JobId;
        j->pPrinterName = out.text(h->name);
        j->pMachineName = out.text(machine);
        j->pUserName = out.text(user);
        j->pDocument = out.text(document);
        j->pDatatype = out.text(L"RAW");
        j->Status = status;
    } else {
        auto* j = reinterpret_cast<JOB_INFO_2W*>(pJob);
        j->JobId = JobId;
        j->pPrinterName = out.text(h->name);
        j->pMachineName = out.text(machine);
        j->pUserName = out.text(user);
        j->pDocument = out.text(document);
        j->pDatatype = out.text(L"RAW");
        j->pNotifyName = out.text(L"");
        j->pPrintProcessor = out.text(L"");
        j->pParameters = out.text(parameters);
        j->pDriverName = out.text(L"");
        j->pStatus = out.text(L"");
        j->pDevMode = devMode.empty() ? nullptr : out.bytes(devMode);
        j->Status = status;
    }
    t_lastError = 0;
    return TRUE;
}

BOOL SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command)
{
    SpoolHandle* h = handleOf(hPrinter);
    if (!h || h->xcv)
        return fail(ERROR_INVALID_HANDLE);
    if (Level > 1 || (Level == 1 && !pJob))
        return fail(ERROR_INVALID_LEVEL);
    const auto* info = Level == 1 ? reinterpret_cast<const JOB_INFO_1W*>(pJob) : nullptr;
    const DWORD status = info ? info->Status : 0;
    SpoolWriter request;
    request.u32(kSpoolSetJob).text(h->name).u32(JobId).u32(Level).u32(Command).u32(status);
    // A status text goes along when there is one.
    if (info && info->pStatus && *info->pStatus)
        request.text(info->pStatus);
    std::string reply;
    DWORD e = SpoolCall(request.data(), reply);
    if (e != ERROR_SUCCESS)
        return fail(e);
    SpoolReader r(reply);
    e = r.u32();
    if (!r.ok())
        return fail(ERROR_INVALID_DATA);
    return e == ERROR_SUCCESS ? TRUE : fail(e);
}

BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, DWORD* pcbNeeded)
{
    SpoolHandle* h = handleOf(hPrinter);
    if (!h || h->xcv)
        return fail(ERROR_INVALID_HANDLE);
    if (Level != 2)
        return fail(ERROR_INVALID_LEVEL);
    if (!pcbNeeded)
        return fail(ERROR_INVALID_PARAMETER);
    const std::size_t need = sizeof(PRINTER_INFO_2W) + textRoom(h->name);
    *pcbNeeded = static_cast<DWORD>(need);
    if (!pPrinter || cbBuf < need)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memset(pPrinter, 0, cbBuf);
    PackedBuffer out(pPrinter, cbBuf);
    reinterpret_cast<PRINTER_INFO_2W*>(pPrinter)->pPrinterName = out.text(h->name);
    return TRUE;
}

BOOL EnumPortsA(const char* pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, DWORD* pcbNeeded,
                DWORD* pcReturned)
{
    if (pName && *pName)
        return fail(ERROR_NOT_SUPPORTED);
    if (Level != 1)
        return fail(ERROR_INVALID_LEVEL);
    if (!pcbNeeded || !pcReturned)
        return fail(ERROR_INVALID_PARAMETER);
    std::string reply;
    const DWORD e = SpoolCall(SpoolWriter().u32(kSpoolEnumPorts).data(), reply);
    if (e != ERROR_SUCCESS)
        return fail(e);
    SpoolReader r(reply);
    const DWORD count = r.u32();
    std::vector<std::string> names;
    for (DWORD i = 0; i < count && r.ok(); ++i)
        names.push_back(plat::toCodePage(r.text()));
    if (!r.ok())
        return fail(ERROR_INVALID_DATA);
    std::size_t need = 0;
    for (const std::string& n : names)
        need += sizeof(PORT_INFO_1A) + n.size() + 1;
    *pcbNeeded = static_cast<DWORD>(need);
    *pcReturned = 0;
    if (!pPorts || cbBuf < need)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    auto* entries = reinterpret_cast<PORT_INFO_1A*>(pPorts);
    std::size_t end = cbBuf;
    for (std::size_t i = 0; i < names.size(); ++i) {
        end -= names[i].size() + 1;
        std::memcpy(pPorts + end, names[i].c_str(), names[i].size() + 1);
        entries[i].pName = reinterpret_cast<char*>(pPorts + end);
    }
    *pcReturned = static_cast<DWORD>(names.size());
    return TRUE;
}

BOOL XcvDataW(HANDLE hXcv, const wchar_t* pszDataName, const BYTE* pInputData, DWORD cbInputData,
              BYTE* pOutputData, DWORD cbOutputData, DWORD* pcbOutputNeeded, DWORD* pdwStatus)
{
    SpoolHandle* h = handleOf(hXcv);
    if (!h || !h->xcv)
        return fail(ERROR_INVALID_HANDLE);
    if (!pszDataName || !pdwStatus || (cbInputData && !pInputData) || (cbOutputData && !pOutputData))
        return fail(ERROR_INVALID_PARAMETER);
    std::string reply;
    DWORD e = SpoolCall(SpoolWriter()
                            .u32(kSpoolXcvData)
                            .text(h->name)
                            .u32(h->access)
                            .text(pszDataName)
                            .bytes(std::string_view(reinterpret_cast<const char*>(pInputData), cbInputData))
                            .u32(cbOutputData)
                            .data(),
                        reply);
    if (e != ERROR_SUCCESS)
        return fail(e);
    SpoolReader r(reply);
    e = r.u32();
    const DWORD status = r.u32();
    const DWORD needed = r.u32();
    const std::string output = r.bytes();
    if (!r.ok() || output.size() > cbOutputData)
        return fail(ERROR_INVALID_DATA);
    if (e != ERROR_SUCCESS)
        return fail(e);
    if (!output.empty())
        std::memcpy(pOutputData, output.data(), output.size());
    if (pcbOutputNeeded)
        *pcbOutputNeeded = needed;
    *pdwStatus = status;
    return TRUE;
}

} // namespace faxspool
