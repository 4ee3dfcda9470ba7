// The spooler companion's check of the spooler's printers against SpoolerMon.xml: the printers of
// supported makers (their network ports' addresses found, duplicates merged), the saved list, and the
// start of the main program with "/udl" and the kind of change when the two differ.
#pragma once

#include <string>
#include <vector>

#include "SpoolerPrinterRecord.h"
#include "XmlDocument.h"
#include "statusmon/Spooler.h"

// Whether the port is a TCP/IP port of the spooler (one enumeration of the ports, or the one given).
bool IsTcpMonitorPort(const std::wstring& port);
bool IsTcpMonitorPort(const std::wstring& port, const std::vector<Spooler::Port>& ports);
// A TCP/IP port's IPv4 address: its host name resolved (kept when it is IPv4 text), else its IP
// address, else the port name when that is IPv4 text; empty when none is found.
std::wstring GetStandardTcpPortAddress(const std::wstring& port);
// Dotted IPv4 text: 7 to 15 characters, four groups of one to three digits each at most 255, not
// beginning with "0".
bool IsIPv4Text(const wchar_t* text);
// The first IPv4 address a name or address text resolves to, as dotted text.
bool ResolveHostToIPv4(const std::wstring& host, std::wstring& address);
// Sets a network record's address when it has a port and none yet; false when none is found.
bool FillPrinterAddress(SpoolerPrinterRecord& record);
// Each current record has an equal saved one, and the lists are as long.
bool ArePrinterListsEqual(const SpoolerPrinterList& current, const SpoolerPrinterList& saved);

class SpoolerListSync {
public:
    // The main program's file name from the OEM description.
    SpoolerListSync();

    // The spooler's printers of supported makers, duplicates merged; empty when it cannot be read.
    static void GetSpoolerPrinters(SpoolerPrinterList& printers);
    // One record a key (the last one listed wins), in ascending key order.
    static SpoolerPrinterList RemoveDuplicates(const SpoolerPrinterList& printers);
    // The data folder's SpoolerMon.xml.
    static std::wstring FilePath();

    // The saved list, duplicates merged; empty when the file is missing or broken.
    void LoadSavedPrinters(SpoolerPrinterList& printers);
    // The list a document holds, as LoadSavedPrinters reads it.
    static void ReadPrinters(const XmlDocument& doc, SpoolerPrinterList& printers);
    // Writes the list in place of the file, whole (a reader never sees it half written).
    void SavePrinters(const SpoolerPrinterList& printers);
    // Whether the spooler's list differs from the saved one; when it does and `save` is set, the
    // spooler's list is saved.
    bool CheckAndSave(bool save);
    // Starts the main program beside this one with the argument when the list changed; true.
    bool LaunchIfChanged(const std::wstring& argument);

private:
    std::wstring program_;
};
