// The spooler companion's parts in process: the command line and the work of each mode, the
// receiver with task objects of our own, the printer records and addresses, the XML document, the
// data folder and registry values, the spooler task file against the in-process device-task server
// and the task deletions.
#include "CSplCmdLine.h"
#include "CTandryApp.h"
#include "CTandryModule.h"
#include "RegistrationMonitor.h"
#include "SpoolerEventReciever.h"
#include "SpoolerListSync.h"
#include "SpoolerTaskFile.h"
#include "TandryFiles.h"
#include "Tav_Helper.h"
#include "XmlDocument.h"
#include "TandryTestFiles.h"

#include "common/FileUtil.h"
#include "common/TavDataFile.h"
#include "common/TavRecordWriter.h"
#include "plat/registry.h"
#include "plat/resolve.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/child.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "tavserver/TavServerStandIn.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <fstream>
#include <grp.h>
#include <unistd.h>

namespace fs = std::filesystem;
using tandrytest::readFile;
using tandrytest::storedId;
using tandrytest::writeFile;

namespace {

// Every call of a mode's work, one line each.
class RecordingCommands : public TandryCommands {
public:
    std::vector<std::string> calls;
    void Register() override { calls.push_back("Register"); }
    std::int32_t Unregister() override
    {
        calls.push_back("Unregister");
        return -1;
    }
    void SelfCheck() override { calls.push_back("SelfCheck"); }
    void DeleteFaxTask(const std::wstring& a) override { calls.push_back("DeleteFaxTask " + plat::toUtf8(a)); }
    void DeleteScanTask(const std::wstring& a) override { calls.push_back("DeleteScanTask " + plat::toUtf8(a)); }
    void ScanInstanceId(std::int32_t id, const std::wstring& t) override { note("ScanInstanceId", id, t); }
    void FaxInstanceId(std::int32_t id, const std::wstring& t) override { note("FaxInstanceId", id, t); }
    void ScanTaskToStatus(std::int32_t id) override { note("ScanTaskToStatus", id, L""); }
    void StatusTaskToScan(std::int32_t id, const std::wstring& t) override { note("StatusTaskToScan", id, t); }
    void FaxTaskToStatus(std::int32_t id) override { note("FaxTaskToStatus", id, L""); }
    void StatusTaskToFax(std::int32_t id, const std::wstring& t) override { note("StatusTaskToFax", id, t); }
    bool Serve() override
    {
        calls.push_back("Serve");
        return true;
    }
    HRESULT RegisterServer(bool perUser, const fs::path&) override
    {
        calls.push_back(perUser ? "RegisterServer user" : "RegisterServer machine");
        return S_OK;
    }
    HRESULT UnregisterServer(bool perUser, const fs::path&) override
    {
        calls.push_back(perUser ? "UnregisterServer user" : "UnregisterServer machine");
        return S_OK;
    }

private:
    void note(const char* what, std::int32_t id, const std::wstring& text)
    {
        calls.push_back(std::string(what) + " " + std::to_string(id) + (text.empty() ? "" : " " + plat::toUtf8(text)));
    }
};

// A task object of ours: the monitor record and data it hands out, or failures.
class OurTask : public plat::com::ComObject<ITavTaskInfo> {
public:
    std::vector<BYTE> monitor;
    bool dataFails = false;
    HRESULT GetMonitor(ULONG size, BYTE* buffer, ULONG* recordSize) override
    {
        *recordSize = static_cast<ULONG>(monitor.size());
        if (monitor.size() > size)
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        std::copy(monitor.begin(), monitor.end(), buffer);
        return S_OK;
    }
    HRESULT SetMonitor(ULONG, const BYTE*) override { return E_NOTIMPL; }
    HRESULT GetData(ULONG size, BYTE* buffer, ULONG* dataSize) override
    {
        if (dataFails)
            return E_FAIL;
        *dataSize = 8;
        std::fill(buffer, buffer + std::min<ULONG>(size, 8), 0);
        return S_OK;
    }
    HRESULT Start() override { return S_OK; }
    HRESULT Stop() override { return S_OK; }
    HRESULT Save() override { return S_OK; }
};

// A monitor record of the type and size.
std::vector<BYTE> monitorRecord(std::uint32_t type, std::size_t size = 1552)
{
    std::vector<BYTE> r(size);
    TavRecordWriter w(r.data(), r.size());
    if (size >= 12) {
        w.U32(0, 0x10000);
        w.U32(4, type);
    }
    return r;
}

// A record of the fields.
SpoolerPrinterRecord record(const wchar_t* name, const wchar_t* port, const wchar_t* ip, bool net,
                            const wchar_t* driver = L"Calder AB-100 Series")
{
    SpoolerPrinterRecord r;
    r.name = name;
    r.port = port;
    r.ipaddress = ip;
    r.isnet = net;
    r.driver = r.model = driver;
    r.mfg = L"Calder";
    return r;
}

// The scan task map's file.
std::wstring scanTasks()
{
    return FileUtil::GetAllUsersFolder() + L"/ScanConfig/tav.xml";
}

// The splTask.xml of a task number.
fs::path taskFile(const std::string& id)
{
    const fs::path file = qvrtest::currentHome().tmp() / "prog" / "splTask.xml";
    writeFile(file, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SpoolerTasks>\n  <TaskInfo taskid=\"" + id +
                        "\"/>\n</SpoolerTasks>\n");
    return file;
}

} // namespace

