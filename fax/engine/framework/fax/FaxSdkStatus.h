// Results of the fax protocol, the device's report result codes, and the mappings into them.
#pragma once

#include "device/SDevice.h"

#include <cstdint>

namespace VeltorFramework::FaxSDK {

enum FaxSdkStatus : std::uint8_t {
    SUCCESS = 0,
    DEVICE_BUSY = 1,
    DEVICE_MEMORY_FULL = 2,
    DEVICE_JOB_FULL = 3,
    JOB_ACCOUNT_DENIED = 4,
    LOGIN_FAIL = 5,
    INVALID_PARAMETERS = 6,
    ALREADY_OPENED = 7,
    NOT_OPENED = 8,
    SECURITY_ERROR = 9,
    AUTHENTICATION_ERROR = 10,
    USER_ID_OR_PASSWORD_IS_EMPTY = 11,
    NO_PERMISSION = 12,
    EXCEEDED_ACCOUNT_QUOTA = 13,
    ALL_PAGES_ALREADY_SENDED = 14,
    CANCEL = 15,
    WRONG_USAGE_FAX_SDK = 16,
    ERROR = 17,
    DEVICE_TIMEOUT = 18,
    DEVICE_ACCESS_ERROR = 19,
    DEVICE_IO_ERROR = 20,
    NOT_SUPPORTED = 21,
    FAX_BLOCK = 22,
};

enum FaxReportResult : std::uint32_t {
    NORMAL = 0,
    NO_ANSWER = 1,
    LINE_ERROR = 2,
    LINE_BUSY = 3,
    STOP_PRESSED = 4,
    MEMORY_FULL = 5,
    PERMISSION_FAIL = 6,
    DEVICE_ERROR = 7,
};

// The status's name, or null for a value outside the table.
const wchar_t* faxSdkStatusName(int status);
// The report result's name, or null for a value outside the table.
const wchar_t* faxReportResultName(std::uint32_t result);
FaxSdkStatus deviceResultToFaxStatus(Common::SDeviceRes res);
// A device result code as a report result.
FaxReportResult toFaxReportResult(std::uint8_t code);

} // namespace VeltorFramework::FaxSDK
