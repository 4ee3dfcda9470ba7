#include "AlertServerFixture.h"
#include "AlertSettingStore.h"
#include "AlertTimerFile.h"
#include "QVRAlertSetting.h"

#include "Config/IConfigMgr.h"
#include "common/FileUtil.h"
#include "common/Mutex.h"
#include "plat/com_aggregate.h"
#include "plat/text.h"
#include "qvrtest/child.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The suite's data folder of the test's home.
fs::path dataFolder()
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder()));
}

// The current user's setting.xml.
fs::path settingFile()
{
    return dataFolder() / "AlertSetting" / "setting.xml";
}

// The settings interface of a new object.
ComPtr<IQVRAlertSetting_CALDER> settingObject()
{
    ComPtr<IQVRAlertSetting_CALDER> object;
    EXPECT_EQ(plat::com::createAggregatable<QVRAlertSetting>(nullptr, IQVRAlertSetting_CALDER::iid,
                                                             object.putVoid()),
              S_OK);
    return object;
}

// A record with the given alert flags and polling values 3, 4, 5.
_QVR_ALERT_SETTING settings(LONG printing, LONG warning, LONG error, LONG email, LONG warningEmail,
                            LONG errorEmail)
{
    _QVR_ALERT_SETTING s;
    s.alertType_ = 9;
    s.onPrinting_ = printing;
    s.onWarning_ = warning;
    s.onError_ = error;
    s.emailEnabled_ = email;
    s.warningEmail_ = warningEmail;
    s.errorEmail_ = errorEmail;
    s.ulPollingcount_ = 3;
    s.ulLatencyTime_ = 4;
    s.ulPollingInterval_ = 5;
    return s;
}

// The stored record.
_QVR_ALERT_SETTING stored()
{
    _QVR_ALERT_SETTING s;
    _QVR_ALERT_SETTING_STATUS status;
    EXPECT_EQ(settingObject()->GetSetting(&s, &status), S_OK);
    return s;
}

// The ten fields as one text, for comparisons.
std::string text(const _QVR_ALERT_SETTING& s)
{
    return std::to_string(s.alertType_) + " " + std::to_string(s.onPrinting_) + std::to_string(s.onWarning_) +
           std::to_string(s.onError_) + " " + std::to_string(s.emailEnabled_) +
           std::to_string(s.warningEmail_) + std::to_string(s.errorEmail_) + " " +
           std::to_string(s.ulPollingcount_) + "," + std::to_string(s.ulLatencyTime_) + "," +
           std::to_string(s.ulPollingInterval_);
}

// The saved device list of the configuration store.
void saveDevices(const std::wstring& printerinfos)
{
    std::wstring list = L"<devicelist>" + printerinfos + L"</devicelist>";
    ASSERT_EQ(IConfigMgr::ISetConfigData(1, L"UI", L"devicelist", list), 0);
}

} // namespace

TEST(AlertSettings, StoredGroupsFollowTheFlagAndTheFileTheDefaults)
{
    AlertServerFixture s;
    // No setting.xml: alerts while printing only, all choices possible, and a file with that.
    _QVR_ALERT_SETTING first;
    _QVR_ALERT_SETTING_STATUS status;
    EXPECT_EQ(settingObject()->GetSetting(&first, &status), S_OK);
    EXPECT_EQ(text(first), "0 100 000 0,0,0");
    EXPECT_EQ(status.canOff_ + status.canAnytime_ + status.canOnPrinting_ + status.canErrorCondition_ +
                  status.canOnPrintingCondition_ + status.canWarningCondition_,
              6);
    EXPECT_TRUE(fs::exists(settingFile()));

    struct Case {
        _QVR_ALERT_SETTING given;
        INT flag;
        const char* result;
    } cases[] = {
        {settings(0, 1, 1, 1, 1, 0), 7, "0 011 110 3,4,5"},
        {settings(1, 0, 0, 0, 0, 1), 0, "0 011 110 3,4,5"},
        {settings(1, 0, 0, 0, 0, 1), 1, "0 111 110 3,4,5"},
        {settings(0, 0, 1, 0, 0, 0), 2, "0 101 110 3,4,5"},
        {settings(0, 1, 1, 0, 1, 1), 4, "0 101 011 3,4,5"},
    };
    for (Case c : cases) {
        EXPECT_EQ(settingObject()->SetSetting(&c.given, c.flag), S_OK) << c.flag;
        EXPECT_EQ(text(c.given), c.result) << "the caller's record, flag " << c.flag;
        EXPECT_EQ(text(stored()), c.result) << "flag " << c.flag;
    }
    // Alerts on errors too: the status monitor leaves the history to the alert program.
    ComPtr<IAlertHistoryLog_CALDER> history;
    ASSERT_EQ(settingObject()->QueryInterface(IAlertHistoryLog_CALDER::iid, history.putVoid()), S_OK);
    short enabled = -1;
    EXPECT_EQ(history->CanBriselWriteAlertLog(&enabled), S_OK);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(settingObject()->GetSetting(&first, nullptr), QVR_E_ALERTSETTING);
    EXPECT_EQ(settingObject()->SetSetting(nullptr, 7), QVR_E_ALERTSETTING);
}

