// Sends the alert mail: the recent alerts of every watched device, as HTML with inline icons, to
// the one or two addresses of the alert settings through the user's SMTP server.
#pragma once

#include <string>
#include <vector>

#include "tray/EmailAlertFormatter.h"

class SmtpClient;

class EmailAlertSender : public EmailAlertFormatter {
public:
    // The process-wide sender, made on first use under its lock.
    static EmailAlertSender* Instance();

    // The formatter, then the OEM texts.
    EmailAlertSender();

    // Sends one mail; true when the server took it for a recipient. The outcome is traced either
    // way. A mail the server did not take, or did not take for every recipient, leaves its reason
    // in LastFailure(). The alerts of a mail that went to nobody, or whose sender ended on the way,
    // go with the next one, which takes every alert since the first mail that failed as well as
    // those of the interval. One mail goes a tick for all the user's sessions: the send holds the
    // user's own lock, and one that finds this tick's mail taken sends nothing and answers true.
    bool Send();
    // Why the last mail did not reach its recipients; empty when it did, or when there was
    // nothing to send.
    const std::wstring& LastFailure() const { return failure_; }
    // What the user is told of the last send at the tray icon; empty when there is nothing to tell.
    // A mail that reached only some recipients names whom it reached and whom not; a history the
    // alert configuration library kept aside as damaged since the last notice is named.
    std::wstring Notice() const;
    // The product title, name and X-Mailer text of the OEM file.
    void LoadOemStrings();

    // The SMTP port (25; tests may use another).
    void SetPort(int port) { port_ = port; }

private:
    bool SendOnce();

    std::wstring productTitle_;
    std::wstring productName_;
    std::wstring xMailer_;
    std::wstring failure_;
    bool sent_ = false;
    std::vector<std::wstring> reached_;
    std::vector<std::wstring> refused_;
    std::vector<std::wstring> keptAside_;
    int port_ = 25;
};