TEST(TandryCommandLine, EachModeReachesItsCallTheLastTokenDeciding)
{
    struct Case {
        std::vector<std::wstring> args;
        std::int32_t mode;
        std::wstring argument;
        std::vector<std::string> calls;
        std::vector<std::uint64_t> sleeps;
    } cases[] = {
        {{L"client"}, 0, L"client", {"Register"}, {}},
        {{L"SERVER"}, 0, L"server", {"Register"}, {}},
        {{L"Client_U"}, 2, L"client_u", {"Unregister"}, {}},
        {{L"Self"}, 3, L"self", {"SelfCheck"}, {}},
        {{L"/scan2pc_deletetask=5"}, 1, L"server", {}, {}},
        {{L"/SCAN2PC_MODIFYTASK=12:ab"}, 7, L"12:ab", {"ScanInstanceId 12 ab"}, {}},
        {{L"/SCAN2PC_MODIFYTASK=12"}, 7, L"12", {"ScanInstanceId 12 12"}, {}},
        {{L"/SCAN2PC_MODIFYTASK=x:y"}, 7, L"x:y", {"ScanInstanceId 0 y"}, {}},
        {{L"-FAX2PC_MODIFYTASK=3:4"}, 6, L"3:4", {"FaxInstanceId 3 4"}, {}},
        {{L"/SCAN2PC_MODIFYTTOSTATUS=8"}, 8, L"8", {"ScanTaskToStatus 8"}, {}},
        {{L"/SCAN2PC_MODIFYTTOSCAN=8:1"}, 9, L"8:1", {"StatusTaskToScan 8 1"}, {}},
        {{L"/FAX2PC_MODIFYTTOSTATUS=9x"}, 10, L"9x", {"FaxTaskToStatus 9"}, {}},
        {{L"/FAX2PC_MODIFYTTOFAX=8:2"}, 11, L"8:2", {"StatusTaskToFax 8 2"}, {}},
        {{L"/SCAN2PC_DELETETASK=5"}, 5, L"5", {"DeleteScanTask 5"}, {2000}},
        {{L"FAX2PC_DELETETASK"}, 4, L"FAX2PC_DELETETASK", {"DeleteFaxTask FAX2PC_DELETETASK"}, {2000}},
        {{L"client", L"self", L"/FAX2PC_DELETETASK=7=8"}, 4, L"7=8", {"DeleteFaxTask 7=8"}, {2000}},
        {{L"/FAX2PC_DELETETASK=7", L"client"}, 0, L"client", {"Register"}, {}},
        {{L"-Embedding"}, 1, L"server", {"Serve"}, {}},
        {{L"self", L"/Embedding"}, 1, L"server", {"Serve"}, {}},
        {{}, 1, L"server", {}, {}},
        {{L"/RegServer"}, 1, L"server", {"RegisterServer machine"}, {}},
        {{L"-unregserver"}, 1, L"server", {"UnregisterServer machine"}, {}},
        {{L"/RegServerPerUser"}, 1, L"server", {"RegisterServer user"}, {}},
    };
    for (const Case& c : cases) {
        const std::string what = c.args.empty() ? "(none)" : plat::toUtf8(c.args.back());
        qvrtest::ScopedFakeClock clock;
        RecordingCommands commands;
        CTandryApp app(commands, "/x/Tandry.exe");
        EXPECT_EQ(app.Run(c.args), 0) << what;
        EXPECT_EQ(app.CommandLine().m_nMode, c.mode) << what;
        EXPECT_EQ(app.CommandLine().m_strArg, c.argument) << what;
        EXPECT_EQ(commands.calls, c.calls) << what;
        EXPECT_EQ(clock->sleeps(), c.sleeps) << what;
        EXPECT_EQ(CTandryModule::Instance().GetLockCount(), c.mode == 1 ? 0 : c.mode == 0 || c.mode == 2 ? 0 : 1)
            << what;
        // The application's lock of the other command modes is left with the process.
        while (CTandryModule::Instance().GetLockCount() > 0)
            CTandryModule::Instance().Unlock();
    }
}

