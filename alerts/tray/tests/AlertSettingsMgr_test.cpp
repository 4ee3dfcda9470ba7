// The alert settings reader: the file's values, the library's five over them, the SMTP login.
#include "tray/AlertSettingsMgr.h"

#include "TrayTestHome.h"
#include "mail/SmtpSecret.h"
#include "plat/secret.h"
#include "plat/text.h"

#include <gtest/gtest.h>

namespace {

// An alertsettings.xml of the given inner elements.
void writeSettings(const std::string& inner)
{
    traytest::writeFile(traytest::dataFolder() / "AlertSetting" / "alertsettings.xml",
                        "<alertsettings>" + inner + "</alertsettings>");
}

// A record loaded from the current files.
std::unique_ptr<AlertSettingsMgr> loaded()
{
    auto record = std::make_unique<AlertSettingsMgr>();
    record->Load();
    return record;
}

} // namespace

TEST(AlertSettingsMgr, IntervalsFlagsAndMissingElements)
{
    struct Case {
        const char* interval;
        int minutes;
    };
    const Case cases[] = {
        {"<predefined>6</predefined><custom>2</custom>", 120},
        {"<predefined>6</predefined>", 0},
        {"", 30},
        {"<predefined>7</predefined>", 180},
        {"<predefined>-1</predefined>", 180},
        {"<predefined>x</predefined>", 30},
        {"<predefined>5</predefined>", 1440},
    };
    for (const Case& c : cases) {
        writeSettings(std::string("<emailalert><interval>") + c.interval + "</interval></emailalert>");
        EXPECT_EQ(loaded()->emailIntervalMinutes, c.minutes) << c.interval;
    }

    // Flags are on only for "1"; texts missing keep their defaults; the login defaults without "smtp".
    writeSettings("<printeralert><when><printing>true</printing><errorcancontinue>1</errorcancontinue>"
                  "</when></printeralert><emailalert><statussetup>yes</statussetup><smtpconfig>"
                  "<server> mail.example </server><email1><id> a@b.c </id><enabled>1</enabled></email1>"
                  "</smtpconfig><content><title>T</title><hostname>0</hostname></content></emailalert>");
    auto r = loaded();
    EXPECT_FALSE(r->onPrinting);
    EXPECT_TRUE(r->onErrorCanContinue);
    EXPECT_FALSE(r->emailEnabled);
    EXPECT_EQ(r->smtpServer, L" mail.example ");
    EXPECT_EQ(r->email1, L" a@b.c ");
    EXPECT_TRUE(r->email1Enabled);
    EXPECT_EQ(r->emailTitle, L"T");
    EXPECT_FALSE(r->includeHostName);
    EXPECT_FALSE(r->includeUserName) << "a missing flag element reads as off";
    EXPECT_EQ(r->alertLogFileSize, L"100");
    EXPECT_EQ(r->smtpUserId, L"qvr");
    EXPECT_TRUE(r->smtpPassword.empty());
    EXPECT_EQ(r->howOften, L"0");

    // Loading twice gives the same record; a file that is not XML gives the defaults.
    r->Load();
    EXPECT_TRUE(r->onErrorCanContinue);
    EXPECT_EQ(r->smtpServer, L" mail.example ");
    traytest::writeFile(traytest::dataFolder() / "AlertSetting" / "alertsettings.xml", "<alertsettings>");
    r->Load();
    EXPECT_FALSE(r->onErrorCanContinue);
    EXPECT_TRUE(r->smtpServer.empty());
    EXPECT_TRUE(r->includeHostName);
}

TEST(AlertSettingsMgr, ProtectedAndPlainPasswordsBothOpen)
{
    const std::wstring sealed = *plat::protectSecret(L"s3cret&", SmtpSecret::kPasswordBinding);
    ASSERT_TRUE(plat::isProtectedSecret(sealed));
    for (const std::wstring& stored : {sealed, std::wstring(L"plain&amp;old")}) {
        writeSettings("<smtp><userid> me </userid><password>" + plat::toUtf8(stored) + "</password></smtp>");
        auto r = loaded();
        EXPECT_EQ(r->smtpUserId, L" me ");
        EXPECT_EQ(r->smtpPassword, stored == sealed ? L"s3cret&" : L"plain&old");
    }
    // A sealed value of another binding does not open to its text.
    const std::wstring other = *plat::protectSecret(L"s3cret", L"other.binding");
    writeSettings("<smtp><password>" + plat::toUtf8(other) + "</password></smtp>");
    EXPECT_NE(loaded()->smtpPassword, L"s3cret");
}

TEST(AlertSettingsMgr, TheLibrarysSettingsWinOverTheFile)
{
    writeSettings("<printeralert><howoften>3</howoften><when><printing>1</printing></when></printeralert>"
                  "<emailalert><statussetup>1</statussetup></emailalert>");
    traytest::RegisterAlertConfig();
    // The library's setting.xml says: every device alert, warnings on, mail off.
    traytest::writeFile(traytest::dataFolder() / "AlertSetting" / "setting.xml",
                        "<setting><alert><type>2</type><onprinting>0</onprinting><onerror>1</onerror>"
                        "<onwarning>1</onwarning></alert><emailalert><enabled>0</enabled></emailalert>"
                        "</setting>");
    auto r = loaded();
    EXPECT_EQ(r->howOften, L"2");
    EXPECT_FALSE(r->onPrinting);
    EXPECT_TRUE(r->onErrorCanContinue);
    EXPECT_TRUE(r->onError);
    EXPECT_FALSE(r->emailEnabled) << "the library reports mail off while statussetup is 1";
}
