// What the fax dialogs read of the fax printer: its print server (none: this computer), its port
// and its attributes.
#pragma once

#include <faxcommon/PrinterInfo.h>

#include <plat/types.h>

#include <functional>
#include <string>

using faxutil::PRINTER_ATTRIBUTE_LOCAL;

struct FaxPrinterInfo {
    bool loaded = false;
    bool hasServer = false; // the printer names a print server
    std::wstring serverName;
    std::wstring portName;
    DWORD attributes = 0;

    // The server for the fax pipes: the printer's, else this computer ("\\.").
    std::wstring PipeServer() const { return hasServer ? serverName : std::wstring(L"\\\\."); }
};

// Reads the printer's data from the print scheduler; a failure leaves the record empty (not loaded).
HRESULT QueryFaxPrinter(const std::wstring& printer, FaxPrinterInfo& out);
// Replaces the reader (a test's printers); an empty function restores the spooler's.
void SetFaxPrinterReader(std::function<HRESULT(const std::wstring&, FaxPrinterInfo&)> reader);
// The folder of FaxDialogs.so, where its sibling programs and libraries lie.
std::wstring FaxDialogsFolder();