TEST(TandryReceiver, TaskObjectsOfOursAndTheFlagsOfAChange)
{
    int quits = 0;
    CTandryModule::Instance().SetQuit([&] { ++quits; });
    auto receiver = plat::com::makeObject<SpoolerEventReciever>();
    EXPECT_EQ(CTandryModule::Instance().GetLockCount(), 1) << "a live object holds one lock";

    // An 11-byte monitor and a failed GetData: nothing posted, the program still runs.
    auto task = plat::com::makeObject<OurTask>();
    task->monitor = monitorRecord(0x10000, 11);
    EXPECT_EQ(receiver->OnEventNotify(1, 0x1, task.get()), S_OK);
    task->monitor = monitorRecord(0x10000);
    task->dataFails = true;
    EXPECT_EQ(receiver->OnEventNotify(1, 0x1, task.get()), S_OK);
    EXPECT_EQ(receiver->OnEventNotify(1, 0x1, nullptr), S_OK);
    EXPECT_EQ(quits, 0);
    // Another monitor type, or no change flag: nothing launched, the program quits.
    task->dataFails = false;
    task->monitor = monitorRecord(0x30000);
    EXPECT_EQ(receiver->OnEventNotify(1, 0x1, task.get()), S_OK);
    task->monitor = monitorRecord(0x10000);
    EXPECT_EQ(receiver->OnEventNotify(1, 0x8, task.get()), S_OK);
    EXPECT_EQ(quits, 2);

    // Only the status's upper 16 bits reach the monitors: 1 there starts the sweeps.
    {
        plat::TraceCapture trace;
        EXPECT_EQ(receiver->OnStatusNotify(1, 65536, nullptr), S_OK);
        EXPECT_TRUE(trace.contains("[Tav_QVR_SYS] : Start : ScanToPCMonitor::StartScanToPCRegistration()"));
    }
    {
        plat::TraceCapture trace;
        EXPECT_EQ(receiver->OnStatusNotify(1, 1, nullptr), S_OK);
        EXPECT_FALSE(trace.contains("StartScanToPCRegistration"));
    }
    EXPECT_EQ(quits, 4);
    receiver = nullptr;
    EXPECT_EQ(CTandryModule::Instance().GetLockCount(), 0);
    CTandryModule::Instance().SetQuit(nullptr);

    const std::pair<ULONG, const wchar_t*> flags[] = {{0x5, L"/udl=add"},        {0x6, L"/udl=del"},
                                                      {0x2, L"/udl=chg"},        {0x20000000, L"/udl=chg"},
                                                      {0x20000004, L"/udl=del"}, {0x8, L""},
                                                      {0, L""}};
    for (const auto& [value, argument] : flags)
        EXPECT_EQ(SpoolerEventReciever::LaunchArgument(value), argument) << value;
}

