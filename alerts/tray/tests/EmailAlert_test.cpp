// The alert mail: its body from the template and the history, and its sending to a real SMTP
// server (python3-aiosmtpd) on loopback, with each failure's outcome and trace.
#include "tray/EmailAlertSender.h"

#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "TrayTestHome.h"
#include "alertbase/Localize.h"
#include "mail/SmtpSecret.h"
#include "plat/secret.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/smtppeer.h"
#include "tray/AlertSettingsMgr.h"
#include "tray/MacroExpander.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

namespace fs = std::filesystem;

// The formatter's view of an interval and a clock: "now" and a local timestamp `ago` seconds before.
std::wstring stampAgo(std::time_t now, long ago, bool withBlank = false)
{
    std::time_t t = now - ago;
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[64];
    std::snprintf(text, sizeof text, withBlank ? "%d:%d:%d %d:%d:%d" : "%d:%d:%d:%d:%d:%d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return plat::fromUtf8(text);
}

// The settings the mail tests start from, for a server at `ip`.
struct MailSettings {
    std::string server;
    std::string email1 = "<id> first@example.test </id><enabled>1</enabled>";
    std::string email2 = "<id>second@example.test</id><enabled>0</enabled>";
    std::string auth = "0";
    std::string login;
    std::string title = "Printer alert";

    // alertsettings.xml of these values.
    std::string Xml() const
    {
        return "<alertsettings><emailalert><statussetup>1</statussetup><interval><predefined>2</predefined>"
               "</interval><smtpconfig><server>" +
               server + "</server><email1>" + email1 + "</email1><email2>" + email2 +
               "</email2><smtpauthrequired>" + auth + "</smtpauthrequired></smtpconfig><content><title>" +
               title +
               "</title><introduction>Two words\nnext line</introduction><conclusion>Bye</conclusion>"
               "<hostname>1</hostname><ipaddr>0</ipaddr><username>1</username></content></emailalert>" +
               login + "</alertsettings>";
    }
};

class EmailAlert : public ::testing::Test {
protected:
    void SetUp() override
    {
        Alert::Localize::UseTrayBuild();
        traytest::RegisterAlertConfig();
        const fs::path pages = fs::path(PAGES_DIR);
        const fs::path ui = traytest::dataFolder() / "UIScripts";
        fs::create_directories(ui / "images");
        fs::copy_file(pages / "AlertEmailFormat.htm", ui / "AlertEmailFormat.htm");
        fs::copy_file(pages / "images" / "jam_error_icon.png", ui / "images" / "jam_error_icon.png");
        fs::copy_file(fs::path(ALERT_ICON), ui / "images" / "alert_icon.png");
        traytest::writeFile(traytest::dataFolder() / "AlertSetting" / "setting.xml",
                            "<setting><emailalert><enabled>1</enabled></emailalert></setting>");
    }
    // Writes the settings and loads them into the record.
    static void Settings(const MailSettings& s)
    {
        traytest::writeFile(traytest::dataFolder() / "AlertSetting" / "alertsettings.xml", s.Xml());
        AlertSettingsMgr::Instance()->Load();
    }
    // Logs an alert through the library, as the alert program does; a repeat is not stored.
    static HRESULT LogAlert(const wchar_t* message, ERRORTYPE error, const wchar_t* model = L"QL-1100",
                            const wchar_t* port = L"10.0.0.5")
    {
        ComPtr<IAlertHistoryLog_CALDER> history;
        HRESULT hr = CoCreateInstance(CLSID_QVRAlertSetting_CALDER, nullptr, CLSCTX_ALL,
                                      IAlertHistoryLog_CALDER::iid, history.putVoid());
        if (FAILED(hr))
            return hr;
        AlertHistoryLOG_ r;
        r.ALERTTYPE = ALERT_DEVICE;
        r.ERRORTYPE = error;
        r.strMessage = BSTR(message);
        r.modelName = BSTR(model);
        r.ipOrPort = BSTR(port);
        return history->LogAlert(&r);
    }
    // Empties the history through the library.
    static void ClearHistory()
    {
        ComPtr<IAlertHistoryLog_CALDER> history;
        ASSERT_EQ(CoCreateInstance(CLSID_QVRAlertSetting_CALDER, nullptr, CLSCTX_ALL,
                                   IAlertHistoryLog_CALDER::iid, history.putVoid()),
                  S_OK);
        history->DeleteAllAlertHistoryLogs();
    }
    // The message with its quoted-printable soft breaks and "=3D" undone.
    static std::string decoded(const std::string& data)
    {
        std::string out;
        for (std::size_t i = 0; i < data.size(); ++i) {
            if (data.compare(i, 3, "=\r\n") == 0) {
                i += 2;
            } else if (data.compare(i, 3, "=3D") == 0) {
                out += '=';
                i += 2;
            } else {
                out += data[i];
            }
        }
        return out;
    }
    // How often a text occurs.
    static std::size_t count(const std::string& text, const std::string& needle)
    {
        std::size_t n = 0;
        for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++n;
        return n;
    }
};

} // namespace

