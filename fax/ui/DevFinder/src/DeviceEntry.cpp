// The device id's reading and the address order.
#include "DeviceEntry.h"

#include <faxcommon/AddressLookup.h>
#include <faxcommon/DeviceIdText.h>

#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstring>

void ReadDeviceId(DeviceEntry& entry, const std::string& deviceId)
{
    entry.deviceId = deviceId;
    const auto items = SplitDeviceId(deviceId);
    auto model = items.find("MODEL");
    if (model == items.end())
        model = items.find("MDL");
    if (model != items.end())
        entry.model = model->second;
    const auto mode = items.find("MODE");
    entry.faxCapable = mode != items.end() && mode->second.find("FAX") != std::string::npos;
}

namespace {

enum Kind { HostName = 0, IPv4 = 1, IPv6 = 2 };

Kind KindOf(const std::wstring& address)
{
    if (faxaddr::IsValidIPv4Address(address))
        return IPv4;
    if (faxaddr::IsValidIPv6Address(address))
        return IPv6;
    return HostName;
}

int Sign(long long v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

} // namespace

int CompareAddresses(const std::wstring& a, const std::wstring& b)
{
    const Kind ka = KindOf(a), kb = KindOf(b);
    if (ka != kb)
        return ka < kb ? -1 : 1;
    // Address texts are compared by the addresses they read as.
    const plat::ResolvedAddress ra = faxaddr::ReadNumericAddress(a), rb = faxaddr::ReadNumericAddress(b);
    switch (ka) {
    case IPv4: {
        const std::uint32_t va = reinterpret_cast<const sockaddr_in*>(&ra.address)->sin_addr.s_addr;
        const std::uint32_t vb = reinterpret_cast<const sockaddr_in*>(&rb.address)->sin_addr.s_addr;
        return Sign(static_cast<long long>(ntohl(va)) - static_cast<long long>(ntohl(vb)));
    }
    case IPv6:
        return Sign(std::memcmp(&reinterpret_cast<const sockaddr_in6*>(&ra.address)->sin6_addr,
                                &reinterpret_cast<const sockaddr_in6*>(&rb.address)->sin6_addr, 16));
    default:
        return QString::compare(QString::fromStdWString(a), QString::fromStdWString(b), Qt::CaseInsensitive);
    }
}
