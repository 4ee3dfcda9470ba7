// The capability block of a device: what it supports and how long to wait for it.
#pragma once

#include <cstdint>
#include <string>

class DeviceCapsData {
public:
    DeviceCapsData();
    DeviceCapsData(const DeviceCapsData&) = default;
    DeviceCapsData& operator=(const DeviceCapsData&) = default;
    ~DeviceCapsData() = default;

    std::uint32_t bisprint;              // prints
    std::uint32_t bisscanner;            // scanner
    std::uint32_t bisfax;                // fax
    std::uint32_t bisrador;              // PC-fax interface present
    std::uint32_t bispdfprint;           // direct PDF printing
    std::uint32_t bispylo;               // web administration service
    std::uint32_t dadf;                  // duplex automatic document feeder
    std::uint32_t scrprt;                // screen print
    std::uint32_t scan2pc;               // scan to PC
    std::uint32_t fax2pc;                // fax to PC
    std::uint32_t drv_alert;             // driver alert
    std::uint32_t bishuel;               // colour device
    std::uint32_t jobaccounting;         // job accounting
    std::uint32_t autoconfig;            // auto configuration of the connection
    std::uint32_t bispwrnap;             // power save
    std::uint32_t bisshowdevicesettings; // device settings screens offered
    std::uint32_t bisshowlinktoprog;     // link to the web service shown
    std::uint32_t solutionsetting;       // solution settings
    std::uint32_t solutionsettinglink;   // web-service solution link
    std::uint32_t rebootafterupdate;     // reboot after firmware update
    std::uint32_t apo;                   // auto power off
    std::uint32_t rebootmaxtimeout;      // firmware-update reboot time-out
    std::uint32_t timeoutms;             // response time-out, milliseconds
    std::uint32_t bistrayinfo = 0;       // trays readable over USB
    std::wstring scan2pcversion;         // scan-to-PC interface version
    std::wstring fax2pcversion;          // fax-to-PC interface version
};
