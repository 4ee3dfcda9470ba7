// One spooler printer of a supported maker, as the spooler companion compares and saves it.
#pragma once

#include <string>
#include <vector>

struct SpoolerPrinterRecord {
    std::wstring name;
    std::wstring port;
    std::wstring ipaddress; // dotted IPv4 text of a network port; empty for a local one or when not found
    bool isnet = false;     // the port is a TCP/IP port
    std::wstring driver;
    std::wstring mfg;
    std::wstring model; // the driver's name again

    // The network address of a network printer whose address is known, else the port.
    std::wstring Key() const;
    // Same name, kind and driver (with case); the same address when both are network printers with
    // an address, else ports equal ignoring case.
    bool Equals(const SpoolerPrinterRecord& other) const;
    // Reads one "printer" element's text: its attributes (a missing one empty, isnet true only for
    // "1"); false when it does not parse.
    bool FromXml(const std::wstring& xml);
    // The "printer" element: the attributes in order, escaped, and " />".
    std::wstring ToXml() const;
};

using SpoolerPrinterList = std::vector<SpoolerPrinterRecord>;
