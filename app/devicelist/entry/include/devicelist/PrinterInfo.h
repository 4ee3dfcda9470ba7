// One entry of the device list: what the program knows about one printer or multifunction device.
#pragma once

#include <cstdint>
#include <string>

#include "common/DeviceCapsData.h"

class PrinterInfo {
public:
    PrinterInfo() = default;
    PrinterInfo(const PrinterInfo&) = default;
    PrinterInfo& operator=(const PrinterInfo&) = default;

    // Whether two records are the same device: addresses, names, port and USB identity; for
    // spooler entries also the printer name, the host-name flag and the MAC address.
    bool operator==(const PrinterInfo& other) const;
    // Whether the device that answered at this record's address is another one: a serial number or
    // a MAC address that both records know differs.
    bool IsAnotherDevice(const PrinterInfo& answered) const;
    // Whether the other record is this record's device by its identity: the serial numbers both
    // known and equal, or, where a side lacks one, the MAC addresses both known and equal.
    bool IsSameIdentity(const PrinterInfo& other) const;
    // Whether an extended device identifier names a device that serves its information document.
    static bool isQVRSupportedDev(const std::wstring& extdevid);

    std::wstring serialnumber;
    std::wstring ipaddress;
    std::wstring portname;
    std::wstring printername;
    std::wstring modelname;
    std::wstring drivername;
    std::wstring manufacturer;
    std::wstring deviceid;
    std::wstring extdevid;
    std::wstring hostname;
    std::wstring ipv6absoluteaddr;
    std::wstring macaddress;
    std::uint32_t statusfetchtick = 0; // tick count of the last status read; 0 when never
    std::wstring fullmodelname;
    std::uint32_t isusb = 0;
    std::uint32_t entryword = 0; // copied with the record, read by no one
    std::uint32_t isinfoavailable = 0;
    std::uint32_t isipv6 = 0;
    std::int32_t uniqueid = 0; // 0: the empty record, no device
    std::uint16_t productid = 0;
    std::uint16_t vendorid = 0;
    DeviceCapsData caps;      // the device's capabilities
    std::uint32_t status = 5; // 2 answers, 3 warning, 4 error, 5 no answer
    std::uint32_t bisfromspooler = 0;
    std::uint32_t isqvrsupported = 0;
    std::string devicepath;
    std::int32_t entryword1 = -1;
    std::int32_t entryword2 = -1;
    std::int32_t scrprt_taskid = -1;
    std::int32_t entryword3 = -1;
    std::uint8_t selectedmark = 0;
    std::int32_t entryword4 = -1;
    std::uint8_t capsreadfailed = 0;
    std::uint32_t displayhostname = 0;
    std::uint32_t bissilentinstall = 0;
    std::uint8_t rawstatus[8] = {}; // the last 8 status bytes read
};
