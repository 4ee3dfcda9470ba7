// The logic class with the alert configuration library loaded in process (its history on real
// SQLite): the pages, the history view with its purge, and the page handlers.
#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "AlertHistoryView.h"
#include "AlertSettingsLogic.h"
#include "AlertTestUI.h"
#include "AlertXml.h"
#include "common/FileUtil.h"
#include "plat/com.h"
#include "plat/secret.h"
#include "pluginframe/PluginModule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace {

class AlertSettingsLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(plat::com::registerInprocServer(CLSID_QVRAlertSetting_CALDER, QVR_ALERTCONFIG_LIBRARY, true,
                                                  L"Free"),
                  S_OK);
        PluginModule::SetComponent(L"qvr.alert.settings");
        PluginModule::SetLogger(&logger);
        logic.initLogicClass(&ui);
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
    // Opens the settings screen; the page file's path.
    std::wstring open(const wchar_t* screen = L"alertsettings")
    {
        wchar_t page[PluginFrame::kPagePathChars] = {};
        return logic.initialize(screen, page) == 1 ? std::wstring(page) : std::wstring();
    }
    // Logs one alert for a device.
    void logAlert(const std::wstring& ipOrPort, const std::wstring& model, const std::wstring& message)
    {
        plat::com::ComPtr<IAlertHistoryLog_CALDER> history;
        ASSERT_EQ(::CoCreateInstance(CLSID_QVRAlertSetting_CALDER, nullptr, CLSCTX_INPROC_SERVER, history),
                  S_OK);
        AlertHistoryLOG_ entry;
        entry.ALERTTYPE = ALERT_DEVICE;
        entry.ERRORTYPE = ALERT_ERROR;
        entry.strMessage = message;
        entry.modelName = model;
        entry.ipOrPort = ipOrPort;
        ASSERT_EQ(history->LogAlert(&entry), S_OK);
    }
    // The history of a device, empty when it has none.
    std::wstring historyOf(const std::wstring& ipOrPort, const std::wstring& model)
    {
        plat::com::ComPtr<IAlertHistoryLog_CALDER> history;
        ::CoCreateInstance(CLSID_QVRAlertSetting_CALDER, nullptr, CLSCTX_INPROC_SERVER, history);
        BSTR content;
        history->GetAlertLog(ipOrPort, model, ALERT_ALL, &content);
        return content.str();
    }
    // The suite's data folder.
    fs::path data() const { return plat::toUtf8(FileUtil::GetAllUsersFolder()); }

    alerttest::TestUI ui;
    alerttest::KeepingLogger logger;
    AlertSettingsLogic logic;
};

} // namespace

TEST_F(AlertSettingsLogicTest, OpensItsScreensWithoutThePassword)
{
    EXPECT_EQ(ui.calls, (std::vector<std::wstring>{L"+alertsettings", L"+alertlogsettings"}));
    EXPECT_EQ(fs::path(plat::toUtf8(logic.ConfigFilePath())), data() / "AlertSetting" / "alertsettings.xml");
    ASSERT_FALSE(logic.Record()->templateXml.empty());

    const std::wstring page = open(L"AlertSettings");
    EXPECT_EQ(fs::path(plat::toUtf8(page)), data() / "UIScripts" / "alertsettings.xml");
    EXPECT_TRUE(fs::exists(plat::toUtf8(logic.ConfigFilePath())))
        << "the defaults are written on first opening";

    logic.Record()->smtpUserId = L"mailer";
    logic.Record()->smtpPassword = L"Pa55-w0rd";
    ASSERT_TRUE(logic.GetUIXml());
    logic.OnShow(L"", nullptr);
    ASSERT_EQ(ui.scripts.size(), 1u);
    EXPECT_EQ(ui.scripts[0].first, L"LoadFromXml");
    EXPECT_NE(ui.scripts[0].second.find(L"<userid>mailer</userid>"), std::wstring::npos);
    EXPECT_EQ(ui.scripts[0].second.find(L"Pa55-w0rd"), std::wstring::npos)
        << "the page never gets the password";
    EXPECT_EQ(alerttest::readFile(plat::toUtf8(page)).find("Pa55-w0rd"), std::string::npos);
    for (const std::wstring& line : logger.Lines())
        EXPECT_EQ(line.find(L"Pa55-w0rd"), std::wstring::npos) << plat::toUtf8(line);

    const std::wstring log = open(L"alertlogsettings");
    const std::string text = alerttest::readFile(plat::toUtf8(log));
    EXPECT_NE(text.find("model=\"No device selected\""), std::string::npos) << text;
    EXPECT_NE(text.find("size=\"Not Available\" created=\"Not Available\" accessed=\"Not Available\" "
                        "modified=\"Not Available\""),
              std::string::npos)
        << text;
    EXPECT_EQ(open(L"other"), L"");
}

