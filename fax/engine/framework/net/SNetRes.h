// Results of the network layer, their names and the system errors behind them.
#pragma once

namespace VeltorFramework::NetSDK {

enum SNetRes {
    SUCCESS = 0,
    UNKNOWN = 1,
    MISUSE = 2,
    NOT_SUPPORTED = 3,
    ADDRESS_ERROR = 4,
    NO_CONNECTION = 5,
    TIMEOUT = 6,
};

// The result's name for log lines; "UNDEFINED" for other values.
const wchar_t* netResName(int res);
// The result of a socket call's errno (0 is SUCCESS).
SNetRes netResFromErrno(int error);

} // namespace VeltorFramework::NetSDK
