// The connection record of one scan-to-PC or fax-to-PC job: which device it is for.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct tagS2PC_ConnectionInfo {
    std::uint32_t dwUsbId;      // USB events: vendor id high, product id low
    char arcMFG[256];           // fax from a USB device: the manufacturer
    char arcModelName[256];     // USB events: the model
    char arcIPAddress[40];      // network events: the device address
    char arcDeviceRegPath[260]; // scan events: the device record's key path
};
#pragma pack(pop)
static_assert(sizeof(tagS2PC_ConnectionInfo) == 816);
