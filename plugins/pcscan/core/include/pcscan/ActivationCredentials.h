// The credentials of this PC on one device: the scan-to-PC user, its PIN and the ids of this PC's
// registration with the device.
#pragma once

#include <string>

struct ActivationCredentials {
    std::wstring userid;
    std::wstring password;
    std::wstring instanceid;
    std::wstring uniqueid;
};
