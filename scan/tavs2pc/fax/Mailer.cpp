// The fax-to-PC mail sender over the suite's SMTP client.
#include "Mailer.h"

#include "LocalizedTexts.h"
#include "MailComposeDlg.h"
#include "TavS2PCLog.h"
#include "plat/path.h"

#include <common/XmlText.h>
#include <controls/QVRMessageBox.h>
#include <mail/SmtpClient.h>
#include <plat/text.h>
#include <tray/AlertSettingsMgr.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace s2pcfax {
namespace {

// An OK box with the error icon.
constexpr unsigned kErrorBox = 0x10;

std::string u8(const std::wstring& text)
{
    return plat::toUtf8(plat::trim(std::wstring_view(text)));
}

// The server text "host" or "host:port".
void splitServer(const std::string& text, MailAccount& account)
{
    account.server = text;
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || text.find(':') != colon)
        return; // no port, or an IPv6 address
    const std::string port = text.substr(colon + 1);
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return;
    const int n = std::stoi(port);
    if (n > 0 && n < 65536) {
        account.server = text.substr(0, colon);
        account.port = n;
    }
}

// The text as the HTML body: characters escaped, lines kept.
std::string htmlOf(const std::string& text)
{
    std::string out = "<html><body><pre style=\"font-family:sans-serif\">";
    XmlText::AppendEscapedAttribute(out, text);
    return out + "</pre></body></html>";
}

// The type of a stored fax by its extension.
std::string mimeTypeOf(const std::wstring& path)
{
    const std::wstring extension = plat::toLowerAscii(plat::toWide(plat::toPath(path).extension()));
    if (extension == L".pdf")
        return "application/pdf";
    if (extension == L".tif" || extension == L".tiff")
        return "image/tiff";
    return "application/octet-stream";
}

void wipe(std::string& secret)
{
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

// The box telling the user the mail was not sent, with the server's reason; without a display
// nobody could answer it, and its text goes to the trace.
void ShowFailure(const std::string& reason)
{
    const std::wstring text =
        s2pc::LocalizedText(L"FaxToPC", L"FXMAILFAIL", L"The received fax could not be sent by mail:") +
        L"\n" + plat::fromUtf8(reason);
    QVRMessageBox box(nullptr, L"Fax To PC", text, kErrorBox, L"");
    box.DoModalOrTrace(L"[FaxToPC]");
}

} // namespace

CMailer::CMailer()
{
    AlertSettingsMgr* settings = AlertSettingsMgr::Instance();
    if (settings == nullptr)
        return;
    MailAccount account;
    splitServer(u8(settings->smtpServer), account);
    const std::string email1 = settings->email1Enabled ? u8(settings->email1) : std::string();
    const std::string email2 = settings->email2Enabled ? u8(settings->email2) : std::string();
    account.from = !email1.empty() ? email1 : email2;
    account.login = settings->smtpAuthRequired;
    account.user = u8(settings->smtpUserId);
    account.password = plat::toUtf8(settings->smtpPassword);
    Use(std::move(account));
}

CMailer::CMailer(MailAccount account)
{
    Use(std::move(account));
}

void CMailer::Use(MailAccount account)
{
    account_ = std::move(account);
    hasAccount_ = !account_.server.empty() && !account_.from.empty() &&
                  (!account_.login || (!account_.user.empty() && !account_.password.empty()));
    if (!hasAccount_)
        S2PC_TRACE("[FaxToPC] CMailer: no mail account");
}

CMailer::~CMailer()
{
    wipe(account_.password);
    Clear();
}

int CMailer::Clear()
{
    attachments_.clear();
    return 0;
}

int CMailer::AddAttachment(const std::wstring& path)
{
    attachments_.push_back(path);
    return 0;
}

int CMailer::SendMail(const std::string& address)
{
    lastError_.clear();
    bool sent = false;
    if (!hasAccount_) {
        lastError_ = "no mail account";
    } else {
        MailComposeDlg dialog(plat::fromUtf8(address), attachments_);
        if (dialog.Run() != 1) {
            lastError_ = "cancelled";
        } else {
            SmtpMessage message;
            message.fromAddress = account_.from;
            message.to = dialog.Recipients();
            message.subject = dialog.Subject();
            message.html = htmlOf(dialog.Text());
            for (const std::wstring& a : attachments_)
                message.attachments.push_back({plat::toUtf8(a), mimeTypeOf(a)});
            if (message.to.empty()) {
                lastError_ = "no recipient";
            } else {
                SmtpClient client(account_.server, account_.port);
                if (account_.login)
                    client.SetLogin(account_.user, account_.password);
                sent = client.Send(message);
                if (!sent)
                    lastError_ = client.LastError();
            }
            // The user pressed Send: what went wrong is shown.
            if (!sent)
                ShowFailure(lastError_);
        }
    }
    if (!lastError_.empty())
        S2PC_TRACE("[FaxToPC] CMailer::SendMail: %s", lastError_.c_str());
    Clear();
    return sent ? 0 : 1;
}

} // namespace s2pcfax