TEST(AlertSettings, TheReaderTakesOnlyWhatTheFileSays)
{
    struct Case {
        const char* xml;
        const char* result;
    } cases[] = {
        {"<setting><common><pollingcount>2</pollingcount><pollinginterval></pollinginterval></common>"
         "<alert><onprinting>yes</onprinting><onerror>1</onerror></alert></setting>",
         "0 001 000 2,0,5000"},
        {"<setting><alert><type>3</type><onwarning>1</onwarning></alert><emailalert><enabled>1</enabled>"
         "<onerror>1</onerror><onwarning>0</onwarning></emailalert></setting>",
         "3 010 101 0,0,5000"},
        {"<other/>", "0 000 000 0,0,5000"},
    };
    for (const Case& c : cases) {
        _QVR_ALERT_SETTING s;
        s.onPrinting_ = 1;
        s.ulPollingInterval_ = 5000;
        ASSERT_TRUE(AlertSettingStore::ParseSettings(c.xml, s)) << c.xml;
        EXPECT_EQ(text(s), c.result) << c.xml;
    }
    _QVR_ALERT_SETTING s;
    EXPECT_FALSE(AlertSettingStore::ParseSettings("<setting><common>", s));

    // A damaged file is kept aside and the defaults written.
    fs::create_directories(settingFile().parent_path());
    std::ofstream(settingFile()) << "<setting><common>";
    EXPECT_EQ(text(stored()), "0 100 000 0,0,0");
    EXPECT_TRUE(fs::exists(settingFile().string() + ".damaged"));
}

TEST(AlertSettings, StoringIsAllOrNothing)
{
    _QVR_ALERT_SETTING wanted = settings(1, 1, 1, 0, 0, 0);
    {
        // No server: the old settings stay.
        EXPECT_EQ(settingObject()->SetSetting(&wanted, 7), QVR_E_ALERTSETTING);
        EXPECT_EQ(text(stored()), "0 100 000 0,0,0");
        EXPECT_EQ(settingObject()->DoSync(), QVR_E_ALERTSETTING);
        EXPECT_EQ(settingObject()->OnInstallUpgrade(BSTR(L"/nowhere"), 0), S_OK) << "S_OK in every case";
    }
    AlertServerFixture s;
    saveDevices(L"<printerinfo modelname=\"QL\" portname=\"USB001\" isusb=\"1\"/>");
    // setting.xml cannot be written: no task is made.
    fs::remove(settingFile());
    fs::create_directories(settingFile() / "blocked");
    EXPECT_EQ(settingObject()->SetSetting(&wanted, 7), QVR_E_ALERTSETTING);
    EXPECT_TRUE(s.server.server().tasks().empty());
    fs::remove_all(settingFile());
    EXPECT_EQ(settingObject()->SetSetting(&wanted, 7), S_OK);
    EXPECT_EQ(s.server.server().tasks().size(), 3u) << "the status task and the device timer's two";

    // An install's resync ignores the folder and follows the current user's list.
    saveDevices(L"");
    EXPECT_EQ(settingObject()->OnInstallUpgrade(BSTR(L"/nowhere"), 0), S_OK);
    EXPECT_EQ(s.server.server().tasks().size(), 2u) << "the device left: its task went";
}

