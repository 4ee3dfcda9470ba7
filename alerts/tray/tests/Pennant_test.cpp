// Pennant as a child against the stand-in daemon: the command line, the tray install with its
// records and registry items, show, hide, remove, the item lists and the preferences.
#include "PennantLab.h"

#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "TrayTestHome.h"
#include "plat/process.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "qvrtest/smtppeer.h"
#include "tavrecords/TavRecords.h"
#include "tray/PennantMain.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

using traytest::PennantLab;

namespace {

const std::wstring kProduct = L"Software\\Calder\\Wexley\\CLDRWEX";
const std::wstring kTrayMenu = kProduct + L"\\Tray Menu";
const std::wstring kCommon = kProduct + L"\\QVRTray Common";

// Whether a key exists.
bool hasKey(HKEY root, const std::wstring& key)
{
    plat::RegKey k;
    return k.open(root, key) == ERROR_SUCCESS;
}

// A string value of a key.
std::optional<std::wstring> text(HKEY root, const std::wstring& key, const wchar_t* name)
{
    plat::RegKey k;
    if (k.open(root, key) != ERROR_SUCCESS)
        return std::nullopt;
    return k.getString(name);
}

// The item ids present under the machine's task-menu key.
std::vector<std::wstring> items(const std::wstring& key = kTrayMenu)
{
    plat::RegKey k;
    if (k.open(HKEY_LOCAL_MACHINE, key) != ERROR_SUCCESS)
        return {};
    return k.subKeyNames();
}

// The record a tray task should carry.
std::vector<BYTE> trayRecord(std::uint32_t type, std::int32_t id, std::int32_t index,
                             const std::wstring& path, const std::wstring& tooltip, const std::wstring& key)
{
    std::vector<BYTE> record(Tav::MONITOR_BUFFER_SIZE);
    ULONG size = static_cast<ULONG>(record.size());
    EXPECT_TRUE(TavRecords::FillTrayMonitor(record.data(), &size, type, id, index, path, tooltip, key));
    record.resize(size);
    return record;
}

} // namespace

TEST(PennantCommandLine, WrongCountsAndMissingTrayFileAreRefused)
{
    PennantLab lab;
    ASSERT_TRUE(lab.started()) << lab.bus().error();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        bool message;
    };
    const Case cases[] = {
        {{}, PennantMain::kExitInvalidArguments, true},
        {{"/i", "x"}, PennantMain::kExitInvalidArguments, true},
        {{"/show_ballon"}, PennantMain::kExitInvalidArguments, true},
        {{"/nothing"}, PennantMain::kExitInvalidArguments, true},
        {{"/Enable", "/x", "1"}, PennantMain::kExitInvalidArguments, false},
        {{"/ENDTAVADMIN"}, PennantMain::kExitOk, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "none" : c.args[0]);
        traytest::RunResult r = lab.Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out.find("Invalid Arguments,please verify again\n") != std::string::npos, c.message)
            << r.out;
    }
    EXPECT_TRUE(lab.Tasks().empty()) << "nothing was installed";

    // Without SystemTray.xml every option ends at once, also those that do not read it.
    std::filesystem::remove(lab.programDir() / "SystemTray.xml");
    for (const char* option : {"/i", "/erase_tavtasks", "/StartTavNormal", "/email_alert"}) {
        SCOPED_TRACE(option);
        EXPECT_EQ(lab.Run({option}).exitCode, PennantMain::kExitNotInstalled);
    }
}

TEST(PennantCommandLine, ItemListsSplitAtEveryComma)
{
    using V = std::vector<std::wstring>;
    EXPECT_EQ(PennantMain::SplitItemList(L"1,4,2,5,"), (V{L"1", L"4", L"2", L"5"}));
    EXPECT_EQ(PennantMain::SplitItemList(L"3"), (V{L"3"}));
    EXPECT_EQ(PennantMain::SplitItemList(L""), V{});
    EXPECT_EQ(PennantMain::SplitItemList(L",,7"), (V{L"7"}));
}

