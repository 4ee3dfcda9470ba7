// The fax-to-PC mail sender: the stored fax goes to the user's mail account (the alert e-mail
// settings' SMTP server) as an attachment, with recipients, subject and text from the compose
// dialog. Without a usable account nothing is sent.
#pragma once

#include <string>
#include <vector>

namespace s2pcfax {

// The account mail is sent from.
struct MailAccount {
    std::string server; // host name or address
    int port = 25;
    std::string from;   // the sender's address
    bool login = false;
    std::string user;
    std::string password; // wiped with the mailer
};

class CMailer {
public:
    // The account of the alert e-mail settings; none when they name no server or sender, or a login
    // without its name or password.
    CMailer();
    // The given account.
    explicit CMailer(MailAccount account);
    virtual ~CMailer();
    CMailer(const CMailer&) = delete;
    CMailer& operator=(const CMailer&) = delete;

    // Empties the attachment list; 0.
    virtual int Clear();
    // Appends a file to the attachments; 0.
    virtual int AddAttachment(const std::wstring& path);
    // Shows the compose dialog (the address, when not empty, as its recipient) and sends one message
    // with the attachments unless the user cancels; then empties the list in every case. 0 when the
    // message was sent, 1 when not (LastError says why); a failure after the user pressed Send is
    // shown in a message box with the server's reason.
    virtual int SendMail(const std::string& address);

    // Whether an account is there to send from.
    bool HasAccount() const { return hasAccount_; }
    const std::vector<std::wstring>& Attachments() const { return attachments_; }
    // The last send's failure; empty after a success.
    const std::string& LastError() const { return lastError_; }

private:
    void Use(MailAccount account);

    bool hasAccount_ = false;
    MailAccount account_;
    std::vector<std::wstring> attachments_;
    std::string lastError_;
};

} // namespace s2pcfax
