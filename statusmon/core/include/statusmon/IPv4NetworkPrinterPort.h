// The network port of an IPv4 printer: the device's job table of 29-character records, matched to
// any of this computer's IPv4 addresses (or, for a shared printer, the print server's).
#pragma once

#include <string>
#include <vector>

#include "plat/resolve.h"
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

    // This computer's first address padded with "." to 15 characters.
    const std::wstring& GetHostAddressField() const { return m_szHostIPAddress; }
    // Every own address as a record's field.
    const std::vector<std::wstring>& GetHostAddressFields() const { return m_hostFields; }
    // An address's record field: its text padded with "." to 15 characters.
    static std::wstring PaddedField(const std::string& address);

private:
    // The fields of the addresses; 1, or 0 (15 dots shown) for none.
    int takeAddresses(const std::vector<plat::ResolvedAddress>& addresses);
    bool isOwnRecord(const std::wstring& record) const;

    std::wstring m_szHostIPAddress;
    std::vector<std::wstring> m_hostFields;
};
