#include "tray/EmailAlertSender.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <OEMFramework/COEMManager.h>

#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "alertbase/Localize.h"
#include "common/FileUtil.h"
#include "common/Singleton.h"
#include "common/StringUtil.h"
#include "mail/SmtpClient.h"
#include "plat/clock.h"
#include "plat/named.h"
#include "plat/registry.h"
#include "plat/secret.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "tray/AlertSettingsMgr.h"
#include "tray/Pennant_Helper.h"

namespace {

namespace fs = std::filesystem;

// Blanks and tabs at both ends removed.
std::wstring trimmed(const std::wstring& text)
{
    const std::size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos)
        return {};
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

// UTF-8 for the traces.
std::string u8(const std::wstring& text)
{
    return plat::toUtf8(text);
}

// Whether a picture can be read for the mail.
bool readable(const std::wstring& path)
{
    std::ifstream in(plat::toUtf8(path), std::ios::binary);
    return in.good() && std::filesystem::is_regular_file(plat::toUtf8(path));
}

// The user's product key, where "emailunsentsince" keeps the time the first mail not sent was to
// start from (seconds since the epoch; 0 or none when every mail went).
std::wstring productKey()
{
    return Pennant_Helper::OemProperty(L"oem.paths.registry.properties.userkeyproduct");
}

// The history files the alert configuration library kept aside that the user was not told of yet,
// in name order. "historykeptaside" holds the files told of ("<name>@<write time>" each, one a
// line), so each is told once and a later file of a name told before is told again.
std::vector<std::wstring> newlyKeptAsideHistories()
{
    const fs::path folder = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / kAlertHistoryFolder;
    const std::string prefix = std::string(kAlertHistoryFileName) + ".damaged";
    plat::RegKey key;
    std::wstring told;
    if (key.open(HKEY_CURRENT_USER, productKey(), KEY_READ) == ERROR_SUCCESS)
        told = key.getString(L"historykeptaside").value_or(L"");
    std::vector<std::pair<std::wstring, std::wstring>> present;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        if (e.path().filename().string().rfind(prefix, 0) != 0 || !e.is_regular_file(ec) || e.is_symlink(ec))
            continue;
        const auto written = fs::last_write_time(e.path(), ec).time_since_epoch().count();
        present.emplace_back(plat::fromUtf8(e.path().string()),
                             plat::fromUtf8(e.path().filename().string()) + L"@" + std::to_wstring(written));
    }
    std::sort(present.begin(), present.end());
    std::vector<std::wstring> fresh;
    std::wstring now;
    for (const auto& [file, mark] : present) {
        if ((L"\n" + told + L"\n").find(L"\n" + mark + L"\n") == std::wstring::npos)
            fresh.push_back(file);
        now += (now.empty() ? L"" : L"\n") + mark;
    }
    plat::RegKey store;
    if (now != told && store.create(HKEY_CURRENT_USER, productKey(), KEY_WRITE) == ERROR_SUCCESS)
        store.setString(L"historykeptaside", now);
    return fresh;
}

// The time a mail not sent was to start from; 0 for none.
DWORD unsentSince()
{
    plat::RegKey key;
    if (key.open(HKEY_CURRENT_USER, productKey(), KEY_READ) != ERROR_SUCCESS)
        return 0;
    return key.getDword(L"emailunsentsince").value_or(0);
}

// Keeps a value of the product key (the key made when missing).
void setProductDword(const wchar_t* name, DWORD value)
{
    plat::RegKey key;
    if (key.create(HKEY_CURRENT_USER, productKey(), KEY_WRITE) == ERROR_SUCCESS)
        key.setDword(name, value);
}

// Keeps the time (the key made when missing).
void setUnsentSince(DWORD since)
{
    setProductDword(L"emailunsentsince", since);
}

// The history's row id the last mail carried the alerts up to ("emailmailedrow"); none before the
// first mail that named one.
std::optional<std::int64_t> mailedUpTo()
{
    plat::RegKey key;
    if (key.open(HKEY_CURRENT_USER, productKey(), KEY_READ) != ERROR_SUCCESS)
        return std::nullopt;
    const std::optional<DWORD> row = key.getDword(L"emailmailedrow");
    return row ? std::optional<std::int64_t>(*row) : std::nullopt;
}

// When the server last took an alert mail of this user ("emailsentat", seconds since the epoch; 0
// for never).
DWORD lastSentAt()
{
    plat::RegKey key;
    if (key.open(HKEY_CURRENT_USER, productKey(), KEY_READ) != ERROR_SUCCESS)
        return 0;
    return key.getDword(L"emailsentat").value_or(0);
}

// The user's own lock around a send and its marks, held by one sender of all the user's sessions;
// a sender that ended while holding it leaves it to the next. The wait covers one whole exchange.
constexpr DWORD kSendLockWaitMs = 120000;
constexpr const wchar_t* kSendLockName = L"Local\\QVR.EmailAlert.Send";

