// Sends the alert mail: the recent alerts of every watched device, as HTML with inline icons, to
// the one or two addresses of the alert settings through the user's SMTP server.
#pragma once

#include <string>

#include "tray/EmailAlertFormatter.h"

class SmtpClient;

class EmailAlertSender : public EmailAlertFormatter {
public:
    // The process-wide sender, made on first use under its lock.
    static EmailAlertSender* Instance();

    // The formatter, then the OEM texts.
    EmailAlertSender();

    // Sends one mail; true when the server took it. The outcome is traced either way.
    bool Send();
    // The product title, name and X-Mailer text of the OEM file.
    void LoadOemStrings();

    // The SMTP port (25; tests may use another).
    void SetPort(int port) { port_ = port; }

private:
    std::wstring productTitle_;
    std::wstring productName_;
    std::wstring xMailer_;
    int port_ = 25;
};
