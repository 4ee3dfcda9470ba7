// Names of the port results.
#include "device/ISDevicePort.h"

namespace VeltorFramework::Common {

const wchar_t* devicePortResultName(int result)
{
    switch (result) {
    case SUCCESS:
        return L"SUCCESS";
    case UNKNOWN:
        return L"UNKNOWN";
    case MISUSE:
        return L"MISUSE";
    case NOT_SUPPORTED:
        return L"NOT_SUPPORTED";
    case ACCESS_ERROR:
        return L"ACCESS_ERROR";
    case TIMEOUT:
        return L"TIMEOUT";
    case IO_ERROR:
        return L"IO_ERROR";
    case CORRUPTED:
        return L"CORRUPTED";
    default:
        return L"UNDEFINED";
    }
}

} // namespace VeltorFramework::Common