TEST(TandryAddresses, IPv4TextAndNamesResolvedWhateverTheirFirstCharacter)
{
    const std::pair<const wchar_t*, bool> texts[] = {
        {L"192.168.0.10", true},  {L"0.1.2.3", false},    {L"1234.1.1.1", false},      {L"10.10.1", false},
        {L"1.2.3.256", false},    {L"1.2.3", false},      {L"1.2.3.4.5", false},       {L"10.0.0.5", true},
        {L"1.2.34", false},       {L"1.2.3.4567", false}, {L"255.255.255.255", true},  {L"1.2.3.4.", false},
        {L"1..2.3", false},       {L"a.b.c.d", false},    {L"100.100.100.1001", false}, {nullptr, false}};
    for (const auto& [text, ipv4] : texts)
        EXPECT_EQ(IsIPv4Text(text), ipv4) << (text ? plat::toUtf8(text) : "null");

    plat::setResolveTestHook([](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
        if (name == "9lives.example" || name == "printer.lab")
            out.push_back(plat::ResolvedAddress::fromNumeric(name == "printer.lab" ? "fd00::5" : "10.0.0.9"));
        if (name == "printer.lab")
            out.push_back(plat::ResolvedAddress::fromNumeric("10.0.0.5"));
        return out.empty() ? EAI_NONAME : 0;
    });
    std::wstring address;
    EXPECT_TRUE(ResolveHostToIPv4(L"9lives.example", address));
    EXPECT_EQ(address, L"10.0.0.9");
    EXPECT_TRUE(ResolveHostToIPv4(L"printer.lab\n", address));
    EXPECT_EQ(address, L"10.0.0.5") << "the first IPv4 address";
    EXPECT_TRUE(ResolveHostToIPv4(L"10.10.1", address));
    EXPECT_EQ(address, L"10.10.0.1");
    address = L"kept";
    EXPECT_FALSE(ResolveHostToIPv4(L"none.example", address));
    EXPECT_EQ(address, L"kept");
    plat::setResolveTestHook(nullptr);
}

TEST(TandryPrinterList, RecordsCompareMergeAndReadBack)
{
    const SpoolerPrinterRecord a = record(L"ab", L"USB001", L"", false);
    EXPECT_TRUE(a.Equals(record(L"ab", L"usb001", L"", false))) << "a port's case only";
    EXPECT_FALSE(a.Equals(record(L"AB", L"USB001", L"", false)));
    EXPECT_FALSE(a.Equals(record(L"ab", L"USB001", L"", false, L"calder ab-100 series")));
    EXPECT_FALSE(a.Equals(record(L"ab", L"USB001", L"", true)));
    const SpoolerPrinterRecord net = record(L"n", L"IP_a", L"10.0.0.5", true);
    EXPECT_TRUE(net.Equals(record(L"n", L"IP_b", L"10.0.0.5", true))) << "the address, not the port";
    EXPECT_FALSE(net.Equals(record(L"n", L"IP_a", L"10.0.0.6", true)));
    // Network printers without an address are told apart by their ports, each its own record.
    EXPECT_FALSE(record(L"n", L"IP_x", L"", true).Equals(record(L"n", L"IP_y", L"", true)));
    const SpoolerPrinterList merged = SpoolerListSync::RemoveDuplicates(
        {record(L"first", L"USB001", L"", false), net, record(L"lost", L"IP_x", L"", true),
         record(L"second", L"USB001", L"", false), record(L"other", L"IP_y", L"", true),
         record(L"alike", L"IP_c", L"10.0.0.5", true)});
    ASSERT_EQ(merged.size(), 4u);
    EXPECT_EQ(merged[0].name, L"alike") << "ordered by key, the last of a key kept";
    EXPECT_EQ(merged[1].name, L"lost");
    EXPECT_EQ(merged[2].name, L"other");
    EXPECT_EQ(merged[3].name, L"second");
    SpoolerPrinterList reversed(merged.rbegin(), merged.rend());
    EXPECT_TRUE(ArePrinterListsEqual(merged, reversed)) << "order does not count";
    EXPECT_FALSE(ArePrinterListsEqual(merged, {merged[0], merged[1], merged[2]}));
    EXPECT_FALSE(ArePrinterListsEqual({merged[0]}, {merged[0], merged[0]}));
    EXPECT_TRUE(ArePrinterListsEqual({}, {}));

    // "&", a quote and an apostrophe read back; a record without isnet is local.
    SpoolerPrinterRecord odd = record(L"a&b \"q\" 'x' <y>", L"IP_h", L"10.0.0.7", true);
    const std::wstring xml = odd.ToXml();
    EXPECT_EQ(xml, L"<printer name=\"a&amp;b &quot;q&quot; 'x' &lt;y&gt;\" port=\"IP_h\" ipaddress=\"10.0.0.7\" "
                   L"driver=\"Calder AB-100 Series\" mfg=\"Calder\" model=\"Calder AB-100 Series\" isnet=\"1\" />");
    SpoolerPrinterRecord back;
    ASSERT_TRUE(back.FromXml(xml));
    EXPECT_TRUE(back.Equals(odd));
    EXPECT_EQ(back.name, odd.name);
    ASSERT_TRUE(back.FromXml(L"<printer name=\"n\" port=\"USB002\" isnet=\"yes\"/>"));
    EXPECT_FALSE(back.isnet);
    EXPECT_TRUE(back.driver.empty());
    EXPECT_FALSE(back.FromXml(L"<printer name=\"n\""));

    SpoolerPrinterList read;
    SpoolerListSync::ReadPrinters(
        XmlDocument(L"<printerlist>\n<printer name=\"b\" port=\"USB002\"/><printer name=\"a\" port=\"USB001\"/>"
                    L"<printer name=\"c\" port=\"USB001\"/></printerlist>",
                    false),
        read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, L"c");
    EXPECT_EQ(read[1].name, L"b");
    SpoolerListSync::ReadPrinters(XmlDocument(L"<other><printer name=\"a\"/></other>", false), read);
    EXPECT_TRUE(read.empty());
}

