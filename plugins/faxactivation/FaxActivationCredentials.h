// The credentials of this PC on one device for fax to PC: the user it is registered under, the id
// of that registration and the instance number that completes the fax task's object id.
#pragma once

#include <string>

struct FaxActivationCredentials {
    std::wstring userid;
    std::wstring uniqueid;
    std::wstring instanceid;
};
