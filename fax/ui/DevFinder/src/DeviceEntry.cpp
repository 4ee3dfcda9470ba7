// The device id's reading and the address order.
#include "DeviceEntry.h"

#include <faxcommon/AddressLookup.h>
#include <faxcommon/DeviceIdText.h>

#include <QString>

#include <arpa/inet.h>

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
    switch (ka) {
    case IPv4: {
        std::uint32_t va = 0, vb = 0;
        faxaddr::ResolveIPv4Address(a, &va);
        faxaddr::ResolveIPv4Address(b, &vb);
        return Sign(static_cast<long long>(ntohl(va)) - static_cast<long long>(ntohl(vb)));
    }
    case IPv6: {
        faxaddr::IPv6AddressRecord ra{}, rb{};
        faxaddr::ResolveFirstIPv6Address(a, &ra);
        faxaddr::ResolveFirstIPv6Address(b, &rb);
        return Sign(std::memcmp(ra.address, rb.address, sizeof ra.address));
    }
    default:
        return QString::compare(QString::fromStdWString(a), QString::fromStdWString(b), Qt::CaseInsensitive);
    }
}
