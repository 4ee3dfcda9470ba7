// A screen-print request of a printer: its device text, the spooler port it sits on ("USB001") and
// the mode (1 the whole screen, 2 the active window). The request prints on the first spooler queue
// of that port whose driver names the device text's model; without one the user is told in a box.
// Made for one request: its construction reads the spooler's queues and ports.
#pragma once

#include <string>
#include <vector>

#include "statusmon/Spooler.h"

namespace snaprel {

// The spooler's queues and ports as the screen print reads them: the queues, asked once more after
// 200 ms when the first ask fails, then their ports; false (a failed table left empty) when either
// cannot be had.
bool FindPrinters(std::vector<Spooler::Printer>& printers, std::vector<Spooler::Port>& ports);

} // namespace snaprel

class CExecSnaprel {
public:
    // Reads the queues and ports; when that fails the tables stay empty.
    CExecSnaprel();
    virtual ~CExecSnaprel() = default;

    // The spooler's queues and ports, asked once more after 200 ms when the first ask fails.
    bool FindPrinters();
    // Sets the model from the device text; always true.
    bool GetMDLFromDeviceId(const std::wstring& deviceText);
    // The request: model, port and mode; always 1.
    int InvokeScreenPrint(const std::wstring& deviceText, const std::wstring& portName, int mode);
    // Prints on the first queue of the port whose driver contains the model (both upper-cased); true
    // when a print was started. Mode 2 without an active window ends at once without a box.
    bool ExecScrPrtFunc(const std::wstring& model, const std::wstring& portName, int mode);
    // Whether there is a window "the active window" can mean.
    virtual bool IsForegroundWindow();
    // Captures ("-screen" or "-window", any letter case) and prints on the queue; false when that
    // failed.
    virtual bool StartScreenPrint(const std::wstring& printerName, const std::wstring& modeText);

    const std::wstring& PrinterName() const { return m_printerName; }
    const std::wstring& Model() const { return m_model; }
    const std::vector<Spooler::Printer>& Printers() const { return m_printers; }
    const std::vector<Spooler::Port>& Ports() const { return m_ports; }

private:
    std::wstring m_printerName;
    std::wstring m_portName;
    std::wstring m_model;
    std::wstring m_driverName;
    std::vector<Spooler::Printer> m_printers;
    std::vector<Spooler::Port> m_ports;
};