TEST_F(AlertSettingsLogicTest, HistoryOfTheListedDevicesInKeyOrder)
{
    DeviceData usb;
    usb.isusb = 1;
    usb.portname = L"USB001";
    usb.fullmodelname = L"QL-500";
    ui.devices = {usb, alerttest::networkDevice(L"10.0.0.2", L"QL-700"),
                  alerttest::networkDevice(L"10.0.0.1", L"QL-1100")};
    logAlert(L"USB001", L"QL-500", L"Paper Jam");
    logAlert(L"10.0.0.1", L"QL-1100", L"Toner Low");
    const std::string page = alerttest::readFile(plat::toUtf8(open()));
    const std::regex log("<Log [^>]*ipOrPort=\"([^\"]*)\"[^>]*formattedip=\"([^\"]*)\"");
    std::vector<std::string> order;
    for (std::sregex_iterator it(page.begin(), page.end(), log), end; it != end; ++it) {
        order.push_back((*it)[1]);
        EXPECT_EQ((*it)[2], (*it)[1] == "USB001" ? "USB001" : "010000000001");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"10.0.0.1", "USB001"})) << page;
    EXPECT_NE(page.find("logexist=\"1\""), std::string::npos);
    // The stamps went through the locale converter beside the program, in the user's locale's date
    // (31/12/26 in C, 31.12.2026 in German).
    EXPECT_TRUE(
        std::regex_search(page, std::regex("Timestamp=\"[0-9]{2}[/.-][0-9]{2}[/.-][0-9]{2,4} [0-9:]{8}\"")))
        << page;

    // The log switched off: no entries, the attributes still there.
    logic.Record()->alertLogEnabled = false;
    logic.GetUIXml();
    const std::string off = alerttest::readFile(plat::toUtf8(logic.SettingsPagePath()));
    EXPECT_EQ(off.find("<Log "), std::string::npos);
    EXPECT_NE(off.find("logexist=\"1\" type=\"0\" devicetype=\"0\""), std::string::npos) << off;
}

TEST_F(AlertSettingsLogicTest, HistoryOfAGoneDeviceIsPurgedWhenItStaysGone)
{
    ui.devices = {alerttest::networkDevice(L"10.0.0.1", L"QL-1100"),
                  alerttest::networkDevice(L"10.0.0.2", L"QL-700")};
    logAlert(L"10.0.0.1", L"QL-1100", L"Toner Low");
    logAlert(L"10.0.0.2", L"QL-700", L"Paper Jam");
    open();
    // Missing from one build (a list being refreshed) or listed with another model: kept.
    ui.devices = {alerttest::networkDevice(L"10.0.0.1", L"QL-1100 series")};
    logic.GetUIXml();
    EXPECT_FALSE(historyOf(L"10.0.0.2", L"QL-700").empty());
    ui.devices = {alerttest::networkDevice(L"10.0.0.1", L"QL-1100"),
                  alerttest::networkDevice(L"10.0.0.2", L"QL-700")};
    logic.GetUIXml();
    EXPECT_FALSE(historyOf(L"10.0.0.2", L"QL-700").empty());
    // Gone at two builds in a row: purged.
    ui.devices = {alerttest::networkDevice(L"10.0.0.1", L"QL-1100")};
    logic.GetUIXml();
    logic.GetUIXml();
    EXPECT_TRUE(historyOf(L"10.0.0.2", L"QL-700").empty());
    EXPECT_FALSE(historyOf(L"10.0.0.1", L"QL-1100").empty());
}

