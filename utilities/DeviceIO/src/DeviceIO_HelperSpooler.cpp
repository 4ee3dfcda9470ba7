// The spooler half of the device I/O helpers: printers, jobs and ports of the local spooler, and
// the USB printer interface behind a "USB%03d" port.
#include "DeviceIO/DeviceIO_Helper.h"

#include "DevIOTrace.h"
#include "deviceio/UsbPrintPort.h"
#include "plat/text.h"
#include "statusmon/Spooler.h"

namespace Alert::DevIO {

namespace {

// The monitor of a port that is neither a USB nor a TCP/IP port on Windows' dynamic ports.
constexpr const wchar_t* kDynamicMonitor = L"Dynamic Print Monitor";

// A job of the spooler as the library hands it out.
JOB_INFO_2W jobRecord(const std::wstring& printer, const Spooler::Job& job)
{
    JOB_INFO_2W out;
    out.jobId = job.id;
    out.printerName = printer;
    out.document = job.document;
    out.status = job.status;
    return out;
}

} // namespace

// The printer's count of unfinished jobs.
int DeviceIO_Helper::isSplJobTableEmpty(std::wstring printer)
{
    qvrdevio::Trace trace(L"DeviceIO_Helper::isSplJobTableEmpty");
    Spooler::Printer p;
    return Spooler::GetPrinter(printer, p) && p.jobsKnown && p.jobs == 0 ? TRUE : FALSE;
}

// Whether one of the printer's jobs has the id.
bool DeviceIO_Helper::CompareWithJobInfo(const std::wstring& printer, DWORD& jobId)
{
    std::vector<Spooler::Job> jobs;
    if (!Spooler::EnumJobs(printer, jobs))
        return false;
    for (const Spooler::Job& job : jobs)
        if (job.id == jobId)
            return true;
    return false;
}

// The printers in order; the first that holds the job names the record.
long DeviceIO_Helper::GetDevInfoFromJobID(DEV_INFO& info, DWORD jobId)
{
    qvrdevio::Trace trace(L"DeviceIO_Helper::GetDevInfoFromJobID");
    std::vector<Spooler::Printer> printers;
    if (!Spooler::EnumPrinters(printers))
        return kDevIOFailed;
    for (const Spooler::Printer& p : printers) {
        if (!CompareWithJobInfo(p.name, jobId))
            continue;
        info.printerName = p.name;
        info.portName = p.portName;
        info.driverName = p.driverName;
        break;
    }
    return 0;
}

// The job among the printer's.
long DeviceIO_Helper::GetJobInfo(std::wstring printer, DWORD jobId, JOB_INFO_2W& out)
{
    qvrdevio::Trace trace(L"DeviceIO_Helper::GetJobInfo");
    Spooler::Printer p;
    std::vector<Spooler::Job> jobs;
    if (!Spooler::GetPrinter(printer, p) || !Spooler::EnumJobs(printer, jobs))
        return kDevIOFailed;
    for (const Spooler::Job& job : jobs) {
        if (job.id == jobId) {
            out = jobRecord(printer, job);
            return 0;
        }
    }
    return kDevIOFailed;
}

// Every job of the printer.
long DeviceIO_Helper::GetAllJobsInfo(std::wstring printer, std::vector<JOB_INFO_2W>& out)
{
    qvrdevio::Trace trace(L"DeviceIO_Helper::GetAllJobsInfo");
    Spooler::Printer p;
    std::vector<Spooler::Job> jobs;
    if (!Spooler::GetPrinter(printer, p) || !Spooler::EnumJobs(printer, jobs))
        return kDevIOFailed;
    out.clear();
    for (const Spooler::Job& job : jobs)
        out.push_back(jobRecord(printer, job));
    return 0;
}

// The spooler's printer.
long DeviceIO_Helper::GetPrinterInfo(std::wstring printer, PRINTER_INFO_2W& out)
{
    qvrdevio::Trace trace(L"DeviceIO_Helper::GetPrinterInfo");
    std::vector<Spooler::Printer> printers;
    if (!Spooler::EnumPrinters(printers))
        return kDevIOFailed;
    for (const Spooler::Printer& p : printers) {
        if (p.name != printer)
            continue;
        Spooler::Printer counted;
        out.printerName = p.name;
        out.portName = p.portName;
        out.driverName = p.driverName;
        out.status = p.status;
        out.attributes = p.attributes;
        out.jobs = Spooler::GetPrinter(printer, counted) ? counted.jobs : p.jobs;
        return 0;
    }
    return kDevIOFailed;
}

// The printer's port.
long DeviceIO_Helper::GetPortNameByPrinterName(std::wstring printer, std::wstring& port)
{
    qvrdevio::Trace trace(L"DeviceIO_Helper::GetPortNameByPrinterName");
    PRINTER_INFO_2W info;
    if (GetPrinterInfo(printer, info) != 0)
        return kDevIOFailed;
    port = info.portName;
    return 0;
}

// The spooler's ports, the name compared exactly.
long DeviceIO_Helper::GetPortInfo(std::wstring port, PORT_INFO_2W& out)
{
    qvrdevio::Trace trace(L"DeviceIO_Helper::GetPortInfo");
    std::vector<Spooler::Port> ports;
    if (!Spooler::EnumPorts(ports))
        return kDevIOFailed;
    for (const Spooler::Port& p : ports) {
        if (p.name != port)
            continue;
        out.portName = p.name;
        out.monitorName = p.monitor;
        out.description = p.description;
        out.portType = p.type;
        return 0;
    }
    return kDevIOFailed;
}

// The port's monitor.
long DeviceIO_Helper::GetPortType(std::wstring port, PORT_TYPE& type)
{
    qvrdevio::Trace trace(L"DeviceIO_Helper::GetPortType");
    PORT_INFO_2W info;
    if (GetPortInfo(port, info) != 0)
        return kDevIOFailed;
    if (info.monitorName.find(L"USB") != std::wstring::npos)
        type = PT_USB;
    else if (info.monitorName == Spooler::kTcpMonitor)
        type = PT_NETWORK;
    else if (info.monitorName == kDynamicMonitor)
        type = PT_USB;
    else
        type = PT_OTHER;
    return 0;
}

// The attached printers' port numbers.
long DeviceIO_Helper::GetDeviceInterfaceInfo(std::wstring port, SP_DEVICE_INTERFACE_DETAIL_DATA_W& out)
{
    qvrdevio::Trace trace(L"DeviceIO_Helper::GetDeviceInterfaceInfo");
    std::unique_ptr<UsbPrintPort::InterfaceDetail> detail;
    if (UsbPrintPort::FindInterfacePath(port, detail) != UsbPrintPort::kOk || !detail)
        return kDevIONotAvailable;
    out.port = detail->port;
    out.devicePath = plat::fromUtf8(detail->port.path);
    return 0;
}

// Nothing to look up.
long DeviceIO_Helper::GetIpAddrByPortName()
{
    qvrdevio::Trace trace(L"DeviceIO_Helper::GetIpAddrByPortName");
    return kDevIOFailed;
}

} // namespace Alert::DevIO
