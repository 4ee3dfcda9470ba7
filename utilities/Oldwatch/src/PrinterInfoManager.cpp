#include "PrinterInfoManager.h"

#include <cwctype>

#include "ActiveWindow.h"
#include "CDataManager.h"
#include "CExecSnaprel.h"
#include "CMessageDlg.h"
#include "COldwatchApp.h"
#include "Oldwatch.h"
#include "plat/resolve.h"
#include "plat/text.h"
#include "plat/trace.h"

namespace oldwatch {
namespace {

bool contains(const std::wstring& text, std::wstring_view part)
{
    return text.find(part) != std::wstring::npos;
}

std::wstring upper(std::wstring text)
{
    return plat::toUpper(text);
}

} // namespace

void PrinterInfoManager::SetPrinterKey(const std::wstring& name, bool refresh)
{
    m_printerKey = Cut(name, 255);
    m_keyKind = kKeyPrinter;
    if (refresh)
        FindPrinters();
}

void PrinterInfoManager::SetPortKey(const std::wstring& port)
{
    m_portKey = Cut(port, 255);
    m_keyKind = kKeyPort;
}

void PrinterInfoManager::SetDriverKey(const std::wstring& driver)
{
    m_driverKey = Cut(driver, 255);
    m_keyKind = kKeyDriver;
}

// The screen print's enumeration with its retry.
bool PrinterInfoManager::FindPrinters()
{
    return snaprel::FindPrinters(m_printers, m_ports);
}

void PrinterInfoManager::SetTables(std::vector<Spooler::Printer> printers, std::vector<Spooler::Port> ports)
{
    m_printers = std::move(printers);
    m_ports = std::move(ports);
}

bool PrinterInfoManager::IsSupported(std::size_t i) const
{
    const std::wstring& port = m_printers[i].portName;
    return IsUSBPort2(i) || IsSupportedNetworkPort(port) || IsLPT(port);
}

// The key itself when it is of the kind asked for, else the field of the first printer on a
// supported port that the key names.
bool PrinterInfoManager::Lookup(unsigned char own, std::wstring Spooler::Printer::*field,
                                std::wstring& out) const
{
    if (m_keyKind == own) {
        out = own == kKeyPort ? m_portKey : m_driverKey;
        return true;
    }
    for (std::size_t i = 0; i < m_printers.size(); ++i) {
        const Spooler::Printer& p = m_printers[i];
        const bool keyed = m_keyKind == kKeyPrinter ? p.name == m_printerKey
                           : m_keyKind == kKeyPort  ? p.portName == m_portKey
                                                    : p.driverName == m_driverKey;
        if (keyed && IsSupported(i)) {
            out = p.*field;
            return true;
        }
    }
    return false;
}

bool PrinterInfoManager::GetPortName(std::wstring& out) const
{
    return Lookup(kKeyPort, &Spooler::Printer::portName, out);
}

bool PrinterInfoManager::GetDriverName(std::wstring& out) const
{
    return Lookup(kKeyDriver, &Spooler::Printer::driverName, out);
}

// The port table's entry of the printer's port, then the name, the type and the description.
bool PrinterInfoManager::IsUSBPort2(std::size_t printerIndex) const
{
    if (printerIndex >= m_printers.size())
        return false;
    const std::wstring& name = m_printers[printerIndex].portName;
    const Spooler::Port* port = nullptr;
    for (const Spooler::Port& p : m_ports)
        if (!p.name.empty() && p.name == name) {
            port = &p;
            break;
        }
    if (port == nullptr || port->monitor.empty())
        return false;
    if (!contains(name, L"USB") || contains(name, L":\\") || contains(name, L"\\\\") ||
        contains(name, L"LPT") || (port->type & 4) != 0)
        return false;
    return !contains(port->description, L"\\\\");
}

bool PrinterInfoManager::IsUSB(const std::wstring& port) const
{
    for (std::size_t i = 0; i < m_printers.size(); ++i)
        if (m_printers[i].portName == port && IsUSBPort2(i))
            return true;
    return false;
}

bool PrinterInfoManager::IsLPT(const std::wstring& port)
{
    for (const wchar_t* lpt : {L"LPT1:", L"LPT2:", L"LPT3:", L"LPT4:"})
        if (port.rfind(lpt, 0) == 0)
            return true;
    return false;
}

bool PrinterInfoManager::GetMonitorNameByPort(const std::wstring& port, std::wstring& out) const
{
    for (const Spooler::Port& p : m_ports)
        if (p.name == port) {
            out = p.monitor;
            return !out.empty();
        }
    return false;
}

bool PrinterInfoManager::IsSupportedNetworkPort(const std::wstring& port) const
{
    std::wstring monitor;
    return GetMonitorNameByPort(port, monitor) && gDataMgr.QuerySupportedNetworkPort(monitor);
}

bool PrinterInfoManager::IsSupportedNetworkPortByMgr(const std::wstring& port) const
{
    std::wstring monitor;
    if (!GetMonitorNameByPort(port, monitor) || App() == nullptr)
        return false;
    for (const std::wstring& m : App()->NetworkMonitors())
        if (m == monitor)
            return true;
    return false;
}

// The printers whose driver is the model's, by name or by one of the family's suffixes.
void PrinterInfoManager::GetPrinterNames(const std::wstring& model, std::vector<std::wstring>& out,
                                         std::size_t capacity) const
{
    out.clear();
    const COldwatchApp* app = App();
    const bool anyPort = app != nullptr && app->SmMode() != 0 && !app->IsOssin();
    for (std::size_t i = 0; i < m_printers.size() && out.size() < capacity; ++i) {
        const Spooler::Printer& p = m_printers[i];
        if (!anyPort && !IsUSBPort2(i) && !IsSupportedNetworkPortByMgr(p.portName) && !IsLPT(p.portName))
            continue;
        const std::wstring name = Cut(p.name, kNameUnits - 1);
        if (p.driverName == model) {
            out.push_back(name);
            continue;
        }
        if (contains(upper(p.driverName), L"UNIVERSAL") || app == nullptr)
            continue;
        for (const std::wstring& suffix : app->DriverSuffixes()) {
            if (out.size() >= capacity)
                break;
            if (plat::trim(std::wstring_view(model + L" " + suffix)) == p.driverName)
                out.push_back(name);
        }
    }
}

bool PrinterInfoManager::GetIPAddress(const std::wstring& printer, std::wstring& out)
{
    FindPrinters();
    for (std::size_t i = 0; i < m_printers.size(); ++i)
        if (m_printers[i].name == printer && !IsUSBPort2(i) &&
            GetIPAddressByName(out, m_printers[i].portName))
            return true;
    return false;
}

// The one row of the network-port monitors: the TCP/IP ports, whose address is their URI's host.
bool PrinterInfoManager::IsAddressMonitor(const std::wstring& port) const
{
    std::wstring monitor;
    return GetMonitorNameByPort(port, monitor) && monitor == Spooler::kTcpMonitor;
}

bool PrinterInfoManager::GetIPAddressFromReg(std::wstring& out, const std::wstring& port) const
{
    Spooler::TcpPort config;
    if (!IsAddressMonitor(port) || !Spooler::GetTcpPort(port, {}, config) || config.ipAddress.empty())
        return false;
    out = config.ipAddress;
    return true;
}

bool PrinterInfoManager::GetIPAddressByName(std::wstring& out, const std::wstring& port) const
{
    Spooler::TcpPort config;
    if (!IsAddressMonitor(port) || !Spooler::GetTcpPort(port, {}, config))
        return false;
    out = config.hostName.empty() ? config.ipAddress : config.hostName;
    return !out.empty();
}

// The first IPv4 result wins; IPv6 results only count when there is none.
int PrinterInfoManager::Is_IPv4_IPv6(const std::wstring& host)
{
    std::vector<plat::ResolvedAddress> results;
    if (plat::resolveHost(plat::toUtf8(host), AF_UNSPEC, results) != 0)
        return 0;
    bool six = false;
    for (const plat::ResolvedAddress& r : results) {
        if (r.family == AF_INET)
            return 2;
        six = six || r.family == AF_INET6;
    }
    return six ? 23 : 0;
}

// The screen print's rule without its title test; the manager's message when none counts.
bool PrinterInfoManager::IsForegroundWindow()
{
    snaprel::ActiveWindow window;
    if (snaprel::FindActiveWindow(window, false))
        return true;
    plat::trace("No Active Window. Please select a window and press the button again.");
    ShowManagerMessage(L"FATAL_ERR_TITLE",
                       L"No Active Window. Please select a window and press the button again.", L"OK_BUTTON");
    return false;
}

} // namespace oldwatch