TEST_F(AlertSettingsLogicTest, DeleteAllAsksFirst)
{
    logAlert(L"10.0.0.1", L"QL-1100", L"Toner Low");
    ui.boxAnswer = 7;
    EXPECT_EQ(event(L"alertsettings.deleteall", L"onclick"), L"FALSE");
    EXPECT_EQ(ui.boxes.back().text, L"Delete all logs for all the devices ?\t");
    EXPECT_EQ(ui.boxes.back().type, 36u);
    EXPECT_FALSE(historyOf(L"10.0.0.1", L"QL-1100").empty());
    EXPECT_EQ(event(L"alertsettings.logpref", L"onclick"), L"");
    ui.boxAnswer = 6;
    EXPECT_EQ(event(L"alertlogsettings.clearlog", L"onclick"), L"TRUE");
    EXPECT_TRUE(historyOf(L"10.0.0.1", L"QL-1100").empty());
    EXPECT_EQ(event(L"alertsettings.logpref", L"onclick"), L"REFRESH");
    EXPECT_EQ(event(L"alertsettings.logpref", L"onclick"), L"");
}

TEST_F(AlertSettingsLogicTest, SwitchesFiltersAndSummary)
{
    AlertSettingsRecord& r = *logic.Record();
    open();
    struct Case {
        const wchar_t* howOften;
        bool printing, warning, error, email;
        const wchar_t* howOftenAnswer;
        const wchar_t* whenAnswer;
    };
    for (const Case& c :
         {Case{L"1", true, false, false, true, L"3", L"7"}, Case{L"2", false, false, true, true, L"3", L"5"},
          Case{L"0", false, true, false, true, L"1", L"3"}, Case{L"1", false, true, true, false, L"1", L"7"},
          Case{L"0", false, false, false, false, L"0", L"1"}}) {
        r.howOften = c.howOften;
        r.alertOnPrinting = c.printing;
        r.alertOnWarning = c.warning;
        r.alertOnError = c.error;
        r.emailAlertEnabled = c.email;
        EXPECT_EQ(event(L"alertsettings.howoften", L"get"), c.howOftenAnswer) << c.howOften;
        EXPECT_EQ(event(L"alertsettings.when", L"get"), c.whenAnswer) << c.howOften;
    }
    r.alertOnPrinting = r.alertOnWarning = r.alertOnError = r.emailAlertEnabled = true;
    EXPECT_EQ(event(L"alertsettings.howoften", L"set", L"0"), L"");
    EXPECT_FALSE(r.alertOnPrinting || r.alertOnWarning || r.alertOnError || r.emailAlertEnabled);
    // Ticked again, the choices put aside come back; with none put aside, warnings and errors.
    EXPECT_EQ(event(L"alertsettings.howoften", L"set", L"2"), L"");
    EXPECT_TRUE(r.alertOnPrinting && r.alertOnWarning && r.alertOnError && r.emailAlertEnabled);
    EXPECT_EQ(event(L"alertsettings.howoften", L"set", L"0"), L"");
    r.choicesPutAside.reset();
    EXPECT_EQ(event(L"alertsettings.howoften", L"set", L"2"), L"");
    EXPECT_EQ(event(L"alertsettings.when", L"get"), L"7");
    EXPECT_TRUE(r.alertOnWarning && r.alertOnError);
    EXPECT_FALSE(r.alertOnPrinting || r.emailAlertEnabled);

    // Printer alerts on with no alert chosen are not saved, and the user is told.
    r.howOften = L"0";
    r.alertOnWarning = r.alertOnError = false;
    EXPECT_EQ(event(L"alertsettings.save", L"onclick",
                    L"<alertsettings><printeralert><howoften>2</howoften><when><printing>0</printing>"
                    L"<errorcancontinue>0</errorcancontinue><onerror><enabled>0</enabled></onerror></when>"
                    L"</printeralert></alertsettings>"),
              L"ENABLE");
    EXPECT_EQ(ui.texts(),
              std::vector<std::wstring>{
                  L"No printer alert is chosen: choose Alert while printing, Warning or Error.\t"});
    EXPECT_EQ(r.howOften, L"0");

    // The same filter in other letters rebuilds nothing; another one does.
    EXPECT_EQ(event(L"alertsettings.history", L"changefilter", L"ALL"), L"");
    EXPECT_EQ(r.selectedTab, L"printer");
    EXPECT_EQ(event(L"alertsettings.history", L"changefilter", L"Device"), L"true");
    EXPECT_EQ(r.selectedTab, L"history");
    EXPECT_EQ(event(L"alertsettings.history", L"changedevicefilter", L"all"), L"");
    EXPECT_EQ(event(L"alertsettings.history", L"refresh"), L"true");
    EXPECT_EQ(event(L"alertsettings.setheader", L"header", L"email"), L"TRUE");
    EXPECT_EQ(r.selectedTab, L"email");

    DeviceData spooled = alerttest::networkDevice(L"10.0.0.1", L"QL");
    spooled.bisfromspooler = 1;
    ui.devices = {spooled, alerttest::networkDevice(L"10.0.0.2", L"QL")};
    r.alertOnWarning = true;
    EXPECT_EQ(event(L"alertsettings.summary", L"get"), L"[Enabled][Enabled]");
    EXPECT_EQ(event(L"alertsettings.summary", L"get", L"Email_Alert"), L"[Disabled][Disabled]");
    r.alertOnWarning = false;
    r.alertOnPrinting = true;
    EXPECT_EQ(event(L"alertsettings.summary", L"get"), L"[Enabled][Disabled]");
}

