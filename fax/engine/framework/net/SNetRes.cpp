// Names and errno table of the network layer's results.
#include "net/SNetRes.h"

#include <cerrno>

namespace VeltorFramework::NetSDK {

const wchar_t* netResName(int res)
{
    switch (res) {
    case SUCCESS:
        return L"SUCCESS";
    case UNKNOWN:
        return L"UNKNOWN";
    case MISUSE:
        return L"MISUSE";
    case NOT_SUPPORTED:
        return L"NOT_SUPPORTED";
    case ADDRESS_ERROR:
        return L"ADDRESS_ERROR";
    case NO_CONNECTION:
        return L"NO_CONNECTION";
    case TIMEOUT:
        return L"TIMEOUT";
    default:
        return L"UNDEFINED";
    }
}

SNetRes netResFromErrno(int error)
{
    switch (error) {
    case 0:
        return SUCCESS;
    case EFAULT:
    case EINVAL:
    case EMSGSIZE:
    case EISCONN:
        return MISUSE;
    case ENOPROTOOPT:
    case EPROTONOSUPPORT:
    case ESOCKTNOSUPPORT:
    case EOPNOTSUPP:
    case EAFNOSUPPORT:
        return NOT_SUPPORTED;
    case EADDRINUSE:
    case EADDRNOTAVAIL:
        return ADDRESS_ERROR;
    case ENETUNREACH:
    case ENETRESET:
    case ECONNABORTED:
    case ECONNRESET:
    case ENOTCONN:
    case ESHUTDOWN:
    case EPIPE:
    case ECONNREFUSED:
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return NO_CONNECTION;
    case ETIMEDOUT:
        return TIMEOUT;
    default:
        return UNKNOWN;
    }
}

} // namespace VeltorFramework::NetSDK