// Whether a mail of this tick went already: taken by the server less than half an interval ago
// (the ticks of the user's sessions come together; the next tick is a whole interval later).
bool sentThisTick(std::int64_t now, int intervalMinutes)
{
    const std::int64_t last = lastSentAt();
    return last > 0 && last <= now && now - last < static_cast<std::int64_t>(intervalMinutes) * 30;
}

} // namespace

// Made once under the singleton's lock.
EmailAlertSender* EmailAlertSender::Instance()
{
    return Singleton<EmailAlertSender>::Instance();
}

// The formatter reads its template; the OEM texts follow.
EmailAlertSender::EmailAlertSender()
{
    LoadOemStrings();
}

// Three OEM properties; a missing one is empty.
void EmailAlertSender::LoadOemStrings()
{
    COEMManager oem;
    oem.Initialize();
    auto read = [&](const wchar_t* key, std::wstring& out) {
        if (oem.getPropertyValue(enAgentCategoryOEM, key, out) != 0)
            out.clear();
    };
    read(L"oem.properties.product_title", productTitle_);
    read(L"oem.properties.product_name", productName_);
    read(L"oem.properties.email_header_xmailer", xMailer_);
    oem.UnInitialize();
}

// The alert mail, once a tick for all the user's sessions. The mail carries the history's rows
// written since the last mail (the row mark, moved only once the server took the mail), so a clock
// set back or forward neither repeats nor drops an alert. Before the first such mail the time
// stamps decide: the unsent mark is set before the exchange and cleared only once the server took
// the mail, so a sender ended on the way (the session's end) leaves its alerts to the next tick; a
// send that tried no server keeps the mark as it was.
bool EmailAlertSender::Send()
{
    failure_.clear();
    reached_.clear();
    refused_.clear();
    keptAside_.clear();
    sent_ = false;
    plat::NamedMutex lock;
    const plat::MutexWait held =
        lock.create(kSendLockName) == ERROR_SUCCESS ? lock.wait(kSendLockWaitMs) : plat::MutexWait::failed;
    if (held != plat::MutexWait::acquired && held != plat::MutexWait::abandoned) {
        plat::trace(
            "EmailAlertSender::Send: another sender of this user holds the alert mail; this one ends.");
        return false;
    }
    const int interval = AlertSettingsMgr::Instance()->emailIntervalMinutes;
    const std::int64_t now = plat::currentClock()->wallMs() / 1000;
    bool sent = false;
    if (sentThisTick(now, interval)) {
        plat::tracef("EmailAlertSender::Send: this tick's mail went at %lu; nothing is sent again.",
                     static_cast<unsigned long>(lastSentAt()));
        sent = true;
    } else {
        const DWORD unsent = unsentSince();
        SetUnsentSince(unsent);
        SetMailedUpTo(mailedUpTo());
        const std::int64_t from = now - static_cast<std::int64_t>(interval) * 60;
        if (unsent == 0)
            setUnsentSince(static_cast<DWORD>(std::clamp<std::int64_t>(from, 1, 0xFFFFFFFF)));
        sent = SendOnce();
        sent_ = sent;
        if (sent) {
            if (const std::optional<std::int64_t> row = FilledUpTo())
                setProductDword(L"emailmailedrow",
                                static_cast<DWORD>(std::clamp<std::int64_t>(*row, 0, 0xFFFFFFFF)));
            setUnsentSince(0);
            const std::int64_t at = plat::currentClock()->wallMs() / 1000;
            setProductDword(L"emailsentat", static_cast<DWORD>(std::clamp<std::int64_t>(at, 1, 0xFFFFFFFF)));
        } else if (failure_.empty()) {
            setUnsentSince(unsent);
        }
    }
    lock.release();
    return sent;
}