TEST_F(AlertSettingsLogicTest, LogSizes)
{
    open();
    EXPECT_EQ(event(L"alertlogsettings.logpref", L"save", L"<filesize>6</filesize><enabled>1</enabled>"),
              L"");
    EXPECT_EQ(ui.boxes.back().text, L"Log File Size should be atleast 7KB!\t");
    EXPECT_EQ(event(L"alertlogsettings.logpref", L"save", L"<filesize>12a</filesize><enabled>1</enabled>"),
              L"");
    EXPECT_EQ(ui.boxes.back().text,
              L"^[Name]^ field only allows ^[VALID]^|^[Maximum Log size]^^[0123456789]^");
    EXPECT_EQ(event(L"alertlogsettings.logpref", L"save", L"<filesize></filesize>"), L"");
    EXPECT_EQ(ui.boxes.back().text, L"Maximum log file size cannot be empty !\t");
    EXPECT_EQ(logic.Record()->alertLogFileSize, L"100");
    EXPECT_EQ(event(L"alertlogsettings.logpref", L"save", L"<filesize>7</filesize><enabled>0</enabled>"),
              L"true");
    EXPECT_EQ(logic.Record()->alertLogFileSize, L"7");
    EXPECT_EQ(logic.Record()->alertLogDeleteMethod, L"0");
    const std::string file = alerttest::readFile(plat::toUtf8(logic.ConfigFilePath()));
    EXPECT_NE(file.find("<alertlogsetting><enabled>0</enabled><filesize>7</filesize>"), std::string::npos)
        << file;
    // A size past the library's 16-bit limit does not wrap into a tiny one.
    logic.Record()->alertLogFileSize = L"99999";
    logAlert(L"10.0.0.1", L"QL-1100", L"Toner Low");
    EXPECT_EQ(event(L"alertlogsettings.logpref", L"save", L"<filesize>70000</filesize><enabled>1</enabled>"),
              L"true");
    EXPECT_FALSE(historyOf(L"10.0.0.1", L"QL-1100").empty());
}

// A log preference that cannot be written is told, with the file, and the popup stays open; the
// size took effect as asked.
TEST_F(AlertSettingsLogicTest, ALogPreferenceThatCannotBeSavedIsTold)
{
    open();
    // A folder where the file is: no write can replace it, whoever runs the test.
    const fs::path file = plat::toUtf8(logic.ConfigFilePath());
    fs::remove(file);
    fs::create_directories(file / "taken");
    ui.boxes.clear();
    EXPECT_EQ(event(L"alertlogsettings.logpref", L"save", L"<filesize>9</filesize><enabled>1</enabled>"),
              L"false");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].type, 48u);
    EXPECT_EQ(ui.boxes[0].text,
              L"The alert settings took effect but could not be saved: they are lost when the "
              L"program ends.\n" +
                  logic.ConfigFilePath());
    EXPECT_EQ(logic.Record()->alertLogFileSize, L"9");
    EXPECT_TRUE(fs::is_directory(file / "taken"));
}

