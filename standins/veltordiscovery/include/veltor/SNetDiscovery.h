// Network discovery of one device by its address: the IEEE 1284 identifier of the Printer Port
// Monitor MIB gives vendor and model, the Printer MIB the serial number, the interface table the
// MAC address.
#pragma once

#include <string>

#include "veltor/SNetDeviceInfo.h"

namespace VeltorFramework::DiscoverySDK {

class SNetDiscovery {
public:
    // The objects asked.
    static constexpr const wchar_t* kDeviceIdOid = L"1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1";
    static constexpr const wchar_t* kSerialOid = L"1.3.6.1.2.1.43.5.1.1.17.1";
    static constexpr const wchar_t* kMacOid = L"1.3.6.1.2.1.2.2.1.6.1";
    // The depth that reads every value; a smaller one only checks that the device answers.
    static constexpr int kFullQuery = 250;

    // The kinds of device sought and the transport (both kept, neither narrows an address query).
    SNetDiscovery(int kinds, int protocol) : kinds_(kinds), protocol_(protocol) {}

    void setCommunity(const std::wstring& community) { community_ = community; }
    // 0 IPv4, 1 IPv6.
    void setProtocol(int protocol) { protocol_ = protocol; }
    int protocol() const { return protocol_; }

    // Asks the device at the address; true when it answered its identifier. With kFullQuery or
    // more, the serial number and the MAC address are read too and the info is filled.
    bool findDeviceByIP(const std::wstring& address, SNetDeviceInfo& info, int depth);

private:
    int kinds_;
    int protocol_;
    std::wstring community_ = L"public";
};

} // namespace VeltorFramework::DiscoverySDK
