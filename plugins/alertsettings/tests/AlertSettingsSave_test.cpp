// The save path with the alert configuration library in process and the device-task server's
// stand-in on a private bus: the intervals in alerttimerinfo.xml and the server's tasks, and a
// change the library refuses.
#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "AlertSettingsLogic.h"
#include "AlertTestUI.h"
#include "TavBusFixture.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "plat/com.h"
#include "plat/folders.h"
#include "plat/library.h"
#include "pluginframe/PluginModule.h"
#include "qvrtest/home.h"
#include "qvrtest/required.h"
#include "qvrtest/smallfs.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// An attribute of the timer file.
std::wstring timerAttribute(const wchar_t* node, const wchar_t* element, const wchar_t* name)
{
    MsXmlWrapper doc(AlertSettingsLogic::TimerFilePath(), true);
    std::wstring value = L"<missing>";
    doc.SelectAttribute(L"/alerttimer/" + std::wstring(node) + L"/" + element, name, value);
    return value;
}

// The page's document with the printer alerts and the two interval choices.
std::wstring page(bool warning, int printerChoice, int emailChoice)
{
    return L"<alertsettings><printeralert><howoften>2</howoften><when><printing>0</"
           L"printing><errorcancontinue>" +
           std::wstring(warning ? L"1" : L"0") +
           L"</errorcancontinue><onerror><enabled>1</enabled></onerror><interval><predefined>" +
           std::to_wstring(printerChoice) +
           L"</predefined><custom>1</custom></interval></when></printeralert>"
           L"<emailalert><statussetup>0</statussetup><interval><predefined>" +
           std::to_wstring(emailChoice) +
           L"</predefined><custom>1</custom></interval><smtpconfig><server>10.0.0.1</server><userid>u</"
           L"userid>"
           L"<password>Secret-77</password></smtpconfig></emailalert></alertsettings>";
}

// The server startable on the system bus, or (Refused) no server at all.
template <bool Server> class AlertSaveFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The timer monitor for the machine, where the server looks for it; the library for the user.
        static plat::SharedLibrary tickwell(QVR_TICKWELL_LIBRARY);
        ASSERT_TRUE(tickwell.loaded()) << tickwell.error();
        ASSERT_EQ(tickwell.function<HRESULT (*)()>("DllRegisterServer")(), S_OK);
        ASSERT_EQ(plat::com::registerInprocServer(CLSID_QVRAlertSetting_CALDER, QVR_ALERTCONFIG_LIBRARY, true,
                                                  L"Free"),
                  S_OK);
        ASSERT_TRUE(bus.started()) << bus.error();
        PluginModule::SetLogger(&logger);
        logic.initLogicClass(&ui);
        wchar_t path[PluginFrame::kPagePathChars] = {};
        ASSERT_EQ(logic.initialize(L"alertsettings", path), 1);
    }
    void TearDown() override
    {
        logic.unInitLogicClass();
        PluginModule::SetLogger(nullptr);
    }
    // One page event.
    std::wstring event(const wchar_t* control, const wchar_t* name, const std::wstring& data = L"")
    {
        return alerttest::pageEvent(logic, control, name, data);
    }

    tavtest::TavBusFixture bus{Server};
    alerttest::TestUI ui;
    alerttest::KeepingLogger logger;
    AlertSettingsLogic logic;
};

using AlertSaveTest = AlertSaveFixture<true>;
using AlertRefusedSaveTest = AlertSaveFixture<false>;

} // namespace

TEST_F(AlertSaveTest, IntervalsReachTheTimerFileAndTheServer)
{
    // 3 minutes and 180 minutes.
    ASSERT_EQ(event(L"alertsettings.save", L"onclick", page(true, 1, 2)), L"FALSE")
        << plat::toUtf8(ui.texts().at(0));
    EXPECT_EQ(ui.texts(), std::vector<std::wstring>{L"Changed settings are saved successfully"});
    EXPECT_EQ(timerAttribute(L"DeviceAlert", L"mergemontask", L"pollinginterval"), L"180000");
    EXPECT_EQ(timerAttribute(L"EmailAlert", L"mergemontask", L"pollinginterval"), L"10800000");
    const std::wstring taskId = timerAttribute(L"DeviceAlert", L"mergemontask", L"taskid");
    EXPECT_FALSE(taskId.empty()) << "the library created the device alert's merge task";

    const std::string file = alerttest::readFile(plat::toUtf8(logic.ConfigFilePath()));
    EXPECT_NE(file.find("<errorcancontinue>1</errorcancontinue>"), std::string::npos) << file;
    EXPECT_EQ(file.find("Secret-77"), std::string::npos);
    EXPECT_NE(file.find("<smtp><userid>u</userid><password>qvrenc1:"), std::string::npos);

    // Our own write keeps the library's task ids.
    logic.Record()->printerInterval = 5;
    ASSERT_TRUE(logic.WriteAlertTimerInfo());
    EXPECT_EQ(timerAttribute(L"DeviceAlert", L"mergemontask", L"taskid"), taskId);
    EXPECT_EQ(timerAttribute(L"DeviceAlert", L"mergemontask", L"pollinginterval"), L"300000");

    // Opened again: the library's switches, and the file's alert type (the library keeps none).
    wchar_t path[PluginFrame::kPagePathChars] = {};
    ASSERT_EQ(logic.initialize(L"alertsettings", path), 1);
    EXPECT_TRUE(logic.Record()->alertOnWarning);
    EXPECT_EQ(logic.Record()->howOften, L"2");
    EXPECT_EQ(event(L"alertsettings.howoften", L"get"), L"2");

    for (const std::wstring& line : logger.Lines())
        EXPECT_EQ(line.find(L"Secret-77"), std::wstring::npos) << plat::toUtf8(line);
}

