// The network port of an IPv6 printer: the device's job table of 53-character records, matched to
// this computer's (and, for a shared printer, also the print server's) IPv6 addresses.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "plat/resolve.h"
#include "statusmon/NetworkPrinterPort.h"

class IPv6NetworkPrinterPort : public NetworkPrinterPort {
public:
    static constexpr std::size_t kRecordLength = 53;
    static constexpr int kMaxHostAddresses = 100;

    IPv6NetworkPrinterPort(const std::wstring& portName, const std::wstring& printerName,
                           const std::wstring& modelName, const std::wstring& networkAddress,
                           const std::wstring& community);

    int GetJobTable() override;
    void ConvertNetJob() override;
    int GetHostIPAddress() override;
    int GetSharedPrinterHostIPAddress() override;
    // 1 when the address text is one of the host addresses (compared as binary addresses).
    int CompareHostIPv6Address(const std::wstring& text);

    int GetHostAddressCount() const { return m_nHostIPv6AddressCount; }

private:
    // Appends the IPv6 addresses of a name while fewer than 100 are kept.
    int appendAddressesOf(const std::string& name);
    int appendAddresses(const std::vector<plat::ResolvedAddress>& found);

    int m_nHostIPv6AddressCount = 0;
    std::array<std::array<std::uint8_t, 16>, kMaxHostAddresses> m_byHostIPv6Address{};
};