TEST_F(AlertSettingsLogicTest, ExportCancelledRefusedAndWritten)
{
    open();
    EXPECT_EQ(event(L"alertsettings.excelexport", L"export"), L"");
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].first, L"DHTML_DLG");
    EXPECT_NE(
        ui.dialogs[0].second.find(L"<screenid>qvrfilebrowser</screenid><title>Export to file (CSV)</title>"),
        std::wstring::npos);

    const std::wstring refused = plat::fromUtf8((fs::temp_directory_path() / "bad|name.csv").string());
    ui.dialogAnswers[L"DHTML_DLG"] = refused;
    EXPECT_EQ(event(L"alertsettings.excelexport", L"export"), L"false");
    EXPECT_EQ(ui.boxes.back().type, 16u);
    EXPECT_EQ(ui.boxes.back().text.rfind(refused + L", ", 0), 0u);
    EXPECT_FALSE(fs::exists(plat::toUtf8(refused)));

    const fs::path file = fs::temp_directory_path() / "export" / "alert_history.csv";
    ui.dialogAnswers[L"DHTML_DLG"] = plat::fromUtf8(file.string());
    ui.csvRows = L"QL-1100\t10.0.0.1\t03/07/11 "
                 L"09:05:00\tError\t=HYPERLINK(\"x\")\r\nQL-500\tUSB001\tnow\tWarning\tA, B\r\n";
    ::setenv("QVR_DOCUMENT_OPENER", "true", 1);
    EXPECT_EQ(event(L"alertsettings.excelexport", L"export"), plat::fromUtf8(file.string()));
    const std::string bytes = alerttest::readFile(file);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    std::wstring text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    EXPECT_EQ(text, L"Device name,Port,Date and Time,Severity,Description\r\n"
                    L"QL-1100,10.0.0.1,03/07/11 09:05:00,Error,\"'=HYPERLINK(\"\"x\"\")\"\r\n"
                    L"QL-500,USB001,now,Warning,\"A, B\"\r\n");
}

TEST_F(AlertSettingsLogicTest, ContentDialogRoundTrip)
{
    open();
    ui.dialogAnswers[L"EMAIL_ALERT_EDIT_DLG"] =
        L"<title>A&amp;B &lt;x&gt;</title><introduction>Hello\nthere</introduction>"
        L"<conclusion>Bye</conclusion><hostname>1</hostname><ipaddr>0</ipaddr>"
        L"<username>0</username>";
    ui.dialogResults[L"EMAIL_ALERT_EDIT_DLG"] = 0;
    EXPECT_EQ(event(L"alertsettings.editemailcontent", L"onclick"), L"") << "cancelled";
    ui.dialogResults[L"EMAIL_ALERT_EDIT_DLG"] = 1;
    EXPECT_EQ(event(L"alertsettings.editemailcontent", L"onclick"), L"TRUE");
    EXPECT_EQ(ui.dialogs.back().second.rfind(L"<content><title>", 0), 0u)
        << plat::toUtf8(ui.dialogs.back().second);
    EXPECT_EQ(logic.Record()->emailTitle, L"A&B <x>");
    EXPECT_NE(logic.Record()->pendingEmailContent.find(L"<title>A&amp;B &lt;x&gt;</title>"),
              std::wstring::npos);
    const std::string page = alerttest::readFile(plat::toUtf8(logic.SettingsPagePath()));
    EXPECT_NE(page.find("<title>A&amp;B &lt;x&gt;</title>"), std::string::npos) << page;
    EXPECT_EQ(event(L"alertsettings.editemailcontent", L"getcontent", L"title"), L"A&B <x>");
    const std::wstring intro = event(L"alertsettings.editemailcontent", L"getcontent", L"introduction");
    EXPECT_EQ(intro.rfind(L"Hello\nthere\n\n[Email Sender Info]\nComputer Name : ", 0), 0u)
        << plat::toUtf8(intro);
    EXPECT_EQ(intro.find(L"User Name"), std::wstring::npos);
    EXPECT_EQ(event(L"alertsettings.editemailcontent", L"getcontent", L"conclusion"), L"Bye");
    EXPECT_EQ(event(L"alertsettings.editemailcontent", L"getcontent", L"other"), L"");
    // The content the dialog sets itself, kept for the save.
    EXPECT_EQ(event(L"alertsettings.editemailcontent", L"setcontent", L"<title>T</title>"), L"");
    EXPECT_EQ(event(L"alertsettings.editemailcontent", L"getcontent", L"title"), L"T");
}

