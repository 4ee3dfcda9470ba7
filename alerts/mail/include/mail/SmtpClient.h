// The suite's SMTP client over libcurl: the server check (EHLO, NOOP, QUIT), the login check
// (EHLO, AUTH, NOOP, QUIT) and the sending of an HTML mail with inline pictures as
// multipart/related. Transport rule: STARTTLS whenever the server offers it; a login goes only over
// TLS unless the server is on a loopback address. Every call is bounded by the time-outs.
#pragma once

#include <string>
#include <vector>

#include "mail/SmtpMessage.h"

class SmtpClient {
public:
    // The server as the user typed it (a name or address) and the port.
    SmtpClient(std::string host, int port = 25);
    ~SmtpClient();
    SmtpClient(const SmtpClient&) = delete;
    SmtpClient& operator=(const SmtpClient&) = delete;

    // The connection and the reading of each answer; both bound every call.
    void SetTimeouts(long connectMs, long readMs);
    // The login of the next calls; an empty user means none. The password is wiped with the client.
    void SetLogin(const std::string& user, const std::string& password);

    // Whether the server answers (no login is made).
    bool VerifyConnection();
    // Whether the server takes the login.
    bool VerifyLogin();
    // Sends the mail to every recipient the server takes; false with LastError() when it was not
    // taken for any. The recipients it refused are in RefusedRecipients() either way.
    bool Send(const SmtpMessage& message);

    // The last failure's text; empty after a success.
    const std::string& LastError() const { return lastError_; }
    // The recipients the last send's server refused, each with its answer ("a@b (550 ...)").
    const std::vector<std::string>& RefusedRecipients() const { return refused_; }
    // The refused recipients on one line, comma-separated.
    std::string RefusedText() const;
    // Whether every address the host resolves to is a loopback address (so a clear login may go).
    static bool IsLoopbackHost(const std::string& host);

private:
    // Runs one session: NOOP unless a message is given; false with the error kept.
    bool Run(bool login, const SmtpMessage* message);

    std::string host_;
    int port_;
    long connectMs_ = 10000;
    long readMs_ = 20000;
    std::string user_;
    std::string password_;
    std::string lastError_;
    std::vector<std::string> refused_;
};