TEST(TandryXmlDocument, Cases)
{
    const fs::path file = qvrtest::currentHome().tmp() / "doc.xml";
    writeFile(file, "<r><n a=\"1\">one</n><n a=\"2\">two</n></r>");
    struct Case {
        const char* what;
        long result;
        std::wstring out;
        long expected;
        std::wstring expectedOut;
    };
    XmlDocument fromFile(plat::fromUtf8(file.string()), true);
    XmlDocument text(L"<r><n A=\"x\">t</n></r>", false);
    ASSERT_TRUE(fromFile.IsLoaded());
    EXPECT_FALSE(XmlDocument(L"<r><n></r>", false).IsLoaded()) << "not well-formed";
    EXPECT_FALSE(XmlDocument(plat::fromUtf8((file.parent_path() / "missing.xml").string()), true).IsLoaded());
    Case cases[] = {
        {"several match: the first", 0, L"", 0, L"one"},
        {"attribute", 0, L"", 0, L"2"},
        {"attribute of other capitals", 0, L"kept", XmlDocument::kNotFound, L"kept"},
        {"no node", 0, L"kept", XmlDocument::kNotFound, L"kept"},
        {"a malformed path", 0, L"kept", XmlDocument::kNotFound, L"kept"},
    };
    cases[0].result = fromFile.GetNodeText(L"/r/n", cases[0].out);
    cases[1].result = fromFile.GetAttribute(L"/r/n[2]", L"a", cases[1].out);
    cases[2].result = text.GetAttribute(L"/r/n", L"a", cases[2].out);
    cases[3].result = text.GetNodeText(L"/r/m", cases[3].out);
    cases[4].result = text.GetNodeText(L"/r/[", cases[4].out);
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.what;
        EXPECT_EQ(c.out, c.expectedOut) << c.what;
    }
    std::wstring value;
    EXPECT_EQ(XmlDocument::GetNodeAttribute(nullptr, L"a", value), XmlDocument::kNotFound);
    // A text's document has no file to go back to; a file's does.
    EXPECT_FALSE(text.Save());
    EXPECT_TRUE(fromFile.Save());
    const fs::path copy = file.parent_path() / "copy.xml";
    EXPECT_TRUE(text.Save(plat::fromUtf8(copy.string())));
    EXPECT_NE(readFile(copy).find("<n A=\"x\">t</n>"), std::string::npos);
}

