// The record of one device as the UI manager hands it out: who it is and how to reach it.
#pragma once

#include <cstdint>
#include <string>

#include "common/DeviceCapsData.h"

class DeviceData {
public:
    DeviceData();
    DeviceData(const DeviceData&) = default;
    DeviceData& operator=(const DeviceData&) = default;
    ~DeviceData() = default;

    std::wstring serialnumber;
    std::wstring ipaddress;
    std::wstring portname;
    std::wstring printername;
    std::wstring modelname;
    std::wstring manufacturer;
    std::wstring deviceid;
    std::wstring extdevid;
    std::wstring hostname;
    std::wstring ipv6absoluteaddr;
    std::wstring fullmodelname;
    std::wstring macaddress;
    std::uint32_t isusb;
    std::uint32_t spare;     // no reader
    std::uint32_t entryword; // copied from the device-list entry
    std::uint32_t isinfoavailable;
    std::uint32_t isipv6;
    std::int32_t uniqueid; // 0 when no device is selected
    std::uint16_t productid;
    std::uint16_t vendorid;
    DeviceCapsData devicecaps;
    std::uint32_t status; // 0 idle, 1 sleep, 2 active, 5 disconnected, ...
    std::uint32_t bisfromspooler;
    std::uint32_t isqvrsupported;
    std::string devicetext; // 8-bit text of the entry
    std::uint8_t selected;  // the entry is the selected device
    std::uint8_t entryflag; // copied from the entry
    std::uint32_t displayhostname;
    std::int32_t entryvalue; // copied from the entry
    std::uint32_t entrypair[2]; // the 8 status bytes the device list last read
    std::int32_t scrprt_taskid; // below 1 when there is no screen-print task
    std::int32_t entryvalues[3];
    std::uint32_t bissilentinstall;
    std::uint32_t entrylast; // copied from the entry
};
