#include "CExecSnaprel.h"

#include "ActiveWindow.h"
#include "ScreenCapture.h"
#include "UsbPrintRecord.h"
#include "plat/clock.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <cups/cups.h>

#include <cwctype>
#include <string>

namespace {

constexpr std::uint64_t kRetryMs = 200;

// The text in capitals.
std::wstring upper(std::wstring text)
{
    return plat::toUpper(text);
}

// The scheduler's last error, for the traces.
int lastError()
{
    return static_cast<int>(cupsLastError());
}

// The frame of the print notices.
const std::string kRule = "\n" + std::string(69, '=') + "\n";

} // namespace

// The tables at once.
CExecSnaprel::CExecSnaprel()
{
    if (!FindPrinters())
        plat::trace("CExecSnaprel - FindPrinters() failed");
}

// Queues with one retry, then ports.
bool snaprel::FindPrinters(std::vector<Spooler::Printer>& printers, std::vector<Spooler::Port>& ports)
{
    printers.clear();
    ports.clear();
    if (!Spooler::EnumPrinters(printers)) {
        plat::tracef("EnumPrinters Error, %d", lastError());
        plat::sleepMs(kRetryMs);
        plat::trace("Try to EnumPrinters() to recovery error");
        if (!Spooler::EnumPrinters(printers)) {
            plat::tracef("EnumPrinters Error, %d", lastError());
            plat::trace("In second time, EnumPrinters() failed");
            printers.clear();
            return false;
        }
        plat::trace("In second, EnumPrinters() is success");
    }
    if (!Spooler::EnumPorts(ports)) {
        ports.clear();
        plat::tracef("Get Last Error : [%d]", lastError());
        return false;
    }
    plat::tracef("printers %zu, ports %zu", printers.size(), ports.size());
    return true;
}

// The tables of the request.
bool CExecSnaprel::FindPrinters()
{
    return snaprel::FindPrinters(m_printers, m_ports);
}

// The model rule of the device text.
bool CExecSnaprel::GetMDLFromDeviceId(const std::wstring& deviceText)
{
    m_model = snaprel::ModelFromDeviceId(deviceText);
    return true;
}

// Model, port, then the print.
int CExecSnaprel::InvokeScreenPrint(const std::wstring& deviceText, const std::wstring& portName, int mode)
{
    GetMDLFromDeviceId(deviceText);
    m_portName = portName;
    if (!ExecScrPrtFunc(m_model, portName, mode))
        plat::trace("CExecSnaprel::InvokeScreenPrint - ExecScrPrtFunc() failed");
    return 1;
}

// The first queue of the port with the model in its driver; the boxes when none.
bool CExecSnaprel::ExecScrPrtFunc(const std::wstring& model, const std::wstring& portName, int mode)
{
    bool portFound = false;
    bool driverFound = false;
    for (const Spooler::Printer& p : m_printers) {
        m_driverName = p.driverName;
        plat::trace(L"Before Upper DriverName in ExecScrPrtFunc " + m_driverName);
        m_driverName = upper(m_driverName);
        plat::trace(L"After Upper DriverName in ExecScrPrtFunc " + m_driverName);
        const std::wstring mdl = upper(model);
        plat::trace(L"After Upper MDL_VALUE in ExecScrPrtFunc " + mdl);
        if (p.portName.empty() || !plat::equalsNoCaseAscii(p.portName, portName))
            continue;
        portFound = true;
        if (m_driverName.find(mdl) == std::wstring::npos)
            continue;
        plat::trace(L"MDL_VALUE Inside Success found " + m_driverName);
        driverFound = true;
        if (mode == 1) {
            m_printerName = p.name;
            if (!StartScreenPrint(m_printerName, L"-screen")) {
                plat::trace("\nCExecSnaprel::ExecScrPrtFunc - StartScreenPrint failed for ScreenPrint ");
                return false;
            }
            plat::trace(
                kRule +
                "\nFullScreen screen print request is received for printer,\nScreenPrint parameters are: " +
                plat::toUtf8(m_printerName) + ",\nprinting FullScreen please wait..." + kRule);
            return true;
        }
        if (mode == 2) {
            if (!IsForegroundWindow())
                return false;
            m_printerName = p.name;
            if (!StartScreenPrint(m_printerName, L"-window")) {
                plat::trace(
                    "\nCExecSnaprel::ExecScrPrtFunc - StartScreenPrint failed for Active Window Print ");
                return false;
            }
            plat::trace(kRule +
                        "\nActiveWindow screen print request is received for printer, \nScreenPrint "
                        "parameters are: " +
                        plat::toUtf8(m_printerName) + ",\nprinting ActiveWindow please wait..." + kRule);
            return true;
        }
    }
    if (!driverFound)
        snaprel::ShowScreenPrintBox(L"Printer driver is not installed, please install the driver...");
    if (!portFound)
        snaprel::ShowScreenPrintBox(L"USB Printer is not found. Please add the printer");
    return false;
}

// The display's active window, its title counted.
bool CExecSnaprel::IsForegroundWindow()
{
    plat::trace("Inside PrinterInfoManager::IsForegroundWindow()");
    snaprel::ActiveWindow window;
    if (snaprel::FindActiveWindow(window, true)) {
        plat::trace("Found Active Window...");
        return true;
    }
    plat::trace("No Active Window. Please select a window and press the button again.");
    return false;
}

// The capture of the mode.
bool CExecSnaprel::StartScreenPrint(const std::wstring& printerName, const std::wstring& modeText)
{
    plat::trace("\n Entered CExecSnaprel::StartScreenPrint()");
    bool ok = true;
    if (plat::equalsNoCaseAscii(modeText, L"-screen")) {
        ok = snaprel::CaptureAndPrint(snaprel::CaptureMode::Screen, printerName);
        if (!ok)
            plat::trace("\n - \n Failed to print Fullscreen");
    } else if (plat::equalsNoCaseAscii(modeText, L"-window")) {
        ok = snaprel::CaptureAndPrint(snaprel::CaptureMode::ForegroundWindow, printerName);
        if (!ok)
            plat::trace("\n - \n Failed to print ActiveWindow");
    }
    plat::trace("\n Exited CExecSnaprel::StartScreenPrint()");
    return ok;
}