TEST(TandryFiles, DataFolderRegistryValuesAndFilesWithTheirFolders)
{
    const std::wstring folder = GetUserDataFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(GetUserDataFolder(), folder);
    EXPECT_TRUE(fs::is_directory(plat::toUtf8(folder)));

    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, L"Software\\Tandry"), ERROR_SUCCESS);
    ASSERT_EQ(key.setString(L"Short", L"10.0.0.5"), ERROR_SUCCESS);
    ASSERT_EQ(key.setString(L"Longest", std::wstring(259, L'a')), ERROR_SUCCESS);
    ASSERT_EQ(key.setString(L"TooLong", std::wstring(260, L'a')), ERROR_SUCCESS);
    std::wstring text;
    EXPECT_TRUE(ReadRegistryString(L"hkcu\\Software\\Tandry\\Short", text)) << "the user's hive in lower case";
    EXPECT_EQ(text, L"10.0.0.5");
    EXPECT_FALSE(ReadRegistryString(L"HKLM\\Software\\Tandry\\Short", text)) << "the machine's hive";
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(ReadRegistryString(L"HKCU\\Software\\Tandry\\Longest", text));
    EXPECT_EQ(text.size(), 259u);
    EXPECT_FALSE(ReadRegistryString(L"HKCU\\Software\\Tandry\\TooLong", text));
    EXPECT_TRUE(text.empty());

    const fs::path made = qvrtest::currentHome().tmp() / "a" / "b" / "c.xml";
    EXPECT_TRUE(CreateFileWithFolders(plat::fromUtf8(made.string())));
    writeFile(made, "old");
    EXPECT_TRUE(CreateFileWithFolders(plat::fromUtf8(made.string())));
    EXPECT_EQ(fs::file_size(made), 0u) << "an existing file is truncated";
    // A folder without write rights: a read-only one for a user, procfs for root.
    const fs::path readOnly = qvrtest::currentHome().tmp() / "ro";
    fs::create_directories(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    const fs::path denied = ::geteuid() == 0 ? fs::path("/proc/tandry/x.xml") : readOnly / "x.xml";
    EXPECT_FALSE(CreateFileWithFolders(plat::fromUtf8(denied.string())));
    fs::permissions(readOnly, fs::perms::owner_all);
}

TEST(TandrySpoolerTask, MadeOnceDeletedOnceAndNeverOrphaned)
{
    Tav_Helper::ReleaseInstance();
    TavServerStandIn::Installed installed;
    TavServerStandIn& server = installed.server();
    const fs::path file = taskFile("0");

    // "client" twice: one task, its records as the server keeps them.
    ASSERT_EQ(SpoolerTaskFile(file).Register(), S_OK);
    ASSERT_EQ(server.tasks().size(), 1u);
    const auto [id, task] = *server.tasks().begin();
    EXPECT_EQ(storedId(file), std::to_string(id));
    std::vector<BYTE> monitor, action;
    tandrytest::spoolerTaskRecords(CLSID_CTandry, monitor, action);
    EXPECT_EQ(task.monitor, monitor);
    EXPECT_EQ(task.action, action);
    EXPECT_EQ(SpoolerTaskFile(file).Register(), S_OK);
    EXPECT_EQ(server.tasks().size(), 1u);
    EXPECT_EQ(storedId(file), std::to_string(id));

    // "client_u": deleted, 0 stored; again: the file untouched.
    EXPECT_EQ(SpoolerTaskFile(file).Unregister(), static_cast<std::int32_t>(id));
    EXPECT_TRUE(server.tasks().empty());
    EXPECT_EQ(storedId(file), "0");
    const std::string zero = readFile(file);
    EXPECT_EQ(SpoolerTaskFile(file).Unregister(), -1);
    EXPECT_EQ(readFile(file), zero);
    ASSERT_EQ(SpoolerTaskFile(file).Register(), S_OK);
    EXPECT_EQ(storedId(file), std::to_string(id + 1)) << "a new task, a new number";

    // A task the server cannot be asked to delete keeps its number; one it no longer knows is
    // forgotten.
    const std::string live = storedId(file);
    Tav_Helper::ReleaseInstance();
    SetTavTaskManagerFactory([] { return ComPtr<ITavTaskManager>(); });
    EXPECT_EQ(SpoolerTaskFile(file).Unregister(), -1);
    EXPECT_EQ(storedId(file), live);
    Tav_Helper::ReleaseInstance();
    SetTavTaskManagerFactory([&server] { return ComPtr<ITavTaskManager>(&server); });
    const fs::path other = taskFile("999");
    EXPECT_EQ(SpoolerTaskFile(other).Unregister(), 999);
    EXPECT_EQ(storedId(other), "0");

    // A file without its task number makes nothing.
    const std::size_t before = server.tasks().size();
    writeFile(other, "<SpoolerTasks><TaskInfo/></SpoolerTasks>");
    EXPECT_EQ(SpoolerTaskFile(other).Register(), E_FAIL);
    fs::remove(other);
    EXPECT_EQ(SpoolerTaskFile(other).Register(), E_FAIL);
    EXPECT_EQ(server.tasks().size(), before);
}