TEST(PennantTray, InstallWritesRecordsAndItemsOnceAndRemoveTakesThemBack)
{
    PennantLab lab;
    ASSERT_TRUE(lab.started()) << lab.bus().error();
    traytest::RunResult r = lab.Run({"/I"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::vector<ULONG> tasks = lab.Tasks();
    ASSERT_EQ(tasks.size(), 2u);
    const std::wstring program = plat::fromUtf8(lab.programDir().string());
    EXPECT_EQ(lab.Monitor(tasks[0]),
              trayRecord(TAV_MONITOR_TYPE_TRAY_ICON, 7, 2, program + L"/pennant.png", L"Calder Wexley", L""));
    EXPECT_EQ(lab.Monitor(tasks[1]), trayRecord(TAV_MONITOR_TYPE_TRAY_MENU, 7, 0, L"", L"", kTrayMenu));
    EXPECT_EQ(lab.Monitor(tasks[0]).size(), 1332u);

    // The items: visible 1 written, 0 and other texts not; a bare file name in the program folder,
    // an expanded variable, a class id kept as given, a direct sub-item but not its own.
    std::vector<std::wstring> ids = items();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"1", L"2", L"4", L"41"}));
    EXPECT_EQ(text(HKEY_LOCAL_MACHINE, kTrayMenu + L"\\1", L"File"), program + L"/Main.exe");
    EXPECT_EQ(text(HKEY_LOCAL_MACHINE, kTrayMenu + L"\\1", L"ENU"), L"Main");
    EXPECT_EQ(text(HKEY_LOCAL_MACHINE, kTrayMenu + L"\\1", L"Directory"), L" ");
    EXPECT_EQ(text(HKEY_LOCAL_MACHINE, kTrayMenu + L"\\2", L"File"), L"/opt/tray/order.exe");
    EXPECT_EQ(text(HKEY_LOCAL_MACHINE, kTrayMenu + L"\\4", L"CLSID"),
              L"{CE7CC1F0-8F55-4BFE-9811-76AA0A033920}");
    plat::RegKey one;
    ASSERT_EQ(one.open(HKEY_LOCAL_MACHINE, kTrayMenu + L"\\1"), ERROR_SUCCESS);
    EXPECT_EQ(one.getDword(L"ItemID"), 1u);
    EXPECT_EQ(one.getDword(L"State"), 3u);
    EXPECT_EQ(one.getDword(L"AddTop"), 1u);
    EXPECT_EQ(one.getDword(L"Type"), 0u);
    EXPECT_EQ(one.valueNames().size(), 11u);
    EXPECT_EQ(items(kCommon), std::vector<std::wstring>{L"0"}) << "the common entry by its type";

    // The numbers live in the user's copy; the installed file stays as shipped. A second "/i"
    // registers nothing.
    EXPECT_NE(lab.UserTrayXml().find("taskid=\"" + std::to_string(tasks[0]) + "\""), std::string::npos);
    EXPECT_EQ(traytest::readFile(lab.programDir() / "SystemTray.xml"), traytest::DefaultTrayXml());
    EXPECT_EQ(lab.Run({"/i"}).exitCode, PennantMain::kExitFailed);
    EXPECT_EQ(lab.Tasks(), tasks);

    EXPECT_EQ(lab.Run({"/show"}).exitCode, 0);
    EXPECT_EQ(lab.Run({"/hide"}).exitCode, 0);

    // "/u" with the icon task already gone: it counts as removed; the menu task and keys go.
    ComPtr<ITavTaskManager> server;
    ASSERT_EQ(CreateTavTaskManager(server), S_OK);
    ASSERT_EQ(server->DeleteTask(tasks[0]), S_OK);
    EXPECT_EQ(lab.Run({"/u"}).exitCode, 0);
    EXPECT_TRUE(lab.Tasks().empty());
    EXPECT_EQ(lab.UserTrayXml().find("taskid=\"" + std::to_string(tasks[0]) + "\""), std::string::npos);
    EXPECT_FALSE(hasKey(HKEY_LOCAL_MACHINE, kCommon));
    EXPECT_FALSE(hasKey(HKEY_LOCAL_MACHINE, kProduct))
        << "a profile with the common menu loses the product key";
    // No icon task: "/show" fails without touching the registry.
    EXPECT_EQ(lab.Run({"/show"}).exitCode, PennantMain::kExitFailed);
}

