// The manager's questions about the spooler's printers, on a snapshot of its printer and port
// tables: a printer's port and driver, a model's printers, the kind of a port, its monitor and its
// network address, whether a host text names an IPv4 or IPv6 address, and the foreground rule.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "statusmon/Spooler.h"

namespace oldwatch {

class PrinterInfoManager {
public:
    // Which key text the lookups start from.
    static constexpr unsigned char kKeyPrinter = 204;
    static constexpr unsigned char kKeyPort = 203;
    static constexpr unsigned char kKeyDriver = 202;
    // The room of one name in the list GetPrinterNames fills.
    static constexpr std::size_t kNameUnits = 221;

    PrinterInfoManager() = default;
    virtual ~PrinterInfoManager() = default;

    // The printer name as the key (kind 204), cut to 255 characters; the tables are read again first
    // when asked.
    void SetPrinterKey(const std::wstring& name, bool refresh = false);
    void SetPortKey(const std::wstring& port);
    void SetDriverKey(const std::wstring& driver);
    // The spooler's queues and ports, as the screen print reads them; false leaves empty tables.
    virtual bool FindPrinters();
    // The tables, as given (the tests' port tables).
    void SetTables(std::vector<Spooler::Printer> printers, std::vector<Spooler::Port> ports);
    const std::vector<Spooler::Printer>& Printers() const { return m_printers; }
    const std::vector<Spooler::Port>& Ports() const { return m_ports; }

    // The key's port, or the port of the first printer on a supported port with the key's name or
    // driver; false when there is none.
    bool GetPortName(std::wstring& out) const;
    // The same for the driver.
    bool GetDriverName(std::wstring& out) const;
    // The printer's port is a plain USB port: not a file, a share, a parallel or a redirected port,
    // nor a print server's.
    bool IsUSBPort2(std::size_t printerIndex) const;
    bool IsUSB(const std::wstring& port) const;
    // "LPT1:" to "LPT4:" (as written) begin the name.
    static bool IsLPT(const std::wstring& port);
    bool GetMonitorNameByPort(const std::wstring& port, std::wstring& out) const;
    // The port's monitor is in the manager data's supported network ports.
    bool IsSupportedNetworkPort(const std::wstring& port) const;
    // The port's monitor is one of the data file's network monitors.
    bool IsSupportedNetworkPortByMgr(const std::wstring& port) const;
    // The printers of a model, each cut to kNameUnits - 1 characters, at most `capacity`.
    void GetPrinterNames(const std::wstring& model, std::vector<std::wstring>& out,
                         std::size_t capacity) const;
    // Reads the tables again, then the network address of the printer's port; false for a USB
    // port or one without an address.
    bool GetIPAddress(const std::wstring& printer, std::wstring& out);
    // A network port's address (its URI's numeric host), and its host (the name, else the address).
    bool GetIPAddressFromReg(std::wstring& out, const std::wstring& port) const;
    bool GetIPAddressByName(std::wstring& out, const std::wstring& port) const;
    // 2 when the host resolves to an IPv4 address, 23 when only to IPv6 ones, 0 when not at all.
    static int Is_IPv4_IPv6(const std::wstring& host);
    // Whether a window is in front (its title not counted); without one the manager says so.
    virtual bool IsForegroundWindow();

private:
    // The row of the port monitors whose ports have network addresses; null for any other.
    bool IsAddressMonitor(const std::wstring& port) const;
    bool Lookup(unsigned char own, std::wstring Spooler::Printer::*field, std::wstring& out) const;
    // Whether a port is one the manager supports: USB, a supported network port or parallel.
    bool IsSupported(std::size_t printerIndex) const;

    std::wstring m_printerKey;
    std::wstring m_portKey;
    std::wstring m_driverKey;
    unsigned char m_keyKind = kKeyPrinter;
    std::vector<Spooler::Printer> m_printers;
    std::vector<Spooler::Port> m_ports;
};

} // namespace oldwatch
