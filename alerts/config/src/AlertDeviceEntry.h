// One device of the saved device list as the alert configuration library uses it.
#pragma once

#include <string>

#include "plat/types.h"

struct AlertDeviceEntry {
    std::wstring printername;
    std::wstring modelname;
    std::wstring drivername;
    std::wstring portname;
    std::wstring ipaddress;
    std::wstring hostname;
    bool displayhostname = false;
    bool bisfromspooler = false;
    bool isusb = false;
    ULONG ulPollingcount_ = 0;
    ULONG ulLatencyTime_ = 0;
    ULONG ulPollingInterval_ = 0;

    // The text naming the device in tavinfo.xml: the port of a USB device, else the host name
    // when the entry shows it and has one, else the IP address.
    std::wstring Key() const
    {
        if (isusb)
            return portname;
        return displayhostname && !hostname.empty() ? hostname : ipaddress;
    }
};