TEST_F(AlertRefusedSaveTest, ARefusedChangeRestoresTheSwitches)
{
    // A timer file as the library left it.
    const fs::path timer = plat::toUtf8(AlertSettingsLogic::TimerFilePath());
    std::ofstream(timer)
        << "<alerttimer><DeviceAlert><custommontask taskid=\"7\" pollinginterval=\"180000\"/>"
           "<mergemontask taskid=\"8\" pollinginterval=\"180000\"/></DeviceAlert><EmailAlert>"
           "<custommontask taskid=\"\" pollinginterval=\"\"/><mergemontask taskid=\"\" "
           "pollinginterval=\"10800000\"/></EmailAlert></alerttimer>";
    const std::string before = alerttest::readFile(plat::toUtf8(logic.ConfigFilePath()));
    EXPECT_EQ(event(L"alertsettings.save", L"onclick", page(true, 4, 3)), L"ENABLE");
    EXPECT_EQ(ui.texts(), std::vector<std::wstring>{L"Unable to change the alert settings !\t"});
    const AlertSettingsRecord& r = *logic.Record();
    EXPECT_FALSE(r.alertOnWarning) << "the switches are as before the click";
    EXPECT_FALSE(r.alertOnError);
    EXPECT_EQ(r.howOften, L"0");
    EXPECT_EQ(r.printerInterval, 30) << "the other values stay as submitted";
    EXPECT_EQ(timerAttribute(L"DeviceAlert", L"mergemontask", L"pollinginterval"), L"180000");
    EXPECT_EQ(timerAttribute(L"DeviceAlert", L"mergemontask", L"taskid"), L"8");
    EXPECT_EQ(timerAttribute(L"EmailAlert", L"mergemontask", L"pollinginterval"), L"10800000");
    EXPECT_EQ(alerttest::readFile(plat::toUtf8(logic.ConfigFilePath())), before);
}

// The configuration folder on exFAT, as on a memory card: no file there stays private, so no key
// can protect the password. The save says so and changes nothing; the password is never saved as
// nothing.
TEST_F(AlertSaveTest, APasswordThatCannotBeKeptProtectedIsToldAndNothingChanges)
{
    const fs::path folder = plat::userConfigDir() / "qvr";
    const fs::path held = qvrtest::currentHome().root() / "config-before";
    fs::copy(folder, held, fs::copy_options::recursive);
    qvrtest::ExfatFolder card(folder);
    if (!card.mounted())
        QVRTEST_SKIP_UNLESS_CI("no exFAT folder: " + card.why());
    fs::copy(held, folder, fs::copy_options::recursive);
    const std::string before = alerttest::readFile(plat::toUtf8(logic.ConfigFilePath()));
    const std::wstring timer = timerAttribute(L"DeviceAlert", L"mergemontask", L"pollinginterval");

    EXPECT_EQ(event(L"alertsettings.save", L"onclick", page(true, 4, 3)), L"ENABLE");
    ASSERT_EQ(ui.texts().size(), 1u);
    EXPECT_EQ(ui.texts()[0].rfind(L"The SMTP password cannot be saved", 0), 0u)
        << plat::toUtf8(ui.texts()[0]);
    EXPECT_EQ(alerttest::readFile(plat::toUtf8(logic.ConfigFilePath())), before);
    EXPECT_EQ(timerAttribute(L"DeviceAlert", L"mergemontask", L"pollinginterval"), timer);
    EXPECT_FALSE(fs::exists(folder / "secret.key"));
}
