// The test mail and the check before a save against a real SMTP server on loopback.
#include "AlertSettingsLogic.h"
#include "AlertTestUI.h"
#include "common/FileUtil.h"
#include "pluginframe/PluginModule.h"
#include "qvrtest/smtppeer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace {

class AlertMailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path scripts = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "UIScripts";
        fs::create_directories(scripts / "images");
        fs::copy_file(fs::path(QVR_ALERT_PAGES) / "AlertEmailFormat.htm", scripts / "AlertEmailFormat.htm");
        fs::copy_file(fs::path(QVR_ALERT_PAGES) / "images" / "jam_error_icon.png",
                      scripts / "images" / "jam_error_icon.png");
        picture = scripts / "images" / "jam_error_icon.png";
        PluginModule::SetLogger(&logger);
        logic.initLogicClass(&ui);
    }
    void TearDown() override
    {
        logic.unInitLogicClass();
        PluginModule::SetLogger(nullptr);
    }
    // The test request to the peer.
    std::wstring request(const std::wstring& password, bool email1 = false)
    {
        return L"<server>" + plat::fromUtf8(peer.ip()) +
               L"</server><email1>first@example.org</email1>"
               L"<email2>second@example.org</email2><userid>alert</userid>" +
               (password.empty() ? L"" : L"<password>" + password + L"</password>") +
               L"<authentication>1</authentication><email1enabled>" + (email1 ? L"1" : L"0") +
               L"</email1enabled><email2enabled>1</email2enabled>";
    }
    // One page event.
    std::wstring event(const wchar_t* control, const wchar_t* name, const std::wstring& data = L"")
    {
        return alerttest::pageEvent(logic, control, name, data);
    }

    qvrtest::SmtpPeer peer{"alert", "s3&cret"};
    fs::path picture;
    alerttest::TestUI ui;
    alerttest::KeepingLogger logger;
    AlertSettingsLogic logic;
};

} // namespace

TEST_F(AlertMailTest, TestMailWithItsInlinePicture)
{
    // email1 is off: the mail goes to email2, from email2.
    event(L"alertsettings.testemail", L"onclick", request(L"s3&amp;cret"));
    // The worker may close the loading dialog before the page's thread shows it (the UI manager
    // keeps such a close for the dialog): one of each, in either order.
    std::vector<std::wstring> loading = ui.loading;
    std::sort(loading.begin(), loading.end());
    EXPECT_EQ(loading, (std::vector<std::wstring>{L"close TEST_EMAIL_ALERT_PROGRESS",
                                                  L"show TEST_EMAIL_ALERT_PROGRESS"}));
    ASSERT_EQ(ui.texts(), std::vector<std::wstring>{L"A test mail has been sent successfully .\t"});
    EXPECT_EQ(ui.boxes[0].type, 64u);
    ASSERT_TRUE(peer.WaitForMails(1, 5000));
    const auto mail = peer.Mails()[0];
    EXPECT_TRUE(mail.authenticated);
    EXPECT_EQ(mail.from, "second@example.org");
    EXPECT_EQ(mail.rcpt, std::vector<std::string>{"second@example.org"});
    EXPECT_NE(mail.data.find("Subject: Test email message"), std::string::npos);
    EXPECT_NE(mail.data.find("multipart/related"), std::string::npos);
    EXPECT_TRUE(std::regex_search(mail.data, std::regex("\nX-Mailer: [^\r\n]*\r?\n"))) << mail.data;
    std::smatch id;
    ASSERT_TRUE(std::regex_search(mail.data, id,
                                  std::regex("Content-ID: <(jam_error_icon\\.png@[0-9]{8}\\.[0-9]{6})>")))
        << mail.data;
    // The body names the picture by the same id (quoted-printable may fold the line).
    std::string body = std::regex_replace(mail.data, std::regex("=\r?\n"), "");
    body = std::regex_replace(body, std::regex("=3D"), "=");
    EXPECT_NE(body.find("src=\"cid:" + id[1].str() + "\""), std::string::npos) << body;
    EXPECT_NE(body.find("USB001"), std::string::npos);
    for (const std::wstring& line : logger.Lines())
        EXPECT_EQ(line.find(L"s3&"), std::wstring::npos);
}

TEST_F(AlertMailTest, TestMailFailures)
{
    std::wstring result;
    EXPECT_TRUE(logic.OnTestEmailBtnClick1(request(L"wrong", true), result) == false);
    EXPECT_EQ(result, L"Invalid smtp server authentication details !\t~48");
    EXPECT_TRUE(peer.Mails().empty());
    // Without a password in the request the stored one of the same user is used.
    logic.Record()->smtpUserId = L"alert";
    logic.Record()->smtpPassword = L"s3&cret";
    EXPECT_TRUE(logic.OnTestEmailBtnClick1(request(L"", true), result)) << plat::toUtf8(result);
    ASSERT_TRUE(peer.WaitForMails(1, 5000));
    EXPECT_EQ(peer.Mails()[0].rcpt, std::vector<std::string>{"first@example.org"});
    // A missing picture: a message, and no file left in the current folder.
    fs::remove(picture);
    EXPECT_FALSE(logic.OnTestEmailBtnClick1(request(L"s3&amp;cret", true), result));
    EXPECT_EQ(result, L"Unable to send test mail. Please check the server configuration !\t~48");
    EXPECT_FALSE(fs::exists("error.xml"));
}

TEST_F(AlertMailTest, SaveWithAWrongPasswordTakesNoEffect)
{
    wchar_t page[PluginFrame::kPagePathChars] = {};
    ASSERT_EQ(logic.initialize(L"alertsettings", page), 1);
    const fs::path file = plat::toUtf8(logic.ConfigFilePath());
    std::ifstream in(file);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::wstring doc =
        L"<alertsettings><printeralert><howoften>2</howoften><when><errorcancontinue>1"
        L"</errorcancontinue></when></printeralert><emailalert><statussetup>1</statussetup>"
        L"<smtpconfig><server>" +
        plat::fromUtf8(peer.ip()) +
        L"</server><smtpauthrequired>1</smtpauthrequired><userid>alert</userid>"
        L"<password>wrong-Pw</password><email1><id>a@example.org</id><enabled>1</enabled>"
        L"</email1></smtpconfig></emailalert></alertsettings>";
    EXPECT_EQ(event(L"alertsettings.save", L"onclick", doc), L"ENABLE");
    EXPECT_EQ(ui.texts(), std::vector<std::wstring>{L"Invalid smtp server authentication details !\t"});
    EXPECT_FALSE(logic.Record()->emailAlertEnabled);
    std::ifstream after(file);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), before);
    EXPECT_FALSE(fs::exists(plat::toUtf8(AlertSettingsLogic::TimerFilePath())))
        << "nothing written before the check";
    for (const std::wstring& line : logger.Lines())
        EXPECT_EQ(line.find(L"wrong-Pw"), std::wstring::npos) << plat::toUtf8(line);
}
