// A real SMTP server for tests (Debian's python3-aiosmtpd, run by Debian's /usr/bin/python3) on a loopback
// address of its own and port 25 unless another is asked for: AUTH LOGIN and PLAIN over plain loopback for
// one login (or, asked for, STARTTLS required with a test certificate and the login only over TLS),
// and every message it took kept with its envelope. Stopped (by its pid) with the object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qvrtest/child.h"
#include "qvrtest/loopback.h"

namespace qvrtest {

class SmtpPeer {
public:
    // One message as the server took it.
    struct Mail {
        std::string from;              // envelope sender
        std::vector<std::string> rcpt; // envelope recipients
        bool authenticated = false;    // the session had logged in
        bool authAfterTls = false;     // the login came over TLS
        std::string data;              // the message as sent
    };

    // Starts the server for the login (none when the user is empty); throws when it does not start.
    // With `starttls` the server makes a certificate for its address (openssl, in its own folder).
    explicit SmtpPeer(const std::string& user = {}, const std::string& password = {}, std::uint16_t port = 25,
                      bool starttls = false);
    ~SmtpPeer();
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    const std::string& ip() const { return address_.ip(); }
    std::uint16_t port() const { return port_; }
    // The certificate of the STARTTLS mode (PEM), empty without it.
    std::filesystem::path certificate() const { return certificate_; }
    // The messages taken so far, in order.
    std::vector<Mail> Mails() const;
    // From now on the server refuses these recipients at RCPT (550), taking the others.
    void RefuseRecipients(const std::vector<std::string>& addresses) const;
    // Waits up to the time-out until `count` messages were taken.
    bool WaitForMails(std::size_t count, std::uint32_t timeoutMs) const;

private:
    LoopbackAddress address_;
    std::uint16_t port_;
    std::filesystem::path folder_;
    std::filesystem::path certificate_;
    std::unique_ptr<Child> child_;
};

} // namespace qvrtest
