// A network device over SNMP as the alert program asks it: the device I/O library's reader with the
// community stored for the user (else "public") in place of the record's, and one retry.
#pragma once

#include <string>

#include "DeviceIO/NWAlDeviceIO.h"
#include "alertcore/DEV_INFO.h"

namespace Alert {

// The record with the alert program's community: the stored one, else "public".
DEV_INFO WithStoredCommunity(const DEV_INFO& device);

class NWAlDeviceIO : public DevIO::NWAlDeviceIO {
public:
    // The record and the target with the stored community, a 1-second time-out and one retry; 0.
    long Initialize(const DEV_INFO& device);
};

} // namespace Alert
