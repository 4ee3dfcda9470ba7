// The spooler as the status monitor reads it: CUPS's queues, their ports and their jobs, in the
// shapes of the printer, port and job records the monitor was made for.
//
// A queue's port is named from its device URI: usb:// queues "USB%03d" (the platform's port of the
// URI's serial number), socket, lpd, ipp, ipps and http queues "IP_<host>", wsd://<uuid> queues
// "WSD-<uuid>"; any other queue's port is its URI. A TCP/IP port's configuration is its URI's host
// (a numeric host as the IP address, else as the host name) and the "Community" of snmp.conf in the
// scheduler's ServerRoot ($CUPS_SERVERROOT, else /etc/cups; "public" when none).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plat/types.h"

class Spooler {
public:
    // Printer attribute and status bits, job status bits.
    static constexpr DWORD kAttributeWorkOffline = 0x400;
    static constexpr DWORD kPrinterPaused = 0x1;
    static constexpr DWORD kJobPaused = 0x1;
    static constexpr DWORD kJobSpooling = 0x8;
    static constexpr DWORD kJobPrinting = 0x10;
    static constexpr DWORD kJobOffline = 0x20;
    static constexpr DWORD kJobPrinted = 0x80;
    static constexpr DWORD kJobDeleted = 0x100;
    static constexpr DWORD kJobBlocked = 0x200;
    static constexpr DWORD kJobComplete = 0x1000;

    // Monitor names of the port kinds.
    static constexpr const wchar_t* kUsbMonitor = L"USB Print Monitor";
    static constexpr const wchar_t* kTcpMonitor = L"TCPMON.DLL";
    static constexpr const wchar_t* kWsdMonitor = L"WSD Port Monitor";
    static constexpr const wchar_t* kLocalMonitor = L"Local Port";

    struct Printer {
        std::wstring name;
        std::wstring portName;
        std::wstring driverName;
        std::wstring deviceUri;
        DWORD attributes = 0;
        DWORD status = 0;
        DWORD jobs = 0;
        bool jobsKnown = false; // `jobs` is the scheduler's count of the queue's unfinished jobs
    };
    struct Port {
        std::wstring name;
        std::wstring monitor;
        std::wstring description;
        DWORD type = 0;
    };
    struct Job {
        DWORD id = 0;
        std::wstring document;
        DWORD status = 0;
    };
    // A TCP/IP port's configuration.
    struct TcpPort {
        std::wstring hostName;  // the URI's host when it is a name
        std::wstring ipAddress; // the URI's host when it is numeric
        std::wstring community; // "SNMP Community"
    };

    // The scheduler's queues; false when it cannot be asked. `server`, when given, is a print
    // server whose scheduler is asked on port 631; else the one CUPS_SERVER names.
    static bool EnumPrinters(std::vector<Printer>& printers, const std::wstring& server = {});
    // Every port of the queues, once each; false when the scheduler cannot be asked.
    static bool EnumPorts(std::vector<Port>& ports, const std::wstring& server = {});
    // One queue by name (without its port name), with its count of unfinished jobs; false when it is
    // not there or the scheduler cannot be asked.
    static bool GetPrinter(const std::wstring& name, Printer& printer);
    // A poll's question of one queue: GetPrinter's name check, state and job count, without its URI
    // and driver (left empty). Sent when made and its answer read when asked for, so that the
    // caller can do other work while the scheduler answers. It goes whole (without waiting for "100
    // Continue") on a connection of the thread's own, kept between questions; Read asks through the
    // library's connection when it could not be sent or was not answered with OK.
    class PrinterQuery {
    public:
        explicit PrinterQuery(const std::wstring& name);
        ~PrinterQuery();
        PrinterQuery(const PrinterQuery&) = delete;
        PrinterQuery& operator=(const PrinterQuery&) = delete;
        // The queue as GetPrinter reads it, URI and driver aside; once.
        bool Read(Printer& printer);

    private:
        std::wstring name_;
        void* http_ = nullptr; // the connection while its answer is due
    };
    // The scheduler's (or the user's lpoptions') default queue; empty when there is none.
    static std::wstring DefaultPrinterName();
    // The queue's unfinished jobs; false when the scheduler cannot be asked.
    static bool EnumJobs(const std::wstring& printer, std::vector<Job>& jobs);
    // The configuration of a TCP/IP port of the queues; false when no queue has that port.
    static bool GetTcpPort(const std::wstring& port, const std::wstring& server, TcpPort& config);

    // The port name and the monitor of a device URI.
    static std::wstring PortNameOf(const std::wstring& deviceUri);
    static std::wstring MonitorOf(const std::wstring& deviceUri);
    // The SNMP community of snmp.conf in the ServerRoot; "public" when it names none.
    static std::wstring SnmpCommunity();
    // The job status bits of an IPP job state and its reasons.
    static DWORD JobStatusOf(int ippJobState, bool incoming);

private:
    static bool enumerate(std::vector<Printer>& printers, const std::wstring& server, bool portNames);
};