TEST(TandryDeleteCommands, TheEntryOfTheTaskLeavesItsMapAndNothingElse)
{
    Tav_Helper::ReleaseInstance();
    TavServerStandIn::Installed installed;
    TavServerStandIn& server = installed.server();
    std::vector<BYTE> action(44);
    TavRecordWriter a(action.data(), action.size());
    a.Guid(28, CLSID_CTandry);
    ULONG scan = 0, fax = 0;
    ASSERT_EQ(server.table().CreateTask(::getuid(), 128, monitorRecord(0x20001, 1844), action, scan), S_OK);
    ASSERT_EQ(server.table().CreateTask(::getuid(), 128, monitorRecord(0x20001, 1844), action, fax), S_OK);
    ASSERT_TRUE(TavDataFile::Save(scanTasks(), {{L"10.0.0.5", std::to_wstring(scan)}, {L"10.0.0.6", L"77"}}));
    ASSERT_TRUE(tandry::ScanToPCMonitor::SaveFaxTavInfo({{L"USB001", std::to_wstring(fax)}}));

    EXPECT_EQ(tandry::ScanToPCMonitor().DeleteScanToPcTask(L"12345"), 1) << "no entry: nothing changes";
    EXPECT_EQ(server.tasks().size(), 2u);
    EXPECT_EQ(tandry::ScanToPCMonitor().DeleteScanToPcTask(std::to_wstring(scan)), 1);
    tandry::TaskMap left;
    TavDataFile::Load(scanTasks(), left);
    EXPECT_EQ(left, (tandry::TaskMap{{L"10.0.0.6", L"77"}}));
    EXPECT_TRUE(tandry::DeleteFaxToPcTask(std::to_wstring(fax)));
    tandry::ScanToPCMonitor::LoadFaxTavTaskStatus(left);
    EXPECT_TRUE(left.empty());
    EXPECT_TRUE(server.tasks().empty());
    // The server's refusal keeps the entry.
    EXPECT_EQ(tandry::ScanToPCMonitor().DeleteScanToPcTask(L"77"), 1);
    TavDataFile::Load(scanTasks(), left);
    EXPECT_EQ(left.size(), 1u);
    EXPECT_FALSE(tandry::ScanToPCMonitor::DeleteTavTask(L"0"));
}

// Another user's side: a task file it may read but not write, in a folder it may not write, makes no
// task, as its number could not be stored.
TEST(TandrySpoolerTaskChild, DISABLED_FileNotWritable)
{
    ASSERT_EQ(qvrtest::childRole(), "nobody");
    const fs::path file = std::getenv("QVR_TANDRY_TASK_FILE");
    ASSERT_EQ(::setgroups(0, nullptr), 0);
    ASSERT_EQ(::setgid(65534), 0);
    ASSERT_EQ(::setuid(65534), 0);
    TavServerStandIn::Installed installed;
    EXPECT_EQ(SpoolerTaskFile(file).Register(), E_FAIL);
    EXPECT_TRUE(installed.server().tasks().empty());
    EXPECT_TRUE(installed.server().deleted().empty());
    EXPECT_EQ(storedId(file), "0");
    _exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(TandrySpoolerTask, ANumberThatCannotBeStoredLeavesNoTask)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs as root, to drop a child to nobody";
    const fs::path file = taskFile("0");
    // The way to the file is open to the child's user; its folder and the file are not writable.
    const fs::path root = qvrtest::currentHome().root();
    const fs::perms passable = fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec;
    fs::permissions(root, passable);
    fs::permissions(root / "tmp", passable);
    qvrtest::ChildResult r = qvrtest::runSelf("TandrySpoolerTaskChild.DISABLED_FileNotWritable",
                                              {{"QVR_CHILD_ROLE", "nobody"}, {"QVR_TANDRY_TASK_FILE", file.string()}},
                                              20000);
    fs::permissions(root, fs::perms::owner_all);
    fs::permissions(root / "tmp", fs::perms::owner_all);
    EXPECT_TRUE(r.ok()) << r.describe();
}
