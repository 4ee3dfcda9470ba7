// The test mail and the SMTP check before a save.
#include <thread>

#include "AlertSettingsLogic.h"
#include "EmailAlertFormatter.h"
#include "MailChecks.h"
#include "OEMFramework/COEMManager.h"
#include "common/XmlText.h"
#include "mail/SmtpClient.h"
#include "plat/secret.h"
#include "plat/text.h"
#include "plat/trace.h"

namespace {

// The texts the test mail may show, translated before the worker starts.
const wchar_t* const kMailTexts[] = {
    L"Please enter valid email id !",
    L"Please select atleast one email id",
    L"Email 1 is not valid !",
    L"Email 2 is not valid !",
    L"Please enter User ID !",
    L"Please enter Password !",
    L"Unable to connect to smtp server !",
    L"Invalid smtp server authentication details !",
    L"Test email message",
    L"A test mail has been sent successfully .",
    L"Unable to send test mail. Please check the server configuration !",
    L"SMTP server address is not found on the network. Be sure that:",
    L"1. The Server is up and running.",
    L"2. The Network is connected.",
    L"3. The Server is properly configured.",
    L"4. SMTP Server Address is correct.",
};

// The sender name and X-Mailer of the OEM description, read once per process.
struct OemMailTexts {
    std::wstring productTitle;
    std::wstring xMailer;
};
const OemMailTexts& oemMailTexts()
{
    static const OemMailTexts texts = [] {
        OemMailTexts t;
        COEMManager oem;
        oem.Initialize();
        oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_title", t.productTitle);
        oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.email_header_xmailer", t.xMailer);
        oem.UnInitialize();
        return t;
    }();
    return texts;
}

// An element of the request, empty when absent.
std::wstring tag(const std::wstring& request, const wchar_t* name)
{
    std::wstring value;
    XmlText::GetTagValue(request, name, value);
    return value;
}

// A failure's result and its debugger line.
bool fail(std::wstring& result, const std::wstring& message, unsigned type, const char* where)
{
    result = FormatMessageResult(message, type);
    if (where != nullptr)
        plat::tracef("AlertSettingsLogic::OnTestEmailBtnClick1%s: result:%s", where,
                     plat::toUtf8(result).c_str());
    return false;
}

} // namespace

// The stored password does not outlive the test.
AlertSettingsLogic::TestMailTexts::~TestMailTexts()
{
    plat::wipeSecret(storedPassword);
}

// The test runs on a worker while the loading dialog is up; every SMTP session of the worker is
// bounded by its time-outs, so the join below ends.
void AlertSettingsLogic::OnTestEmailClick(std::wstring data, std::wstring& answer)
{
    testRequest_ = data;
    plat::wipeSecret(data);
    PrepareTestMail();
    std::thread worker(&AlertSettingsLogic::TestEmailThreadProc, this, testRequest_);
    if (m_uiManager != nullptr)
        m_uiManager->ShowLoadingDialog(102, kTestMailDialog);
    worker.join();
    plat::wipeSecret(testRequest_);
    testTexts_.reset();
    answer.clear();
}

// The worker: the result shown, the loading dialog closed.
void AlertSettingsLogic::TestEmailThreadProc(std::wstring request)
{
    std::wstring result;
    OnTestEmailBtnClick1(request, result);
    plat::wipeSecret(request);
    const std::size_t tilde = result.rfind(L'~');
    if (tilde != std::wstring::npos && m_uiManager != nullptr)
        m_uiManager->ShowMessageBox(result.substr(0, tilde),
                                    static_cast<unsigned>(WideToInt(result.substr(tilde + 1))), nullptr);
    if (m_uiManager != nullptr)
        m_uiManager->CloseLoadingDialog(kTestMailDialog);
}

