// The network port of an IPv4 printer: the device's job table of 29-character records, matched to
// this computer's (or, for a shared printer, the print server's) IPv4 address.
#pragma once

#include "statusmon/NetworkPrinterPort.h"

class IPv4NetworkPrinterPort : public NetworkPrinterPort {
public:
    static constexpr std::size_t kRecordLength = 29;

    IPv4NetworkPrinterPort(const std::wstring& portName, const std::wstring& printerName,
                           const std::wstring& modelName, const std::wstring& networkAddress,
                           const std::wstring& community);

    int GetJobTable() override;
    void ConvertNetJob() override;
    int GetHostIPAddress() override;
    int GetSharedPrinterHostIPAddress() override;

    // This computer's address padded with "." to 15 characters.
    const std::wstring& GetHostAddressField() const { return m_szHostIPAddress; }

private:
    // The padded field of the first IPv4 address of a name; 1, or 0 with 15 dots.
    int paddedAddressOf(const std::string& name);
    // The padded field of an address text (15 dots for none); 1 when one was given.
    int padAddress(const std::string& dotted);

    std::wstring m_szHostIPAddress;
};
