// The configuration server's mail connection class, used only to turn a device's host name into
// its IPv4 address; it sends no mail.
#pragma once

#include <string>

class SmtpWrapper {
public:
    SmtpWrapper() = default;
    virtual ~SmtpWrapper();
    SmtpWrapper(const SmtpWrapper&) = delete;
    SmtpWrapper& operator=(const SmtpWrapper&) = delete;

    // The dotted IPv4 address of a name (one trailing line feed dropped) or of dotted text; false,
    // address unchanged, when nothing is found.
    bool ResolveHost(const std::string& host, std::string& address);
    // Ends a mail connection; there is none to end here. True.
    bool Disconnect();

private:
    bool connected_ = false;
};