// Translations, body and stored log-in, on the UI thread.
void AlertSettingsLogic::PrepareTestMail()
{
    testTexts_ = std::make_unique<TestMailTexts>();
    for (const wchar_t* text : kMailTexts)
        testTexts_->translations[text] = Localized(text);
    EmailAlertFormatter formatter(*record_, [this](const std::wstring& t) { return Localized(t); });
    testTexts_->body = formatter.TestBody();
    testTexts_->contentIds = formatter.ContentIds();
    testTexts_->storedUserId = record_->smtpUserId;
    testTexts_->storedPassword = record_->smtpPassword;
    oemMailTexts();
}

// A prepared translation (the worker's), else a fresh one.
std::wstring AlertSettingsLogic::Tr(const std::wstring& text) const
{
    if (testTexts_) {
        auto it = testTexts_->translations.find(text);
        return it != testTexts_->translations.end() ? it->second : text;
    }
    return Localized(text);
}

// The test with the worker's copies, made here for a call outside a test run.
bool AlertSettingsLogic::OnTestEmailBtnClick1(const std::wstring& request, std::wstring& result)
{
    const bool own = !testTexts_;
    if (own)
        PrepareTestMail();
    const bool sent = RunTestMail(request, result);
    if (own)
        testTexts_.reset();
    return sent;
}

// Checks in order, then the connection, the log-in and the mail.
bool AlertSettingsLogic::RunTestMail(const std::wstring& request, std::wstring& result)
{
    const std::wstring server = tag(request, L"server");
    const std::wstring email1 = tag(request, L"email1");
    const std::wstring email2 = tag(request, L"email2");
    std::wstring userId = tag(request, L"userid");
    std::wstring password;
    if (!XmlText::GetTagValue(request, L"password", password) && userId == testTexts_->storedUserId)
        password = testTexts_->storedPassword;
    const bool auth = tag(request, L"authentication") == L"1";
    const bool use1 = tag(request, L"email1enabled") == L"1";
    const bool use2 = tag(request, L"email2enabled") == L"1";
    const std::wstring tab = L"\t";

    if (!IsUsableServer(server)) {
        std::wstring text;
        GetServerNotFoundText(text);
        return fail(result, text, 48, nullptr);
    }
    if (use1 && email1.empty())
        return fail(result, Tr(L"Please enter valid email id !") + tab, 48, "(email1)");
    if (!use1 && !use2)
        return fail(result, Tr(L"Please select atleast one email id") + L"  !     ", 48, "");
    if (use2 && email2.empty())
        return fail(result, Tr(L"Please enter valid email id !") + tab, 48, "(email2)");
    if (use1 && !IsValidEmailAddress(email1))
        return fail(result, Tr(L"Email 1 is not valid !") + tab, 48, "(email1 not valid)");
    if (use2 && !IsValidEmailAddress(email2))
        return fail(result, Tr(L"Email 2 is not valid !") + tab, 48, "(email2 not valid)");
    if (auth && userId.empty())
        return fail(result, Tr(L"Please enter User ID !") + tab, 48, "(userid)");
    if (auth && password.empty())
        return fail(result, Tr(L"Please enter Password !") + tab, 48, "(password)");

    SmtpClient client(plat::toUtf8(server));
    client.SetTimeouts(kTestConnectMs, kTestReadMs);
    if (!client.VerifyConnection()) {
        plat::tracef("AlertSettingsLogic::OnTestEmailBtnClick1: Failed to connect to SMTP server: %s",
                     client.LastError().c_str());
        return fail(result, Tr(L"Unable to connect to smtp server !") + tab, 48, nullptr);
    }
    if (auth) {
        std::string secret = plat::toUtf8(password);
        client.SetLogin(plat::toUtf8(userId), secret);
        std::fill(secret.begin(), secret.end(), '\0');
        plat::wipeSecret(password);
        if (!client.VerifyLogin()) {
            plat::tracef("AlertSettingsLogic::OnTestEmailBtnClick1: Auth Failed:%s",
                         client.LastError().c_str());
            return fail(result, Tr(L"Invalid smtp server authentication details !") + tab, 48, nullptr);
        }
    }
    const std::wstring to = use1 && !email1.empty() ? email1 : email2;
    SmtpMessage message;
    message.fromName = plat::toUtf8(oemMailTexts().productTitle);
    message.fromAddress = plat::toUtf8(to);
    message.to = {plat::toUtf8(to)};
    message.subject = plat::toUtf8(Tr(L"Test email message"));
    message.headers = {{"X-Mailer", plat::toUtf8(oemMailTexts().xMailer)}};
    message.html = plat::toUtf8(testTexts_->body);
    for (const auto& [file, id] : testTexts_->contentIds)
        message.related.push_back({plat::toUtf8(id), file});
    if (!client.Send(message)) {
        plat::tracef("AlertSettingsLogic::OnTestEmailBtnClick1: Send Failed: %s", client.LastError().c_str());
        return fail(result, Tr(L"Unable to send test mail. Please check the server configuration !") + tab,
                    48, nullptr);
    }
    plat::tracef("AlertSettingsLogic::OnTestEmailBtnClick1: Send Succeeded: %s", to.empty() ? "" : "sent");
    result = FormatMessageResult(Tr(L"A test mail has been sent successfully .") + tab, 64);
    return true;
}