TEST(PennantTray, AnIconTheServerLostIsMadeAgainByInstall)
{
    PennantLab lab;
    ASSERT_TRUE(lab.started()) << lab.bus().error();
    ASSERT_EQ(lab.Run({"/i"}).exitCode, 0);
    const std::vector<ULONG> before = lab.Tasks();
    ASSERT_EQ(before.size(), 2u);
    // The server starts again without the user's tasks (its task file lost).
    ASSERT_TRUE(lab.bus().StopServer());
    std::filesystem::remove_all(qvrtest::currentHome().machineData() / "TavServer");
    ComPtr<ITavTaskManager> server;
    ASSERT_EQ(CreateTavTaskManager(server), S_OK);
    ASSERT_TRUE(lab.Tasks().empty());

    traytest::RunResult r = lab.Run({"/i"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::vector<ULONG> after = lab.Tasks();
    ASSERT_EQ(after.size(), 2u);
    const std::wstring program = plat::fromUtf8(lab.programDir().string());
    EXPECT_EQ(lab.Monitor(after[0]),
              trayRecord(TAV_MONITOR_TYPE_TRAY_ICON, 7, 2, program + L"/pennant.png", L"Calder Wexley", L""));
    EXPECT_NE(lab.UserTrayXml().find("taskid=\"" + std::to_string(after[0]) + "\""), std::string::npos);
    EXPECT_EQ(lab.Run({"/show"}).exitCode, 0);
    EXPECT_EQ(lab.Run({"/u"}).exitCode, 0);
    EXPECT_TRUE(lab.Tasks().empty());
}

TEST(PennantTray, ItemListsAndPreferencesSwitchTheItems)
{
    PennantLab lab;
    ASSERT_TRUE(lab.started()) << lab.bus().error();
    ASSERT_EQ(lab.Run({"/i"}).exitCode, 0);
    auto sorted = [] {
        std::vector<std::wstring> ids = items();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    using V = std::vector<std::wstring>;
    EXPECT_EQ(lab.Run({"/enable", "/IL", "1,4,"}).exitCode, 0);
    EXPECT_EQ(sorted(), (V{L"1", L"4", L"41"}));
    EXPECT_EQ(lab.Run({"/disable", "/il", "1"}).exitCode, 0);
    EXPECT_EQ(sorted(), V{});
    EXPECT_EQ(items(kCommon), V{L"0"});
    // "/enable" without "/il" changes nothing.
    EXPECT_EQ(lab.Run({"/enable", "1"}).exitCode, PennantMain::kExitInvalidArguments);
    EXPECT_EQ(sorted(), V{});
    // An empty list removes only the preference items and the common entry.
    EXPECT_EQ(lab.Run({"/enable", "/il", "1,2,4"}).exitCode, 0);
    plat::RegKey extra;
    ASSERT_EQ(extra.create(HKEY_LOCAL_MACHINE, kTrayMenu + L"\\6"), ERROR_SUCCESS);
    EXPECT_EQ(lab.Run({"/enable", "/il", ""}).exitCode, 0);
    EXPECT_EQ(sorted(), (V{L"41", L"6"}));
    EXPECT_EQ(items(kCommon), V{});

    // "/show" over the preferences; other content of the file is kept.
    struct Case {
        const char* trayicon;
        V expected;
        const char* written;
    };
    const Case cases[] = {
        {"<default>0</default><Wex>0</Wex><toner_order>1</toner_order><alert_settings>0</alert_settings>"
         "<alert_list>0</alert_list><smartprnt_screen>0</smartprnt_screen>",
         {L"2"},
         "<default>0</default><Wex>0</Wex><toner_order>1</toner_order><alert_settings>0</alert_settings>"
         "<alert_list>0</alert_list><smartprnt_screen>0</smartprnt_screen>"},
        {"<default>0</default><Wex>0</Wex><toner_order>0</toner_order><alert_settings>0</alert_settings>"
         "<alert_list>0</alert_list><smartprnt_screen>0</smartprnt_screen>",
         {},
         "<Wex>0</Wex><toner_order>0</toner_order>"},
        // A fresh install: the OEM file switches Order Supplies (2) and Screen Print (5) on with "1".
        {"", {L"1", L"2", L"5"},
         "<default>0</default><Wex>1</Wex><toner_order>1</toner_order><alert_settings>0</alert_settings>"
         "<alert_list>0</alert_list><smartprnt_screen>1</smartprnt_screen>"},
        {"<toner_order>yes</toner_order><alert_list>1</alert_list>",
         {L"1", L"2", L"4", L"41", L"5"},
         "<Wex>1</Wex><toner_order>1</toner_order><alert_settings>0</alert_settings><alert_list>1</"
         "alert_list>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trayicon);
        traytest::writeFile(traytest::dataFolder() / "preferences.xml",
                            std::string("<preferences><other a=\"1\">kept</other><trayicon mode=\"x\">") +
                                c.trayicon + "</trayicon></preferences>");
        EXPECT_EQ(lab.Run({"/show"}).exitCode, 0);
        V ids = sorted();
        ids.erase(std::remove(ids.begin(), ids.end(), L"6"), ids.end());
        EXPECT_EQ(ids, c.expected);
        EXPECT_EQ(items(kCommon), c.expected.empty() ? V{} : V{L"0"});
        const std::string file = traytest::readFile(traytest::dataFolder() / "preferences.xml");
        EXPECT_NE(file.find("<other a=\"1\">kept</other>"), std::string::npos) << file;
        EXPECT_NE(file.find("<trayicon mode=\"x\">"), std::string::npos) << file;
        EXPECT_NE(file.find(c.written), std::string::npos) << file;
    }
}

TEST(PennantTray, EraseDeletesMoreThanOneBufferOfTasks)
{
    PennantLab lab;
    ASSERT_TRUE(lab.started()) << lab.bus().error();
    // "/StartTavNormal" starts the server.
    ASSERT_EQ(lab.Run({"/StartTavNormal"}).exitCode, 0);
    ComPtr<ITavTaskManager> server;
    ASSERT_EQ(CreateTavTaskManager(server), S_OK);
    BYTE monitor[Tav::MONITOR_BUFFER_SIZE];
    BYTE action[Tav::ACTION_BUFFER_SIZE];
    ULONG monitorSize = sizeof monitor;
    ULONG actionSize = sizeof action;
    ASSERT_TRUE(
        TavRecords::FillTrayMonitor(monitor, &monitorSize, TAV_MONITOR_TYPE_TRAY_ICON, 1, 0, L"", L"", L""));
    ASSERT_TRUE(TavRecords::FillInvokeAction(action, &actionSize));
    for (int i = 0; i < 301; ++i) {
        ULONG id = 0;
        ASSERT_EQ(server->CreateTask(4, monitorSize, monitor, actionSize, action, &id), S_OK);
    }
    ASSERT_EQ(lab.Tasks().size(), 301u);
    EXPECT_EQ(lab.Run({"/Erase_TavTasks", "extra"}).exitCode, 0);
    EXPECT_TRUE(lab.Tasks().empty());
}

// The alert settings sending to `server` (with `email2` the inner part of a second address's element).
static void MailSettings(const std::string& server, const std::string& email2 = {})
{
    traytest::writeFile(
        traytest::dataFolder() / "AlertSetting" / "alertsettings.xml",
        "<alertsettings><emailalert><statussetup>1</statussetup><smtpconfig><server>" + server +
            "</server><email1><id>me@example.test</id><enabled>1</enabled></email1><email2>" + email2 +
            "</email2></smtpconfig><content><title>Alert</title></content></emailalert></alertsettings>");
}

// The mail's template and icon in the page folder, alert mail on, the alert settings sending to the
// server, and one warning in the history.
static void MailReady(const std::string& server, const std::string& email2 = {})
{
    traytest::RegisterAlertConfig();
    const std::filesystem::path ui = traytest::dataFolder() / "UIScripts";
    std::filesystem::create_directories(ui / "images");
    std::filesystem::copy_file(std::filesystem::path(PAGES_DIR) / "AlertEmailFormat.htm",
                               ui / "AlertEmailFormat.htm", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(ALERT_ICON, ui / "images" / "alert_icon.png",
                               std::filesystem::copy_options::overwrite_existing);
    traytest::writeFile(traytest::dataFolder() / "AlertSetting" / "setting.xml",
                        "<setting><emailalert><enabled>1</enabled></emailalert></setting>");
    MailSettings(server, email2);
    ComPtr<IAlertHistoryLog_CALDER> history;
    ASSERT_EQ(CoCreateInstance(CLSID_QVRAlertSetting_CALDER, nullptr, CLSCTX_ALL,
                               IAlertHistoryLog_CALDER::iid, history.putVoid()),
              S_OK);
    AlertHistoryLOG_ r;
    r.ERRORTYPE = ALERT_WARNING;
    r.strMessage = BSTR(L"Toner low");
    r.modelName = BSTR(L"QL-1100");
    r.ipOrPort = BSTR(L"USB001");
    ASSERT_EQ(history->LogAlert(&r), S_OK);
}

TEST(PennantTray, EmailAlertSendsOneMailThroughTheUsersServer)
{
    PennantLab lab;
    ASSERT_TRUE(lab.started()) << lab.bus().error();
    qvrtest::SmtpPeer peer;
    MailReady(peer.ip());
    // A mail the server refuses is told at the tray icon, and the alert waits for the next one.
    ASSERT_EQ(lab.Run({"/i"}).exitCode, 0);
    peer.RefuseRecipients({"me@example.test"});
    traytest::RunResult run = lab.Run({"/email_alert"});
    EXPECT_EQ(run.exitCode, PennantMain::kExitFailed);
    const std::vector<std::string> balloons = lab.bus().Balloons();
    ASSERT_FALSE(balloons.empty());
    EXPECT_NE(balloons.back().find("kind=2"), std::string::npos) << balloons.back();
    EXPECT_NE(balloons.back().find("title=Alert mail text=The alert mail was not sent: the server refused every "
                                   "recipient: me@example.test (550"),
              std::string::npos)
        << balloons.back();
    peer.RefuseRecipients({});
    run = lab.Run({"/Email_Alert", "extra"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_TRUE(peer.WaitForMails(1, 10000));
    EXPECT_EQ(peer.Mails()[0].rcpt, std::vector<std::string>{"me@example.test"});
    EXPECT_NE(peer.Mails()[0].data.find("USB001"), std::string::npos);
}

TEST(PennantTray, APartlyDeliveredMailAndADamagedHistoryAreToldAtTheIcon)
{
    PennantLab lab;
    ASSERT_TRUE(lab.started()) << lab.bus().error();
    qvrtest::SmtpPeer peer;
    MailReady(peer.ip(), "<id>other@example.test</id><enabled>1</enabled>");
    ASSERT_EQ(lab.Run({"/i"}).exitCode, 0);

    // One of the two refused: the mail went, and the notice says to whom and to whom not.
    peer.RefuseRecipients({"other@example.test"});
    traytest::RunResult run = lab.Run({"/email_alert"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_TRUE(peer.WaitForMails(1, 10000));
    std::vector<std::string> balloons = lab.bus().Balloons();
    ASSERT_EQ(balloons.size(), 2u) << "prepared and shown";
    EXPECT_NE(balloons.back().find("title=Alert mail text=The alert mail was sent to me@example.test, but not to "
                                   "other@example.test (550"),
              std::string::npos)
        << balloons.back();
    EXPECT_EQ(balloons.back().find("not sent:"), std::string::npos) << balloons.back();

    // The history spoiled: the mailer finds it damaged, it is kept aside, and the user is told where.
    const std::filesystem::path file = traytest::dataFolder() / "AlertHistory" / "Alerthisory.db";
    {
        std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(0);
        f << std::string(100, '\x5a');
    }
    peer.RefuseRecipients({});
    traytest::NextMailTick();
    run = lab.Run({"/email_alert"});
    EXPECT_EQ(run.exitCode, PennantMain::kExitFailed);
    balloons = lab.bus().Balloons();
    ASSERT_EQ(balloons.size(), 4u);
    EXPECT_NE(balloons.back().find("The alert history was damaged and is kept as " + file.string() +
                                   ".damaged; the alerts it held are not in the mail."),
              std::string::npos)
        << balloons.back();
    // Told once: the next mail with nothing to send says nothing.
    EXPECT_EQ(lab.Run({"/email_alert"}).exitCode, PennantMain::kExitFailed);
    EXPECT_EQ(lab.bus().Balloons().size(), 4u);
    EXPECT_EQ(peer.Mails().size(), 1u);
}

namespace {

// A mail server that takes connections and never answers: a sender waits there for its greeting.
class SilentServer {
public:
    SilentServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(25);
        ::inet_pton(AF_INET, address_.ip().c_str(), &a.sin_addr);
        listening_ =
            fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0;
    }
    ~SilentServer()
    {
        for (int fd : {client_, fd_})
            if (fd >= 0)
                ::close(fd);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    bool listening() const { return listening_; }
    const std::string& ip() const { return address_.ip(); }
    // Takes a client's connection within the time, and leaves it unanswered.
    bool WaitForClient(int timeoutMs)
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return false;
        client_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        return client_ >= 0;
    }

private:
    qvrtest::LoopbackAddress address_;
    int fd_ = -1;
    int client_ = -1;
    bool listening_ = false;
};

// Pennant.exe started with the arguments, its output in the test's folder under `name`.
bool StartPennant(PennantLab& lab, plat::Process& p, const std::string& name)
{
    plat::ProcessOptions o;
    o.stdoutFile = qvrtest::currentHome().tmp() / (name + ".out");
    o.stderrFile = qvrtest::currentHome().tmp() / (name + ".err");
    return p.start(lab.programDir() / "Pennant.exe", {"/email_alert"}, o);
}

} // namespace

// The session's end ends the sender while it talks to the server: the alerts are marked unsent
// before the exchange, so the next tick sends them, and the mark goes once the server took them.
TEST(PennantTray, AMailCutOffBySigtermGoesWithTheNextTick)
{
    PennantLab lab;
    ASSERT_TRUE(lab.started()) << lab.bus().error();
    SilentServer silent;
    ASSERT_TRUE(silent.listening());
    MailReady(silent.ip());
    ASSERT_EQ(lab.Run({"/i"}).exitCode, 0);
    plat::Process sender;
    ASSERT_TRUE(StartPennant(lab, sender, "cut"));
    ASSERT_TRUE(silent.WaitForClient(20000));
    ASSERT_EQ(::kill(sender.pid(), SIGTERM), 0);
    ASSERT_EQ(sender.wait(10000), plat::Process::WaitResult::Exited);
    EXPECT_NE(traytest::MailMark(L"emailunsentsince").value_or(0), 0u)
        << "the alerts are kept for the next tick";

    qvrtest::SmtpPeer peer;
    MailSettings(peer.ip());
    const traytest::RunResult run = lab.Run({"/email_alert"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_TRUE(peer.WaitForMails(1, 10000));
    EXPECT_NE(peer.Mails()[0].data.find("USB001"), std::string::npos);
    EXPECT_EQ(traytest::MailMark(L"emailunsentsince").value_or(1), 0u);
}

// Two sessions of one user take the same tick: one mail goes, and the other sender finds it sent.
TEST(PennantTray, TwoSessionsOfOneUserSendOneMailATick)
{
    PennantLab lab;
    ASSERT_TRUE(lab.started()) << lab.bus().error();
    qvrtest::SmtpPeer peer;
    MailReady(peer.ip());
    ASSERT_EQ(lab.Run({"/i"}).exitCode, 0);
    plat::Process first;
    plat::Process second;
    ASSERT_TRUE(StartPennant(lab, first, "first"));
    ASSERT_TRUE(StartPennant(lab, second, "second"));
    for (plat::Process* p : {&first, &second}) {
        ASSERT_EQ(p->wait(60000), plat::Process::WaitResult::Exited);
        EXPECT_EQ(p->exitCode(), 0);
    }
    ASSERT_TRUE(peer.WaitForMails(1, 10000));
    EXPECT_FALSE(peer.WaitForMails(2, 2000));
    EXPECT_EQ(peer.Mails().size(), 1u);
}