// The steps of the alert mail, each failure traced and ending the send.
bool EmailAlertSender::SendOnce()
{
    AlertSettingsMgr* settings = AlertSettingsMgr::Instance();
    if (settings == nullptr) {
        plat::trace("EmailAlertSender::Send: AlertSettingsMgr::Instance() not found! aborting send.");
        return false;
    }
    if (!settings->emailEnabled) {
        plat::trace("EmailAlertSender::Send: Email Alert Is NOT Enabled!");
        return false;
    }
    const std::wstring server = settings->smtpServer;
    const std::wstring email1 = settings->email1Enabled ? trimmed(settings->email1) : L"";
    const std::wstring email2 = settings->email2Enabled ? trimmed(settings->email2) : L"";
    const std::wstring sender = !email1.empty() ? email1 : !email2.empty() ? email2 : productName_;
    const std::wstring userId = trimmed(settings->smtpUserId);
    plat::tracef("EmailAlertSender::Send:Info: server:%s, email1:%s, email2:%s, senderMail:%s, fromUserid:%s",
                 u8(server).c_str(), u8(email1).c_str(), u8(email2).c_str(), u8(sender).c_str(),
                 u8(userId).c_str());
    const bool auth = settings->smtpAuthRequired;
    if ((auth && (userId.empty() || settings->smtpPassword.empty())) || (email1.empty() && email2.empty()) ||
        server.empty())
        return false;

    SmtpClient client(u8(server), port_);
    if (!client.VerifyConnection()) {
        plat::tracef("EmailAlertSender::Send: Failed To Verify SMTP Server: %s, error:%s", u8(server).c_str(),
                     client.LastError().c_str());
        failure_ = plat::fromUtf8(client.LastError());
        return false;
    }
    if (auth) {
        std::string password = plat::toUtf8(settings->smtpPassword);
        client.SetLogin(u8(userId), password);
        std::fill(password.begin(), password.end(), '\0');
        if (!client.VerifyLogin()) {
            plat::tracef("EmailAlertSender::Send: Failed At SMTP Login! server:%s, Userid:%s, error:%s",
                         u8(server).c_str(), u8(userId).c_str(), client.LastError().c_str());
            failure_ = plat::fromUtf8(client.LastError());
            return false;
        }
    }
    SmtpMessage message;
    message.fromName = u8(productTitle_);
    message.fromAddress = u8(sender);
    std::wstring subject;
    if (!Alert::Localize::Instance()->GetLocalizedString(settings->emailTitle, subject))
        subject = settings->emailTitle;
    message.subject = u8(subject);
    message.headers.emplace_back("X-Mailer", u8(xMailer_));
    for (const std::wstring& to : {email1, email2})
        if (!to.empty())
            message.to.push_back(u8(to));
    const bool filled = FillAlertHistory();
    keptAside_ = newlyKeptAsideHistories();
    for (const std::wstring& file : keptAside_)
        plat::tracef("EmailAlertSender::Send: the alert history was damaged and is kept as %s", u8(file).c_str());
    if (!filled) {
        plat::tracef("EmailAlertSender::Send: Failed At Attach Alert Message! server:%s, Userid:%s",
                     u8(server).c_str(), u8(userId).c_str());
        return false;
    }
    std::wstring body = ExpandTemplate();
    std::map<std::wstring, std::wstring> images;
    GetImageMap(images);
    for (const auto& [icon, placeholder] : images) {
        // No report file is left in the working folder of a hidden program; the trace says it all.
        if (!readable(icon)) {
            plat::tracef("EmailAlertSender::Send: Failed To Add Image:%s, server:%s, Userid:%s, error:%s",
                         u8(icon).c_str(), u8(server).c_str(), u8(userId).c_str(), "the file cannot be read");
            failure_ = L"the picture " + icon + L" cannot be read";
            return false;
        }
        SmtpInlineFile part;
        part.contentId = u8(placeholder);
        part.file = plat::toUtf8(icon);
        message.related.push_back(part);
        body = StringUtil::ReplaceAll(body, placeholder, plat::fromUtf8(part.contentId));
    }
    message.html = u8(body);
    if (!client.Send(message)) {
        plat::tracef("EmailAlertSender::Send: Failed to send mail: server:%s, Userid:%s, error:%s",
                     u8(server).c_str(), u8(userId).c_str(), client.LastError().c_str());
        failure_ = plat::fromUtf8(client.LastError());
        return false;
    }
    if (!client.RefusedRecipients().empty()) {
        plat::tracef("EmailAlertSender::Send: Refused recipients: server:%s, Userid:%s, refused:%s",
                     u8(server).c_str(), u8(userId).c_str(), client.RefusedText().c_str());
        failure_ = L"not sent to " + plat::fromUtf8(client.RefusedText());
    }
    for (const std::string& to : message.to) {
        bool refused = false;
        for (const std::string& r : client.RefusedRecipients())
            refused = refused || r == to || r.rfind(to + " (", 0) == 0;
        if (!refused)
            reached_.push_back(plat::fromUtf8(to));
    }
    for (const std::string& r : client.RefusedRecipients())
        refused_.push_back(plat::fromUtf8(r));
    plat::tracef("EmailAlertSender::Send: Succeeded: server:%s, Userid:%s", u8(server).c_str(),
                 u8(userId).c_str());
    return true;
}

// "a, b".
static std::wstring listed(const std::vector<std::wstring>& items)
{
    std::wstring text;
    for (const std::wstring& item : items)
        text += (text.empty() ? L"" : L", ") + item;
    return text;
}

// The mail that reached only some recipients names both sides; one that did not go says why; a
// damaged history is named where it was kept.
std::wstring EmailAlertSender::Notice() const
{
    std::wstring text;
    if (sent_ && !refused_.empty())
        text = Pennant_Helper::LocalizeText(L"The alert mail was sent to") + L" " + listed(reached_) + L", " +
               Pennant_Helper::LocalizeText(L"but not to") + L" " + listed(refused_) + L".";
    else if (!sent_ && !failure_.empty())
        text = Pennant_Helper::LocalizeText(L"The alert mail was not sent") + L": " + failure_;
    if (!keptAside_.empty())
        text += (text.empty() ? L"" : L" ") +
                Pennant_Helper::LocalizeText(L"The alert history was damaged and is kept as") + L" " +
                listed(keptAside_) + L"; " +
                Pennant_Helper::LocalizeText(L"the alerts it held are not in the mail.");
    return text;
}
