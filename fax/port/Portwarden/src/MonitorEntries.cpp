// The print monitor's function table and its port entries: the job path from StartDocPort to
// EndDocPort, the port list and the administration handles.
#include "Portwarden.h"

#include "PortList.h"

#include <plat/text.h>

#include <cstring>
#include <vector>

namespace portwarden {
namespace {

using namespace faxspool;

BOOL readPortFails(HANDLE, LPBYTE, DWORD, DWORD*)
{
    return FALSE;
}
BOOL closePortKeeps(HANDLE)
{
    return TRUE;
}
BOOL timeOutsTaken(HANDLE, void*, DWORD)
{
    return TRUE;
}
// The ports' waits on the fax server end; their jobs' hand-offs stay for the next run.
void shutdownPorts(HANDLE)
{
    EndPortWaits(true);
    if (PortList* list = Monitor())
        list->EndFollows();
}

MONITOR2 g_table = {
    152,          &EnumPorts,     &OpenPort,     nullptr,          &StartDocPort,
    &WritePort,   &readPortFails, &EndDocPort,   &closePortKeeps,  nullptr,
    nullptr,      nullptr,        nullptr,       nullptr,          &timeOutsTaken,
    &XcvOpenPort, &XcvDataPort,   &XcvClosePort, &shutdownPorts,
};

BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

} // namespace

MONITOR2* InitializePrintMonitor2(MONITORINIT*, HANDLE*)
{
    EndPortWaits(false);
    if (!Monitor())
        SetMonitor(PortList::Load());
    return &g_table;
}

BOOL EnumPorts(HANDLE, wchar_t*, DWORD level, LPBYTE ports, DWORD size, DWORD* needed, DWORD* returned)
{
    if (level != 1 && level != 2)
        return fail(ERROR_INVALID_LEVEL);
    if (!needed || !returned)
        return fail(ERROR_INVALID_PARAMETER);
    std::vector<std::wstring> names;
    if (PortList* list = Monitor())
        for (const std::string& n : list->Names())
            names.push_back(plat::fromCodePage(n));
    const std::size_t fixed = level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);
    const std::size_t monitorText = (std::wcslen(L"CALDER PC Fax Port") + 1) * sizeof(wchar_t);
    std::size_t total = 0;
    for (const std::wstring& n : names)
        total += fixed + (n.size() + 1) * sizeof(wchar_t) + (level == 2 ? 2 * monitorText : 0);
    *needed = static_cast<DWORD>(total);
    if (!ports || size < total)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::size_t end = size;
    const auto text = [&](const std::wstring& s) {
        end -= (s.size() + 1) * sizeof(wchar_t);
        auto* p = reinterpret_cast<wchar_t*>(ports + end);
        std::memcpy(p, s.c_str(), (s.size() + 1) * sizeof(wchar_t));
        return p;
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (level == 1) {
            reinterpret_cast<PORT_INFO_1W*>(ports)[i].pName = text(names[i]);
        } else {
            PORT_INFO_2W& e = reinterpret_cast<PORT_INFO_2W*>(ports)[i];
            e.pPortName = text(names[i]);
            e.pMonitorName = text(L"CALDER PC Fax Port");
            e.pDescription = text(L"CALDER PC Fax Port");
            e.fPortType = PORT_TYPE_NET_ATTACHED;
            e.Reserved = 0;
        }
    }
    *returned = static_cast<DWORD>(names.size());
    return TRUE;
}

BOOL OpenPort(HANDLE, wchar_t* name, HANDLE* port)
{
    PortList* list = Monitor();
    if (!name || !port || !list)
        return fail(ERROR_INVALID_PARAMETER);
    std::string ansi = plat::toCodePage(name);
    if (ansi.size() > 259)
        ansi.resize(259);
    FaxPort* found = list->FindPort(ansi);
    if (!found)
        return fail(ERROR_INVALID_NAME);
    *port = found;
    return TRUE;
}

BOOL StartDocPort(HANDLE port, wchar_t* printerName, DWORD jobId, DWORD, LPBYTE docInfo)
{
    const auto* doc = reinterpret_cast<const DOC_INFO_1W*>(docInfo);
    if (!port || !doc || !doc->pDocName)
        return fail(ERROR_INVALID_PARAMETER);
    HANDLE printer = nullptr;
    if (!printerName || !OpenPrinterW(printerName, &printer, nullptr))
        return fail(ERROR_INVALID_PRINTER_NAME);
    auto* faxPort = static_cast<FaxPort*>(port);
    const BOOL started = faxPort->StartJob(jobId, printer, doc->pDocName);
    if (!started) {
        // The job did not start: the port holds it no longer, and its printer handle goes.
        faxPort->DropCurrentJob();
        ClosePrinter(printer);
    }
    return started;
}

BOOL WritePort(HANDLE port, LPBYTE data, DWORD size, DWORD* written)
{
    if (written)
        *written = 0;
    if (size == 0)
        return TRUE;
    auto* faxPort = static_cast<FaxPort*>(port);
    if (!faxPort || !data || !faxPort->HasCurrentJob())
        return fail(ERROR_INVALID_HANDLE);
    if (!faxPort->WriteJobData(data, size))
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    if (written)
        *written = size;
    return TRUE;
}

BOOL EndDocPort(HANDLE port)
{
    auto* faxPort = static_cast<FaxPort*>(port);
    if (!faxPort || !faxPort->HasCurrentJob())
        return fail(ERROR_INVALID_HANDLE);
    const DWORD jobId = faxPort->CurrentJobId();
    HANDLE printer = faxPort->CurrentPrinter();
    bool follows = false;
    const BOOL result = faxPort->EndJob(&follows);
    // A job whose fax the device has (or that waits in Fax Options) is followed without the port,
    // its end told when it ends; the scheduler holds it meanwhile with the text of what it awaits.
    if (follows) {
        std::wstring awaited = faxPort->AwaitedReason(jobId);
        JOB_INFO_1W info{};
        info.pStatus = awaited.data();
        SetJobW(printer, jobId, 1, reinterpret_cast<LPBYTE>(&info), JOB_CONTROL_RETAIN);
    } else if (TellJobEnd(*faxPort, printer, jobId, result, faxPort->DeclinedByUser(jobId)))
        faxPort->DropHandoff(jobId);
    ClosePrinter(printer);
    return result;
}

} // namespace portwarden
