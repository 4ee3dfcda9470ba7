// Names and mappings of the fax protocol's results.
#include "fax/FaxSdkStatus.h"

namespace VeltorFramework::FaxSDK {

const wchar_t* faxSdkStatusName(int status)
{
    static const wchar_t* const names[] = {
        L"SUCCESS",
        L"DEVICE_BUSY",
        L"DEVICE_MEMORY_FULL",
        L"DEVICE_JOB_FULL",
        L"JOB_ACCOUNT_DENIED",
        L"LOGIN_FAIL",
        L"INVALID_PARAMETERS",
        L"ALREADY_OPENED",
        L"NOT_OPENED",
        L"SECURITY_ERROR",
        L"AUTHENTICATION_ERROR",
        L"USER_ID_OR_PASSWORD_IS_EMPTY",
        L"NO_PERMISSION",
        L"EXCEEDED_ACCOUNT_QUOTA",
        L"ALL_PAGES_ALREADY_SENDED",
        L"CANCEL",
        L"WRONG_USAGE_FAX_SDK",
        L"ERROR",
        L"DEVICE_TIMEOUT",
        L"DEVICE_ACCESS_ERROR",
        L"DEVICE_IO_ERROR",
        L"NOT_SUPPORTED",
        L"FAX_BLOCK",
    };
    if (status < 0 || status >= static_cast<int>(sizeof names / sizeof names[0]))
        return nullptr;
    return names[status];
}

const wchar_t* faxReportResultName(std::uint32_t result)
{
    static const wchar_t* const names[] = {L"NORMAL",       L"NO_ANSWER",   L"LINE_ERROR",      L"LINE_BUSY",
                                           L"STOP_PRESSED", L"MEMORY_FULL", L"PERMISSION_FAIL", L"DEVICE_ERROR"};
    return result < 8 ? names[result] : nullptr;
}

FaxSdkStatus deviceResultToFaxStatus(Common::SDeviceRes res)
{
    using Common::SDeviceRes;
    switch (res) {
    case SDeviceRes::SUCCESS:
        return SUCCESS;
    case SDeviceRes::MISUSE:
        return WRONG_USAGE_FAX_SDK;
    case SDeviceRes::NOT_SUPPORTED:
        return NOT_SUPPORTED;
    case SDeviceRes::ACCESS_ERROR:
        return DEVICE_ACCESS_ERROR;
    case SDeviceRes::TIMEOUT:
        return DEVICE_TIMEOUT;
    case SDeviceRes::IO_ERROR:
        return DEVICE_IO_ERROR;
    default:
        return ERROR;
    }
}

FaxReportResult toFaxReportResult(std::uint8_t code)
{
    switch (code) {
    case 0:
        return NORMAL;
    case 1:
        return NO_ANSWER;
    case 7:
        return LINE_ERROR;
    case 10:
        return LINE_BUSY;
    case 13:
        return STOP_PRESSED;
    case 14:
        return MEMORY_FULL;
    case 39:
        return PERMISSION_FAIL;
    default:
        return DEVICE_ERROR;
    }
}

} // namespace VeltorFramework::FaxSDK