// The record's e-mail settings: server, recipients, and the log-in when one is asked for.
bool AlertSettingsLogic::CheckEmailAlertAuth()
{
    const AlertSettingsRecord* r = record_.get();
    if (r == nullptr || !r->emailAlertEnabled)
        return true;
    const std::wstring tab = L"\t";
    if (!IsUsableServer(r->smtpServer)) {
        std::wstring text;
        GetServerNotFoundText(text);
        Message(text, 48);
        return false;
    }
    if (!r->email1Enabled && !r->email2Enabled) {
        Message(Localized(L"Please select atleast one email id") + tab, 48);
        return false;
    }
    if ((r->email1Enabled && (r->email1Address.empty() || !IsValidEmailAddress(r->email1Address))) ||
        (r->email2Enabled && (r->email2Address.empty() || !IsValidEmailAddress(r->email2Address)))) {
        Message(Localized(L"Please enter valid email id !") + tab, 48);
        return false;
    }
    if (!r->smtpAuthRequired)
        return true;
    if (r->smtpUserId.empty()) {
        Message(Localized(L"Please enter User ID !") + tab, 48);
        return false;
    }
    if (r->smtpPassword.empty()) {
        Message(Localized(L"Please enter Password !") + tab, 48);
        return false;
    }
    SmtpClient client(plat::toUtf8(r->smtpServer));
    client.SetTimeouts(kCheckTimeoutMs, kCheckTimeoutMs);
    if (!client.VerifyConnection()) {
        plat::tracef("AlertSettingsLogic::CheckEmailAlertAuth: Failed to connect to SMTP server:%s",
                     client.LastError().c_str());
        Message(Localized(L"Unable to connect to smtp server !") + tab, 48);
        return false;
    }
    client.SetLogin(plat::toUtf8(r->smtpUserId), plat::toUtf8(r->smtpPassword));
    if (client.VerifyLogin())
        return true;
    plat::tracef("AlertSettingsLogic::CheckEmailAlertAuth: Failed SMTP Login Verification:%s",
                 client.LastError().c_str());
    Message(Localized(L"Invalid smtp server authentication details !") + tab, 48);
    return false;
}

// Five translated lines.
void AlertSettingsLogic::GetServerNotFoundText(std::wstring& text)
{
    text.clear();
    for (const wchar_t* line :
         {L"SMTP server address is not found on the network. Be sure that:",
          L"1. The Server is up and running.", L"2. The Network is connected.",
          L"3. The Server is properly configured.", L"4. SMTP Server Address is correct."})
        text += Tr(line) + L"\n";
}
