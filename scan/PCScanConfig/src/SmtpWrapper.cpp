#include "SmtpWrapper.h"

#include "devicelist/NetworkAddress.h"

#include <plat/text.h>

// Nothing is open.
SmtpWrapper::~SmtpWrapper()
{
    if (connected_)
        Disconnect();
}

// The device list's resolution, which reads dotted text as it stands.
bool SmtpWrapper::ResolveHost(const std::string& host, std::string& address)
{
    std::wstring resolved;
    if (FAILED(ResolveHostAddress(plat::fromUtf8(host), resolved)))
        return false;
    address = plat::toUtf8(resolved);
    return true;
}

// No connection is ever made.
bool SmtpWrapper::Disconnect()
{
    connected_ = false;
    return true;
}
