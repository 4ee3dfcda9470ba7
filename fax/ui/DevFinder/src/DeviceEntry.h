// One device a search reported: its address, what its IEEE 1284 device id tells, and the
// orders in which the device list sorts its entries.
#pragma once

#include <string>

struct DeviceEntry {
    std::wstring address;  // as reported or typed
    std::string model;     // "MODEL", else "MDL" of the device id (code page text)
    std::wstring location; // the engine's location property; empty when it has none
    std::string deviceId;  // the whole id as received (code page text)
    bool faxCapable = false;
};

// Takes the device id into the entry: the id itself, the model when the id names one (else the
// model stays), and the fax flag ("MODE" containing "FAX", letter case counting).
void ReadDeviceId(DeviceEntry& entry, const std::string& deviceId);

// Address order: host names (without regard to case), then IPv4 addresses by value, then IPv6
// addresses by their bytes. Negative, 0 or positive.
int CompareAddresses(const std::wstring& a, const std::wstring& b);
