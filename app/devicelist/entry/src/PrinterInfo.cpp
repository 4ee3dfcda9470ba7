#include "devicelist/PrinterInfo.h"

#include "plat/nocase.h"
#include "plat/text.h"

#include <cwctype>

namespace {

// Equal texts, letter case aside.
bool sameNoCase(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && plat::toLower(a) == plat::toLower(b);
}

// The hexadecimal digits of a MAC address, in lower case, without separators.
std::wstring macDigits(const std::wstring& mac)
{
    std::wstring digits;
    for (wchar_t c : mac)
        if (std::iswxdigit(c))
            digits += plat::lowerChar(c);
    return digits;
}

// Both texts known and different, letter case aside.
bool bothKnownAndDiffer(const std::wstring& a, const std::wstring& b)
{
    return !a.empty() && !b.empty() && !sameNoCase(a, b);
}

} // namespace

// The same device: the identity fields agree, and for spooler entries the spooler's own ones too.
bool PrinterInfo::operator==(const PrinterInfo& o) const
{
    bool same = sameNoCase(ipaddress, o.ipaddress) && bisfromspooler == o.bisfromspooler &&
                sameNoCase(modelname, o.modelname) && sameNoCase(manufacturer, o.manufacturer) &&
                sameNoCase(serialnumber, o.serialnumber) && sameNoCase(portname, o.portname) &&
                isusb == o.isusb && productid == o.productid && vendorid == o.vendorid &&
                isipv6 == o.isipv6 && sameNoCase(hostname, o.hostname) &&
                sameNoCase(ipv6absoluteaddr, o.ipv6absoluteaddr);
    if (!same || bisfromspooler == 0)
        return same;
    return sameNoCase(printername, o.printername) && displayhostname == o.displayhostname &&
           macaddress == o.macaddress;
}

// The serial numbers, then the MAC addresses.
bool PrinterInfo::IsAnotherDevice(const PrinterInfo& answered) const
{
    return bothKnownAndDiffer(serialnumber, answered.serialnumber) ||
           bothKnownAndDiffer(macDigits(macaddress), macDigits(answered.macaddress));
}

// The serial numbers where both sides know them, else the MAC addresses.
bool PrinterInfo::IsSameIdentity(const PrinterInfo& other) const
{
    if (!serialnumber.empty() && !other.serialnumber.empty())
        return sameNoCase(serialnumber, other.serialnumber);
    const std::wstring mine = macDigits(macaddress), theirs = macDigits(other.macaddress);
    return !mine.empty() && mine == theirs;
}

// Whether the identifier contains "QVR" (exact case).
bool PrinterInfo::isQVRSupportedDev(const std::wstring& extdevid)
{
    return extdevid.find(L"QVR") != std::wstring::npos;
}