TEST(EmailAlertContent, RecentAlertsByTheirAgeInWholeMinutes)
{
    const std::time_t now = std::time(nullptr);
    struct Case {
        long ago;
        bool blank;
        int interval;
        bool recent;
    };
    const Case cases[] = {
        {179 * 60 + 30, false, 180, true},
        {180 * 60 + 1, false, 180, false},
        {60, true, 180, false},
        {-600, false, 0, true},
        {0, false, 0, true},
        {61, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ago);
        EXPECT_EQ(EmailAlertFormatter::IsRecentAlert(stampAgo(now, c.ago, c.blank), c.interval, now),
                  c.recent);
    }
    for (const wchar_t* bad : {L"", L"2024:1:2:3", L"a:b:c:d:e:f", L"::::::", L"9999999999:1:1:1:1:1"})
        EXPECT_FALSE(EmailAlertFormatter::IsRecentAlert(bad, 180, now)) << plat::toUtf8(bad);

    // Summer time counts: half an hour ago in Berlin in July is recent within 60 minutes.
    const char* oldTz = std::getenv("TZ");
    std::string saved = oldTz ? oldTz : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    std::tm july{};
    july.tm_year = 2026 - 1900;
    july.tm_mon = 6;
    july.tm_mday = 1;
    july.tm_hour = 12;
    july.tm_isdst = -1;
    const std::time_t summer = std::mktime(&july);
    EXPECT_TRUE(EmailAlertFormatter::IsRecentAlert(L"2026:7:1:11:30:0", 60, summer));
    EXPECT_FALSE(EmailAlertFormatter::IsRecentAlert(L"2026:7:1:10:30:0", 60, summer));
    if (oldTz)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(EmailAlertContent, MacrosExpandInOneScan)
{
    struct Provider : IMacroDataProvider {
        std::wstring getMacroData(const std::wstring& marker, const std::wstring& name) override
        {
            return name == L"X" ? L"<x>" : L"{" + marker + L"}";
        }
    } provider;
    MacroExpander expander(provider);
    EXPECT_EQ(expander.Expand(L"^[X]^ and ^[Y]^."), L"<x> and {^[Y]^}.");
    EXPECT_EQ(expander.Expand(L"a [ b ^ c ]^ d"), L"a [ b ^ c ]^ d");
    EXPECT_EQ(expander.Expand(L"tail ^[X"), L"tail <x>");
    EXPECT_EQ(expander.Expand(L""), L"");
}

TEST_F(EmailAlert, ARepeatedTextKeepsItsLaterSeverityAndOldAlertsFixTheModel)
{
    MailSettings s;
    s.server = "127.0.0.1";
    Settings(s);
    const std::time_t now = std::time(nullptr);
    auto log = [&](const char* attrs, long ago) {
        return "<Log " + std::string(attrs) + " Timestamp=\"" + plat::toUtf8(stampAgo(now, ago)) + "\"/>";
    };
    const std::string xml =
        "<ALERTHISTORY>" +
        log("Date=\"x\" Model=\"QL 1\" ipOrPort=\"USB001\" Severity=\"WARNING\" Description=\"Old\"",
            400 * 60) +
        log("Model=\"QL 2\" ipOrPort=\"USB009\" Severity=\"warning\" Description=\"Jam\"", 60) +
        log("Severity=\"error\" Description=\"Jam\"", 30) +
        log("Severity=\"warning\" Description=\"Low\"", 10) + "</ALERTHISTORY>";
    EmailAlertFormatter formatter;
    std::map<std::wstring, LOG_NODE> entries;
    ASSERT_TRUE(formatter.FillAlertNodeFromLog(plat::fromUtf8(xml), entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[L"Jam"].severity, 2);
    EXPECT_EQ(entries[L"Low"].severity, 1);
    EXPECT_EQ(entries[L"Jam"].model, L"QL 2") << "read up to the first recent alert";
    EXPECT_EQ(entries[L"Low"].port, L"USB009");
    for (const auto& [message, entry] : entries)
        formatter.FormatAlertRow(entry);
    std::map<std::wstring, std::wstring> images;
    formatter.GetImageMap(images);
    EXPECT_EQ(images.size(), 2u) << "both icons";
    LOG_NODE noModel;
    noModel.message = L"x";
    const std::wstring before = formatter.rows();
    formatter.FormatAlertRow(noModel);
    EXPECT_EQ(formatter.rows(), before) << "an alert without a model gives no row";
}

// With a mark the rows after it are taken, however old their stamps, up to the first document's
// LastRow; a mark past a document's LastRow is of a history made anew: all its rows are new.
TEST_F(EmailAlert, RowsAfterTheMarkUpToTheFirstDocumentsLastRow)
{
    MailSettings s;
    s.server = "127.0.0.1";
    Settings(s);
    const std::time_t now = std::time(nullptr);
    auto doc = [&](int last, std::vector<std::pair<int, long>> rows) {
        std::string xml = "<ALERTHISTORY LastRow=\"" + std::to_string(last) + "\">";
        for (const auto& [row, ago] : rows)
            xml += "<Log Severity=\"error\" Description=\"R" + std::to_string(row) + "\" Timestamp=\"" +
                   plat::toUtf8(stampAgo(now, ago)) + "\" Row=\"" + std::to_string(row) +
                   "\" Model=\"QL\" ipOrPort=\"USB001\"/>";
        return plat::fromUtf8(xml + "</ALERTHISTORY>");
    };
    struct Case {
        const char* name;
        std::optional<std::int64_t> mark;
        std::vector<std::wstring> docs;
        std::vector<std::wstring> taken;
        std::int64_t upTo;
    };
    const Case cases[] = {
        {"no mark: the stamps",
         std::nullopt,
         {doc(3, {{1, 400 * 60}, {2, 60}, {3, -7200}})},
         {L"R2", L"R3"},
         3},
        {"after the mark, however old", 1, {doc(3, {{1, 60}, {2, 400 * 60}, {3, -7200}})}, {L"R2", L"R3"}, 3},
        {"nothing after the mark", 3, {doc(3, {{1, 60}, {3, 60}})}, {}, 3},
        {"a later document's rows past the first one's LastRow wait",
         1,
         {doc(3, {{2, 60}}), doc(5, {{3, 60}, {4, 60}, {5, 60}})},
         {L"R2", L"R3"},
         3},
        {"a history made anew", 40, {doc(2, {{1, 60 * 600}, {2, 60}})}, {L"R1", L"R2"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmailAlertFormatter formatter;
        formatter.SetMailedUpTo(c.mark);
        std::vector<std::wstring> taken;
        for (const std::wstring& d : c.docs) {
            std::map<std::wstring, LOG_NODE> entries;
            formatter.FillAlertNodeFromLog(d, entries);
            for (const auto& [message, entry] : entries)
                taken.push_back(message);
        }
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(formatter.FilledUpTo(), std::optional<std::int64_t>(c.upTo));
    }
}

TEST_F(EmailAlert, OneMailWithTheRecentRowsAndEachIconOnce)
{
    qvrtest::SmtpPeer peer;
    MailSettings s;
    s.server = peer.ip();
    s.title = "Printer alert";
    Settings(s);
    // Three alerts, one a repeat the history keeps once: two rows.
    ASSERT_EQ(LogAlert(L"Toner low", ALERT_WARNING), S_OK);
    ASSERT_EQ(LogAlert(L"Paper jam <tray 2>", ALERT_ERROR), S_OK);
    EXPECT_NE(LogAlert(L"Toner low", ALERT_WARNING), S_OK);
    plat::TraceCapture traces;
    EmailAlertSender sender;
    ASSERT_TRUE(sender.Send()) << ::testing::PrintToString(traces.lines());
    ASSERT_TRUE(peer.WaitForMails(1, 10000));
    const std::vector<qvrtest::SmtpPeer::Mail> mails = peer.Mails();
    ASSERT_EQ(mails.size(), 1u);
    const std::string data = decoded(mails[0].data);
    EXPECT_EQ(mails[0].rcpt, std::vector<std::string>{"first@example.test"});
    EXPECT_EQ(mails[0].from, "first@example.test");
    EXPECT_NE(data.find("From: \"Calder Wexley\" <first@example.test>"), std::string::npos) << data;
    EXPECT_NE(data.find("X-Mailer: Calder Wexley"), std::string::npos) << data;
    EXPECT_NE(data.find("Subject: Printer alert"), std::string::npos) << data;
    // Two rows; device texts stay text.
    EXPECT_EQ(count(data, "<tr style=\"width:auto\">"), 2u) << data;
    EXPECT_NE(data.find("Paper jam &lt;tray 2&gt;"), std::string::npos) << data;
    EXPECT_EQ(data.find("Paper jam <tray 2>"), std::string::npos);
    EXPECT_NE(data.find("Two&#160;words<br/>next&#160;line"), std::string::npos) << data;
    EXPECT_EQ(count(data, "Content-ID: <jam_error_icon.png@"), 1u) << data;
    EXPECT_EQ(count(data, "Content-ID: <alert_icon.png@"), 1u) << data;
    EXPECT_NE(data.find("cid:jam_error_icon.png@"), std::string::npos);
    EXPECT_NE(data.find("cid:alert_icon.png@"), std::string::npos);
    EXPECT_TRUE(traces.contains("EmailAlertSender::Send: Succeeded: server:" + peer.ip()));
}

TEST_F(EmailAlert, RefusedRecipientsAreToldAndAMailNobodyGotIsCarriedToTheNext)
{
    qvrtest::ScopedFakeClock clock;
    qvrtest::SmtpPeer peer;
    MailSettings s;
    s.server = peer.ip();
    s.email2 = "<id>second@example.test</id><enabled>1</enabled>";
    Settings(s);
    ClearHistory();
    ASSERT_EQ(LogAlert(L"Paper jam", ALERT_ERROR), S_OK);

    // One recipient refused: the other gets the mail, the refused one is told.
    peer.RefuseRecipients({"second@example.test"});
    EmailAlertSender sender;
    ASSERT_TRUE(sender.Send());
    ASSERT_TRUE(peer.WaitForMails(1, 10000));
    EXPECT_EQ(peer.Mails()[0].rcpt, std::vector<std::string>{"first@example.test"});
    EXPECT_EQ(plat::toUtf8(sender.LastFailure()).rfind("not sent to second@example.test (550", 0), 0u)
        << plat::toUtf8(sender.LastFailure());
    EXPECT_EQ(plat::toUtf8(sender.Notice())
                  .rfind("The alert mail was sent to first@example.test, but not to second@example.test (550", 0),
              0u)
        << plat::toUtf8(sender.Notice());

    // Both refused at the next tick: nothing goes, and the alert waits past its interval for the next mail.
    traytest::NextMailTick();
    ASSERT_EQ(LogAlert(L"Cover open", ALERT_ERROR), S_OK);
    peer.RefuseRecipients({"first@example.test", "second@example.test"});
    EXPECT_FALSE(sender.Send());
    EXPECT_NE(plat::toUtf8(sender.LastFailure()).find("refused every recipient"), std::string::npos);
    EXPECT_EQ(plat::toUtf8(sender.Notice()).rfind("The alert mail was not sent: the server refused every", 0), 0u)
        << plat::toUtf8(sender.Notice());
    clock->advance(4 * 3600 * 1000ull);
    peer.RefuseRecipients({});
    ASSERT_TRUE(sender.Send()) << plat::toUtf8(sender.LastFailure());
    EXPECT_TRUE(sender.LastFailure().empty());
    ASSERT_TRUE(peer.WaitForMails(2, 10000));
    EXPECT_NE(decoded(peer.Mails()[1].data).find("Cover open"), std::string::npos);
    // Once sent, old alerts stay with their mail.
    clock->advance(4 * 3600 * 1000ull);
    EXPECT_FALSE(sender.Send());
    EXPECT_TRUE(sender.LastFailure().empty());
}

// Each tick is a run of its own with the wall clock set back or forward: every alert goes in one mail,
// the one after it was written, also after the history was emptied or compacted.
TEST_F(EmailAlert, EachAlertIsMailedOnceWhereverTheWallClockIsSet)
{
    qvrtest::ScopedFakeClock clock;
    clock->wallFromNow();
    qvrtest::SmtpPeer peer;
    MailSettings s;
    s.server = peer.ip();
    Settings(s);
    ClearHistory();
    const std::int64_t hour = 3600 * 1000;
    struct Tick {
        const char* name;
        std::int64_t shiftBefore; // the wall clock moved after the alerts were logged
        std::vector<const wchar_t*> alerts;
        const wchar_t* otherDevice; // logged for another device before the alerts
        bool deleteOther;           // the other device's rows deleted (and the file compacted) first
        bool emptied;               // the history emptied before the alerts
        std::vector<const char*> mailed;
    };
    const Tick ticks[] = {
        {"first mail", 0, {L"Paper jam"}, nullptr, false, false, {"Paper jam"}},
        {"set back an hour, nothing new", -hour, {}, nullptr, false, false, {}},
        {"set back, a new alert", 0, {L"Cover open"}, nullptr, false, false, {"Cover open"}},
        {"set forward a day", 24 * hour, {L"Toner low"}, nullptr, false, false, {"Toner low"}},
        {"set back two days", -48 * hour, {L"Tray missing"}, nullptr, false, false, {"Tray missing"}},
        {"two devices", 0, {L"Door open"}, L"Fuser", false, false, {"Door open", "Fuser"}},
        {"the other device deleted", 0, {L"Drum end"}, nullptr, true, false, {"Drum end"}},
        {"history emptied", 0, {L"Out of paper"}, nullptr, false, true, {"Out of paper"}},
    };
    std::size_t mails = 0;
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.name);
        if (t.emptied)
            ClearHistory();
        if (t.deleteOther) {
            ComPtr<IAlertHistoryLog_CALDER> history;
            ASSERT_EQ(CoCreateInstance(CLSID_QVRAlertSetting_CALDER, nullptr, CLSCTX_ALL,
                                       IAlertHistoryLog_CALDER::iid, history.putVoid()),
                      S_OK);
            ASSERT_EQ(history->DeleteAlertLogsForPrinter(BSTR(L"10.0.0.6"), BSTR(L"QL-2200")), S_OK);
        }
        if (t.otherDevice) {
            ASSERT_EQ(LogAlert(t.otherDevice, ALERT_ERROR, L"QL-2200", L"10.0.0.6"), S_OK);
        }
        for (const wchar_t* alert : t.alerts)
            ASSERT_EQ(LogAlert(alert, ALERT_ERROR), S_OK);
        clock->shiftWall(t.shiftBefore);
        clock->advance(2 * hour);
        traytest::NextMailTick();
        EmailAlertSender sender;
        EXPECT_EQ(sender.Send(), !t.mailed.empty()) << plat::toUtf8(sender.LastFailure());
        if (t.mailed.empty())
            continue;
        ASSERT_TRUE(peer.WaitForMails(++mails, 10000));
        const std::string data = decoded(peer.Mails().back().data);
        EXPECT_EQ(count(data, "<tr style=\"width:auto\">"), t.mailed.size()) << data;
        for (const char* text : t.mailed)
            EXPECT_NE(data.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(peer.Mails().size(), mails);
}

// A server that wants STARTTLS: the mail goes with the login, and the login came only over TLS.
TEST_F(EmailAlert, LoginGoesOnlyOverStartTls)
{
    qvrtest::SmtpPeer peer{"alert", "tls&pw", 25, true};
    ::setenv("QVR_SMTP_CA_FILE", peer.certificate().c_str(), 1);
    MailSettings settings;
    settings.server = peer.ip();
    settings.auth = "1";
    settings.login = "<smtp><userid>alert</userid><password>tls&amp;pw</password></smtp>";
    traytest::writeFile(traytest::dataFolder() / "AlertSetting" / "setting.xml",
                        "<setting><emailalert><enabled>1</enabled></emailalert></setting>");
    Settings(settings);
    ASSERT_EQ(LogAlert(L"Cover open", ALERT_ERROR), S_OK);
    plat::TraceCapture traces;
    EmailAlertSender sender;
    const bool sent = sender.Send();
    ::unsetenv("QVR_SMTP_CA_FILE");
    ASSERT_TRUE(sent) << ::testing::PrintToString(traces.lines());
    ASSERT_TRUE(peer.WaitForMails(1, 10000));
    const std::vector<qvrtest::SmtpPeer::Mail> mails = peer.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_TRUE(mails[0].authenticated);
    EXPECT_TRUE(mails[0].authAfterTls);
    EXPECT_NE(mails[0].data.find("Cover open"), std::string::npos);
}

TEST_F(EmailAlert, EachFailureEndsTheSendWithItsTrace)
{
    qvrtest::SmtpPeer peer{"alert", "right&pw"};
    const std::wstring sealed = *plat::protectSecret(L"right&pw", SmtpSecret::kPasswordBinding);
    struct Case {
        const char* name;
        MailSettings settings;
        const char* setting; // setting.xml's emailalert, empty to keep it on
        bool logAlert;
        bool removeIcon;
        const char* trace;
        std::size_t mails;
        std::vector<std::string> rcpt;
    };
    MailSettings base;
    base.server = peer.ip();
    base.auth = "1";
    base.login = "<smtp><userid> alert </userid><password>" + plat::toUtf8(sealed) + "</password></smtp>";
    MailSettings second = base;
    second.email1 = "<id>   </id><enabled>1</enabled>";
    second.email2 = "<id>second@example.test</id><enabled>1</enabled>";
    MailSettings noPassword = base;
    noPassword.login = "<smtp><userid>alert</userid><password></password></smtp>";
    MailSettings wrong = base;
    wrong.login = "<smtp><userid>alert</userid><password>wrong</password></smtp>";
    MailSettings lineBreak = base;
    lineBreak.title = "Alert&#13;&#10;Bcc: evil@example.test";
    MailSettings blanks = base;
    blanks.server = " " + peer.ip() + " ";
    const Case cases[] = {
        {"library says off", base, "0", true, false, "Email Alert Is NOT Enabled!", 0, {}},
        {"second address only", second, "", true, false, "Succeeded", 1, {"second@example.test"}},
        {"no password", noPassword, "", true, false, "", 0, {}},
        {"no recent alert", base, "", false, false, "Failed At Attach Alert Message!", 0, {}},
        {"icon gone", base, "", true, true, "Failed To Add Image:", 0, {}},
        {"wrong password", wrong, "", true, false, "Failed At SMTP Login! server:", 0, {}},
        {"line break in the title", lineBreak, "", true, false, "Succeeded", 1, {"first@example.test"}},
        {"blanks around the server", blanks, "", true, false, "Failed To Verify SMTP Server:", 0, {}},
    };
    std::size_t total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        traytest::NextMailTick();
        ClearHistory();
        traytest::writeFile(traytest::dataFolder() / "AlertSetting" / "setting.xml",
                            std::string("<setting><emailalert><enabled>") + (*c.setting ? c.setting : "1") +
                                "</enabled></emailalert></setting>");
        Settings(c.settings);
        if (c.logAlert) {
            ASSERT_EQ(LogAlert(L"Cover open", ALERT_ERROR), S_OK);
        }
        const fs::path icon = traytest::dataFolder() / "UIScripts" / "images" / "jam_error_icon.png";
        const std::string iconBytes = traytest::readFile(icon);
        if (c.removeIcon)
            fs::remove(icon);
        plat::TraceCapture traces;
        EmailAlertSender sender;
        EXPECT_EQ(sender.Send(), c.mails == 1);
        if (*c.trace) {
            EXPECT_TRUE(traces.contains(c.trace)) << ::testing::PrintToString(traces.lines());
        }
        const std::vector<std::string> lines = traces.lines();
        EXPECT_TRUE(lines.empty() || lines.back().find("Send:Info:") != std::string::npos || *c.trace)
            << "no trace after the Info line when the settings are incomplete";
        for (const std::string& line : lines)
            EXPECT_EQ(line.find("right&pw"), std::string::npos) << "the password is never traced";
        EXPECT_FALSE(fs::exists(fs::current_path() / "error.xml"));
        if (c.removeIcon)
            traytest::writeFile(icon, iconBytes);
        total += c.mails;
        ASSERT_TRUE(peer.WaitForMails(total, total ? 10000 : 0) || total == 0);
        ASSERT_EQ(peer.Mails().size(), total);
        if (c.mails == 1) {
            const qvrtest::SmtpPeer::Mail mail = peer.Mails().back();
            EXPECT_EQ(mail.rcpt, c.rcpt);
            EXPECT_TRUE(mail.authenticated);
            EXPECT_EQ(mail.data.find("\nBcc:"), std::string::npos) << mail.data;
            if (c.rcpt[0] == "second@example.test") {
                EXPECT_NE(mail.data.find("From: \"Calder Wexley\" <second@example.test>"), std::string::npos);
            }
        }
    }
}