TEST_F(AlertSettingsLogicTest, SettingRecordAndTestMailChecks)
{
    AlertSettingsRecord& r = *logic.Record();
    r.howOften = L"often";
    r.printerInterval = 3;
    _QVR_ALERT_SETTING s = AlertSettingsLogic::SettingFor(r);
    EXPECT_EQ(s.alertType_, 0);
    EXPECT_EQ(s.ulLatencyTime_, 60000u);
    EXPECT_EQ(s.ulPollingcount_, 10u);
    EXPECT_EQ(s.ulPollingInterval_, 5000u);
    r.howOften = L"2";
    r.printerInterval = 30;
    s = AlertSettingsLogic::SettingFor(r);
    EXPECT_EQ(s.alertType_, 2);
    EXPECT_EQ(s.ulLatencyTime_, 600000u);

    std::wstring result;
    EXPECT_FALSE(
        logic.OnTestEmailBtnClick1(L"<server>127.0.0.9</server><email1enabled>0</email1enabled>", result));
    EXPECT_EQ(result, L"Please select atleast one email id  !     ~48");
    EXPECT_FALSE(logic.OnTestEmailBtnClick1(L"<server>0.0.0.0</server>", result));
    EXPECT_EQ(
        result.rfind(L"SMTP server address is not found on the network. Be sure that:\n1. The Server", 0),
        0u);
    EXPECT_FALSE(logic.OnTestEmailBtnClick1(
        L"<server>127.0.0.9</server><email1enabled>1</email1enabled><email1>x@</email1>", result));
    EXPECT_EQ(result, L"Email 1 is not valid !\t~48");
    EXPECT_FALSE(logic.OnTestEmailBtnClick1(L"<server>127.0.0.9</server><email2enabled>1</email2enabled>"
                                            L"<email2>a@b.c</email2><authentication>1</authentication>",
                                            result));
    EXPECT_EQ(result, L"Please enter User ID !\t~48");

    // Uninstall with the flag set touches nothing.
    EXPECT_EQ(logic.HandleSetupRequest(1, L"/home/a|"), 1);
}

TEST(AlertListReset, EmptiesTheStoredStatesOnly)
{
    const fs::path file = fs::temp_directory_path() / "alertlist.xml";
    std::ofstream(file)
        << "<AlertList><sortedlist><a/><b/><c/></sortedlist><DevStates><d n=\"1\"/></DevStates>"
           "<other><keep/></other></AlertList>";
    ClearAlertListStates(plat::fromUtf8(file.string()));
    const std::string text = alerttest::readFile(file);
    EXPECT_NE(text.find("<sortedlist/><DevStates/><other><keep/></other>"), std::string::npos) << text;
    // A file that does not load stays as it is.
    std::ofstream(file) << "<AlertList><sortedlist>";
    ClearAlertListStates(plat::fromUtf8(file.string()));
    EXPECT_EQ(alerttest::readFile(file), "<AlertList><sortedlist>");
    EXPECT_EQ(fs::path(plat::toUtf8(GetAlertListPath())).filename(), "alertlist.xml");
}

TEST_F(AlertSettingsLogicTest, UninstallAndUpgradeHooks)
{
    const fs::path users = fs::temp_directory_path() / "users";
    auto makeUser = [&](const char* name) {
        const fs::path folder = users / name / "AlertSetting";
        fs::create_directories(folder);
        std::ofstream(folder / "alertsettings.xml") << "<alertsettings/>";
        std::ofstream(folder / "alerttimerinfo.xml")
            << "<alerttimer><DeviceAlert><custommontask taskid=\"\" pollinginterval=\"\"/><mergemontask "
               "taskid=\"\" "
               "pollinginterval=\"180000\"/></DeviceAlert></alerttimer>";
        return plat::fromUtf8((users / name).string());
    };
    const std::wstring a = makeUser("a");
    const std::wstring b = makeUser("b");
    // After an upgrade ("up", 0) the users' tasks are synchronised again, nothing is removed.
    EXPECT_EQ(logic.HandleProfileRequest(0, (a + L"|").c_str()), 1);
    EXPECT_TRUE(fs::exists(users / "a" / "AlertSetting" / "alerttimerinfo.xml"));
    // The upgrade's set-up ("us", 1) clears them, the settings file kept.
    EXPECT_EQ(logic.HandleProfileRequest(1, (a + L"|").c_str()), 1);
    EXPECT_FALSE(fs::exists(users / "a" / "AlertSetting" / "alerttimerinfo.xml"));
    EXPECT_TRUE(fs::exists(users / "a" / "AlertSetting" / "alertsettings.xml"));
    // Uninstall of the two listed users.
    EXPECT_EQ(logic.HandleSetupRequest(0, (a + L"|" + b + L"|").c_str()), 1);
    EXPECT_FALSE(fs::exists(users / "a" / "AlertSetting" / "alertsettings.xml"));
    EXPECT_FALSE(fs::exists(users / "b" / "AlertSetting" / "alertsettings.xml"));
}
