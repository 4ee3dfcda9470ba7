#include "devicelist/PrinterInfo.h"

#include "plat/text.h"

namespace {

// Equal texts, letter case aside.
bool sameNoCase(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && plat::toLower(a) == plat::toLower(b);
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

// Whether the identifier contains "QVR" (exact case).
bool PrinterInfo::isQVRSupportedDev(const std::wstring& extdevid)
{
    return extdevid.find(L"QVR") != std::wstring::npos;
}