// Holds the settings mutex until killed.
TEST(AlertSettingsChild, DISABLED_Holder)
{
    ASSERT_EQ(qvrtest::childRole(), "holder");
    Mutex m(false, AlertSettingStore::kMutexName);
    ASSERT_TRUE(m.Lock(1000));
    qvrtest::childSay("holding");
    std::this_thread::sleep_for(std::chrono::seconds(30));
    _exit(0);
}

TEST(AlertSettings, AHeldMutexFailsTheCallAndADeadHolderBlocksNothing)
{
    qvrtest::Child holder;
    ASSERT_TRUE(holder.startSelf("AlertSettingsChild.DISABLED_Holder", {{"QVR_CHILD_ROLE", "holder"}}));
    ASSERT_TRUE(holder.waitForOutput("holding", 20000)) << holder.finish(1000).describe();
    _QVR_ALERT_SETTING s;
    _QVR_ALERT_SETTING_STATUS status;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(settingObject()->GetSetting(&s, &status), QVR_E_ALERTSETTING);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_FALSE(fs::exists(settingFile())) << "no file touched";
    holder.kill();
    EXPECT_EQ(settingObject()->GetSetting(&s, &status), S_OK);
    ComPtr<IAlertHistoryLog_CALDER> history;
    ASSERT_EQ(settingObject()->QueryInterface(IAlertHistoryLog_CALDER::iid, history.putVoid()), S_OK);
    short enabled = -1;
    EXPECT_EQ(history->CanBriselWriteAlertLog(&enabled), S_OK);
    EXPECT_EQ(enabled, 1);
}

TEST(AlertSettings, UninstallRemovesOnlyTheNamedFilesAndKeepsWhatStillRecordsTasks)
{
    const fs::path user = qvrtest::currentHome().root() / "user";
    const fs::path folder = user / "AlertSetting";
    fs::create_directories(folder);
    for (const char* name : {"tavinfo.xml", "setting.xml", "alerttimerinfo.xml", "keep.txt"})
        std::ofstream(folder / name) << "<x/>";
    AlertTimerFile(AlertTimerFile::FileIn(user)).Save("DeviceAlert", AlertTimerFile::kCustomTask, 12, 60000);
    // Without a server: nothing can be deleted, so every file stays.
    EXPECT_EQ(settingObject()->OnUninstall(BSTR(plat::fromUtf8(user.string()))), S_OK);
    for (const char* name : {"tavinfo.xml", "setting.xml", "alerttimerinfo.xml", "keep.txt"})
        EXPECT_TRUE(fs::exists(folder / name)) << name;

    AlertServerFixture s;
    // The upgrade's uninstall spares setting.xml; the timer task the server forgot is no longer kept.
    EXPECT_EQ(settingObject()->OnInstallUpgrade(BSTR(plat::fromUtf8(user.string())), 1), S_OK);
    EXPECT_FALSE(fs::exists(folder / "tavinfo.xml"));
    EXPECT_FALSE(fs::exists(folder / "alerttimerinfo.xml"));
    EXPECT_TRUE(fs::exists(folder / "setting.xml"));
    EXPECT_TRUE(fs::exists(folder / "keep.txt"));
    EXPECT_EQ(AlertProgram::calls(), std::vector<std::string>{"0:16711686"}) << "the quit";

    // A link in place of the AlertSetting folder is not followed.
    const fs::path elsewhere = qvrtest::currentHome().root() / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "setting.xml") << "<x/>";
    const fs::path linked = qvrtest::currentHome().root() / "linked";
    fs::create_directories(linked);
    fs::create_directory_symlink(elsewhere, linked / "AlertSetting");
    EXPECT_EQ(settingObject()->OnUninstall(BSTR(plat::fromUtf8(linked.string()))), S_OK);
    EXPECT_TRUE(fs::exists(elsewhere / "setting.xml"));
}
