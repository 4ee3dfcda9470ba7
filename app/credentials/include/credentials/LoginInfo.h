// A device log-in as the credential store reads and writes it.
#pragma once

#include <string>

struct LoginInfo {
    std::wstring deviceKey; // the device the log-in belongs to (its IP address text), may be empty
    std::wstring userId;
    std::wstring password;
};
