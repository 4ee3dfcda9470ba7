// The fax server: its requests over the pipe (with a port monitor's pipe of the test's own), the
// callers each request may serve, its worker, its switches, and the program run as a child.
#include "CFaxRelayModule.h"
#include "FaxRelayTestSupport.h"

#include <faxcommon/PipeClient.h>

#include <plat/folders.h>
#include <plat/named.h>
#include <plat/pipe.h>
#include <plat/registry.h>
#include <plat/system.h>
#include <plat/text.h>
#include <plat/trace.h>

#include "qvrtest/child.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/localuser.h"
#include "qvrtest/privatebus.h"
#include "qvrtest/systemd1stub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace faxrelay;
using namespace faxrelaytesting;
using faxpipe::GetU32;
using faxpipe::PutU32;

TEST_F(FaxRelayRequests, SendsAreQueuedFollowedAndCancelledByTheirOwner)
{
    std::string r = sendRequest(42, 2, "WORK\\alice", "hunter2");
    ASSERT_EQ(call(r), S_OK);
    const std::uint32_t task = GetU32(r, 4);
    EXPECT_NE(task, 0u);
    EXPECT_EQ(portOwner_.calls, 2); // the device and the community
    const FaxRelayTask copy = module_.GetTaskCopy(task);
    EXPECT_EQ(copy.DeviceName, L"127.0.0.9");
    EXPECT_EQ(copy.Community, L"private");
    EXPECT_EQ(copy.FaxID, 42u);
    EXPECT_TRUE(copy.GroupAccount);
    EXPECT_TRUE(copy.Password.empty()); // copies for reading carry no account
    EXPECT_EQ(copy.OwnerUid, ::geteuid());

    // Progress while queued, then for an id nobody has.
    std::string p = request(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    PutU32(p, 4, task);
    ASSERT_EQ(call(p), S_OK);
    EXPECT_EQ(GetU32(p, 4), 1u);
    p = request(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    PutU32(p, 4, task + 1000);
    ASSERT_EQ(call(p), S_OK);
    EXPECT_EQ(GetU32(p, 4), 0u);

    // Another user's client neither sees nor cancels the task.
    const faxpipe::PipeCaller stranger{4242, 4242, 1};
    std::string q = request(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    PutU32(q, 4, task);
    faxpipe::PipeReply reply;
    EXPECT_EQ(module_.OnMessage(stranger, q, reply), S_OK);
    EXPECT_EQ(GetU32(q, 4), 0u);
    std::string c = request(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND);
    PutU32(c, 4, task);
    EXPECT_EQ(module_.OnMessage(stranger, c, reply), S_OK);
    EXPECT_FALSE(module_.GetTaskCopy(task).CancelRequested);
    c = request(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND);
    PutU32(c, 4, task);
    ASSERT_EQ(call(c), S_OK);
    EXPECT_TRUE(module_.GetTaskCopy(task).CancelRequested);

    // The running copy takes the account with it; the list keeps none.
    FaxRelayTask running = module_.TakeNextTask();
    EXPECT_EQ(running.UserName, L"WORK\\alice");
    EXPECT_EQ(running.Password, L"hunter2");
    EXPECT_EQ(module_.GetTaskCopy(task).State, TASK_RUNNING);
    EXPECT_EQ(module_.TakeNextTask().Type, TASK_TYPE_NONE);
}

TEST_F(FaxRelayRequests, RequestsRefusedAsTheyShouldBe)
{
    struct Case {
        const char* what;
        std::string request;
        HRESULT status;
        bool portAsked;
    };
    std::string noSize = sendRequest(42, 1);
    PutU32(noSize, 12, 0x10000); // low 16 bits 0
    std::string noPort = request(faxpipe::FAXWATCH_CMD_FAX_START_QUERY_JOURNAL);
    const Case cases[] = {
        {"a send block of size 0", noSize, E_INVALIDARG, false},
        {"sixteen recipients", sendRequest(42, 16), E_INVALIDARG, false},
        {"a journal query without a port", noPort, E_INVALIDARG, false},
        {"an unknown command", request(40), E_NOTIMPL, false},
    };
    for (const Case& c : cases) {
        portOwner_.calls = 0;
        std::string r = c.request;
        EXPECT_EQ(call(r), c.status) << c.what;
        EXPECT_EQ(portOwner_.calls > 0, c.portAsked) << c.what;
    }
    // 8203 and 8205 bytes: refused without a payload.
    for (std::size_t size : {8203u, 8205u}) {
        std::string r = sendRequest(42, 1);
        r.resize(size);
        std::string out;
        EXPECT_EQ(
            faxpipe::SendMessageReceiveLargeReply(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName),
                                                  r.data(), static_cast<DWORD>(size), &out, kTimeout),
            size < 8204 ? E_INVALIDARG : E_OUTOFMEMORY);
        EXPECT_TRUE(out.empty()) << size;
        faxpipe::PipeReply reply;
        EXPECT_EQ(module_.OnMessage({}, r, reply), size < 8204 ? E_INVALIDARG : E_NOTIMPL) << size;
        EXPECT_EQ(reply.kind, faxpipe::PipeReply::Kind::None);
    }
    // The last change, and a journal of a send task: only its entry size.
    std::string ch = request(faxpipe::FAXWATCH_CMD_FAX_QUERY_CHANGES);
    ASSERT_EQ(call(ch), S_OK);
    EXPECT_EQ(GetU32(ch, 12), 24u);
    EXPECT_EQ(GetU32(ch, 32), 1u);
    EXPECT_GE(faxpipe::GetU16(ch, 16), 2020);
    std::string s = sendRequest(7, 1);
    ASSERT_EQ(call(s), S_OK);
    std::string j = request(faxpipe::FAXWATCH_CMD_GET_JOURNAL);
    PutU32(j, 4, GetU32(s, 4));
    std::string journal;
    ASSERT_EQ(faxpipe::SendFaxRelayRequestLarge(nullptr, j.data(), &journal, kTimeout), S_OK);
    ASSERT_EQ(journal.size(), 4u);
    EXPECT_EQ(GetU32(journal, 0), 860u);
}

// The server takes a start only while its requester waits for the answer: a start whose requester
// gave up (its wait ran out, or it cancelled the exchange as a program's end does) while the port was
// busy is dropped, not queued, and the delete of its fax its user asked for then deletes it. A
// requester that waits has its start queued.
TEST_F(FaxRelayRequests, AStartWhoseRequesterHasGoneIsDroppedAndItsFaxDeleted)
{
    const std::wstring user = plat::fromUtf8(plat::userNameOf(::geteuid()));
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "given up");
        const ULONG fax = faxrelaytest::addFax(L"", user);
        std::atomic<bool> asked{false}, left{false};
        portOwner_.before = [&] {
            asked = true;
            for (int i = 0; i < 2000 && !left; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        std::string start = sendRequest(fax, 1), reply(faxpipe::kRequestSize, '\0');
        faxpipe::PipeCancel cancel;
        std::thread ending([&] {
            for (int i = 0; i < 2000 && !asked; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (cancelled)
                cancel.Cancel();
        });
        const HRESULT hr = faxpipe::SendFaxRelayRequest(nullptr, start.data(), reply.data(),
                                                        cancelled ? 60000 : 300, &cancel);
        ending.join();
        EXPECT_EQ(hr, cancelled ? E_ABORT : HRESULT_FROM_WIN32(ERROR_SEM_TIMEOUT));
        left = true;
        EXPECT_TRUE(asked);
        std::string del = request(faxpipe::FAXWATCH_CMD_DELETE_FAX);
        PutU32(del, 4, fax);
        EXPECT_EQ(call(del), S_OK);
        EXPECT_EQ(module_.TaskCount(), 0u) << "no send queued";
        std::lock_guard<std::mutex> l(faxrelaytest::script().lock);
        EXPECT_EQ(faxrelaytest::script().faxes.count(fax), 0u) << "the fax is deleted";
    }
    portOwner_.before = {};
    std::string waited = sendRequest(faxrelaytest::addFax(L"", user), 1);
    ASSERT_EQ(call(waited), S_OK);
    EXPECT_NE(GetU32(waited, 4), 0u);
    EXPECT_EQ(module_.TaskCount(), 1u);
}

// A second start of a fax whose send is queued or running is refused, so the fax is not sent twice;
// another fax's start is queued.
TEST_F(FaxRelayRequests, ASecondStartOfAFaxWhoseSendIsUnderWayIsRefused)
{
    std::string first = sendRequest(42, 1), second = sendRequest(42, 1), other = sendRequest(43, 1);
    ASSERT_EQ(call(first), S_OK);
    EXPECT_EQ(call(second), faxpipe::kSendUnderWay);
    EXPECT_EQ(call(other), S_OK);
    EXPECT_EQ(module_.TaskCount(), 2u);
}

TEST_F(FaxRelayRequests, TaskIdsOfOneMillisecondDifferAndTracesHoldNoAccount)
{
    {
        // The tick stands still while two tasks are queued. No exchange runs meanwhile: under a test
        // clock a pipe's wait passes its time-out within a few real milliseconds, which a loaded
        // machine's peer thread may not get.
        qvrtest::ScopedFakeClock clock;
        const std::uint32_t first = module_.QueueTask({});
        const std::uint32_t second = module_.QueueTask({});
        EXPECT_NE(first, 0u);
        EXPECT_NE(first, second);
    }
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_LOCAL_MACHINE, kSettingsKey), ERROR_SUCCESS);
    ASSERT_EQ(key.setDword(L"TraceMessages", 1), ERROR_SUCCESS);
    plat::TraceCapture trace;
    std::string r = request(faxpipe::FAXWATCH_CMD_FAX_START_RESEND);
    PutU32(r, 4, 1);
    PutU32(r, 8, 77);
    putText(r, 12, L"CALDER PC Fax Port");
    PutU32(r, 532, 908);
    FaxCredentials c{};
    ASSERT_EQ(CFaxCredentials::SetFromAccount(&c, "bob", "s3cretpass"), S_OK);
    std::memcpy(r.data() + 536, &c, sizeof c);
    std::string again = r;
    ASSERT_EQ(call(r), S_OK);
    ASSERT_EQ(call(again), S_OK);
    EXPECT_NE(GetU32(r, 4), GetU32(again, 4));
    EXPECT_TRUE(trace.contains("FAXWATCH_CMD_FAX_START_RESEND=14\n JobID=77 Port=\"CALDER PC Fax Port\""));
    EXPECT_TRUE(trace.contains("TaskID="));
    EXPECT_FALSE(trace.contains("s3cretpass"));
    EXPECT_FALSE(trace.contains("bob"));
    // Switched off at once, without a restart.
    key.setDword(L"TraceMessages", 0);
    trace.clear();
    std::string p = request(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    ASSERT_EQ(call(p), S_OK);
    EXPECT_FALSE(trace.contains("ENTER"));
}

TEST(FaxRelaySettings, SwitchesAreReadAtEachUseByType)
{
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_LOCAL_MACHINE, kSettingsKey), ERROR_SUCCESS);
    EXPECT_FALSE(CFaxRelayModule::IsTraceTrackListOn());
    key.setQword(L"TraceTrackList", 1);
    EXPECT_TRUE(CFaxRelayModule::IsTraceTrackListOn());
    key.setString(L"TraceTrackList", L"1");
    EXPECT_FALSE(CFaxRelayModule::IsTraceTrackListOn());
    key.setBinary(L"TracePackage", std::vector<BYTE>(8, 1));
    EXPECT_FALSE(CFaxRelayModule::IsTracePackageOn());
    key.setDword(L"TracePackage", 1);
    EXPECT_TRUE(CFaxRelayModule::IsTracePackageOn());
    HRESULT hr = S_OK;
    EXPECT_EQ(CFaxRelayModule::ReadRegistryDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\nothing", L"x", 7,
                                                 KEY_QUERY_VALUE, &hr),
              7u);
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST(FaxRelayWorker, QueuedTasksRunInOrderAndTheWorkerStops)
{
    CFaxRelayModule module;
    ASSERT_EQ(module.StartWorker(), S_OK);
    FaxRelayTask t;
    t.Type = 9; // no such kind of work
    const std::uint32_t a = module.QueueTask(t);
    t.Type = TASK_QUERY_JOURNAL;
    const std::uint32_t b = module.QueueTask(t);
    for (int i = 0; i < 500 && module.GetTaskCopy(b).State != TASK_DONE; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(module.GetTaskCopy(a).State, TASK_DONE);
    EXPECT_EQ(module.GetTaskCopy(a).Result, E_UNEXPECTED);
    EXPECT_EQ(module.GetTaskCopy(b).State, TASK_DONE);
    const auto start = std::chrono::steady_clock::now();
    module.StopWorker();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)); // wakes at once
}

// Users take turns: each one's next task runs before another's second, each one's in order.
TEST(FaxRelayWorker, UsersTasksAreTakenInTurn)
{
    CFaxRelayModule module;
    std::map<std::uint32_t, std::uint32_t> owners;
    for (std::uint32_t owner : {1001u, 1001u, 1001u, 0u, 1002u, 1002u}) {
        FaxRelayTask t;
        t.Type = 9;
        t.OwnerUid = owner;
        owners[module.QueueTask(t)] = owner;
    }
    std::vector<std::uint32_t> order, ids;
    for (FaxRelayTask t = module.TakeNextTask(); t.Type != TASK_TYPE_NONE; t = module.TakeNextTask()) {
        order.push_back(t.OwnerUid);
        ids.push_back(t.TaskID);
    }
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1001, 1002, 0, 1001, 1002, 1001}));
    std::vector<std::uint32_t> firstUser;
    for (std::uint32_t id : ids)
        if (owners[id] == 1001)
            firstUser.push_back(id);
    EXPECT_TRUE(std::is_sorted(firstUser.begin(), firstUser.end())) << "one user's tasks in order of arrival";
}

// A finished task goes a minute after its owner read its outcome (a send's by its progress, a
// journal query's by its journal), or after a bound unread; an owner that never reads keeps only
// its newest. The one asked for after it went is no task.
TEST(FaxRelayWorker, FinishedTasksGoOnceReadOrAfterABound)
{
    qvrtest::ScopedFakeClock clock;
    CFaxRelayModule module;
    const faxpipe::PipeCaller owner{4242, 4242, 1};
    std::vector<std::uint32_t> sends;
    for (int i = 0; i < 40; ++i) {
        FaxRelayTask t;
        t.Type = 9;
        t.OwnerUid = owner.uid;
        sends.push_back(module.QueueTask(t));
    }
    FaxRelayTask journal;
    journal.Type = 9;
    journal.OwnerUid = owner.uid;
    ASSERT_EQ(module.StartWorker(), S_OK);
    const auto until = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    };
    ASSERT_TRUE(until([&] { return module.GetTaskCopy(sends.back()).State == TASK_DONE; }));
    const auto progress = [&](std::uint32_t id) {
        std::string r(faxpipe::kRequestSize, '\0');
        PutU32(r, 0, faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS);
        PutU32(r, 4, id);
        faxpipe::PipeReply reply;
        EXPECT_EQ(module.OnMessage(owner, r, reply), S_OK);
        return GetU32(r, 4);
    };
    EXPECT_TRUE(until([&] { return module.TaskCount() == kMaxUnreadTasks; })) << "only the newest unread stay";
    EXPECT_EQ(progress(sends.front()), 0u) << "the oldest went";
    for (std::size_t i = sends.size() - 10; i < sends.size(); ++i)
        EXPECT_EQ(progress(sends[i]), 2u);
    EXPECT_EQ(progress(sends.back()), 2u) << "read again within its minute";

    // A journal query's progress is not its outcome.
    std::string q(faxpipe::kRequestSize, '\0');
    journal.Type = TASK_QUERY_JOURNAL; // its device query fails at once: no package here
    const std::uint32_t query = module.QueueTask(journal);
    ASSERT_TRUE(until([&] { return module.GetTaskCopy(query).State == TASK_DONE; }));
    EXPECT_EQ(progress(query), 2u);

    clock->advance(kTaskReadKeepMs);
    ASSERT_TRUE(until([&] { return module.TaskCount() == kMaxUnreadTasks - 10 + 1; }))
        << module.TaskCount();
    EXPECT_EQ(module.GetTaskCopy(query).TaskID, query);
    PutU32(q, 0, faxpipe::FAXWATCH_CMD_GET_JOURNAL);
    PutU32(q, 4, query);
    faxpipe::PipeReply reply;
    EXPECT_EQ(module.OnMessage(owner, q, reply), S_OK);
    clock->advance(kTaskReadKeepMs);
    ASSERT_TRUE(until([&] { return module.GetTaskCopy(query).TaskID == 0; }));

    clock->advance(kTaskUnreadKeepMs);
    ASSERT_TRUE(until([&] { return module.TaskCount() == 0; })) << module.TaskCount();
    module.StopWorker();
}

// --- the program

qvrtest::ChildResult runRelay(const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& env = {})
{
    return qvrtest::runChild(FAXRELAY_PROGRAM, args, env, 20000);
}

std::optional<std::wstring> appIdValue(const wchar_t* name)
{
    plat::RegKey key;
    if (key.open(HKEY_CLASSES_ROOT, std::wstring(L"AppID\\") + kAppId) != ERROR_SUCCESS)
        return std::nullopt;
    return key.getString(name);
}

TEST(FaxRelayProgram, SwitchesRegisterAndRun)
{
    // Not registered: the registry's error.
    EXPECT_EQ(runRelay({}).exitCode, 2);
    // The switch in lower case with a slash registers and ends.
    const auto reg = runRelay({"/regserver"});
    ASSERT_TRUE(reg.ok()) << reg.describe();
    EXPECT_EQ(appIdValue(L""), std::wstring(L"CALDER Network Fax Server"));
    EXPECT_FALSE(appIdValue(L"LocalService"));
    {
        plat::RegKey module;
        ASSERT_EQ(module.open(HKEY_CLASSES_ROOT, L"AppID\\FaxRelay"), ERROR_SUCCESS);
        EXPECT_EQ(module.getString(L"AppID"), std::wstring(kAppId));
    }
    // Emulation after DisableStopDelete is not looked at; before it, it is.
    for (bool emulationFirst : {false, true}) {
        qvrtest::Child relay;
        const std::vector<std::string> args =
            emulationFirst ? std::vector<std::string>{"-Emulation", "-DisableStopDelete"}
                           : std::vector<std::string>{"-DisableStopDelete", "-Emulation"};
        ASSERT_TRUE(relay.start(FAXRELAY_PROGRAM, args, {{"QVR_TRACE", "stderr"}}));
        // It serves the pipe while it runs.
        std::string r = request(faxpipe::FAXWATCH_CMD_FAX_QUERY_CHANGES), out(faxpipe::kRequestSize, '\0');
        HRESULT hr = E_FAIL;
        for (int i = 0; i < 100 && FAILED(hr); ++i) {
            hr = faxpipe::SendMessageReceiveReply(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName),
                                                  r.data(), faxpipe::kRequestSize, out.data(),
                                                  faxpipe::kRequestSize, nullptr, 2000);
            if (FAILED(hr))
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(hr, S_OK);
        ::kill(relay.pid(), SIGTERM);
        const auto done = relay.finish(10000);
        EXPECT_TRUE(done.ok()) << done.describe();
        EXPECT_EQ(done.err.find("tray: Calder Network Fax Server Emulator [Exit]") != std::string::npos,
                  emulationFirst)
            << done.describe();
    }
    const auto unreg = runRelay({"-UnregServer"});
    ASSERT_TRUE(unreg.ok()) << unreg.describe();
    EXPECT_FALSE(appIdValue(L""));
}

// A switch run by root at install opens no pipe, so it leaves no socket or lock that the service's
// own user could not take; a server that cannot take its pipe (another one serves it) says so and
// ends with a failure instead of running deaf.
TEST(FaxRelayProgram, ASwitchOpensNoPipeAndAServerWithoutItsPipeEnds)
{
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    qvrtest::Systemd1Stub systemd;
    ASSERT_TRUE(systemd.started()) << systemd.error();
    systemd.addUnit(kUnitName, {"multi-user.target"});
    const std::filesystem::path socket =
        plat::namedPipeSocket(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName));
    for (const char* option : {"-Service", "/RegServer"}) {
        const auto registered = runRelay({option});
        ASSERT_TRUE(registered.ok()) << registered.describe();
        EXPECT_FALSE(std::filesystem::exists(socket)) << option;
        EXPECT_FALSE(std::filesystem::exists(socket.string() + ".lock")) << option;
    }

    qvrtest::Child first;
    ASSERT_TRUE(first.start(FAXRELAY_PROGRAM, {}));
    ASSERT_TRUE(
        qvrtest::waitForPipe(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName), first.pid()));
    const auto second = runRelay({});
    EXPECT_NE(second.exitCode, 0) << second.describe();
    EXPECT_NE(
        second.err.find("Cannot open the fax server pipe \"" + socket.string() + "\"; the server ends."),
        std::string::npos)
        << second.describe();
    ::kill(first.pid(), SIGTERM);
    const auto done = first.finish(10000);
    EXPECT_TRUE(done.ok()) << done.describe();
}

// SIGTERM while a send waits for the device: the send is cancelled, the worker joined, the program
// ends at once.
TEST(FaxRelayProgram, StopDuringASendCancelsItAndJoinsTheWorker)
{
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_FaxPackage, FAXRELAY_RECORDING_MODULE, false), S_OK);
    ASSERT_TRUE(runRelay({"/RegServer"}).ok());
    PortOwner portOwner;
    faxpipe::CPipeServerT<PortOwner> port{portOwner};
    ASSERT_EQ(port.Start(L"\\\\.\\pipe\\CALDER PC Fax Port"), S_OK);
    const std::filesystem::path log = plat::tempDir() / "package.log";
    qvrtest::Child relay;
    ASSERT_TRUE(relay.start(FAXRELAY_PROGRAM, {},
                            {{"FAXRELAY_RECORDING_DATA", (plat::tempDir() / "FaxData").string()},
                             {"FAXRELAY_RECORDING_LOG", log.string()},
                             {"FAXRELAY_RECORDING_HOLD", "1"}}));
    std::string r = sendRequest(1, 1), reply(faxpipe::kRequestSize, '\0');
    HRESULT hr = E_FAIL;
    for (int i = 0; i < 100 && FAILED(hr); ++i) {
        hr = faxpipe::SendFaxRelayRequest(nullptr, r.data(), reply.data(), kTimeout);
        if (FAILED(hr))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(hr, S_OK);
    const auto logged = [&](const char* call) {
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line))
            if (line == call)
                return true;
        return false;
    };
    for (int i = 0; i < 500 && !logged("StartSending 0"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(logged("StartSending 0"));
    const auto stop = std::chrono::steady_clock::now();
    ::kill(relay.pid(), SIGTERM);
    const auto done = relay.finish(10000);
    EXPECT_TRUE(done.ok()) << done.describe();
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(5));
    EXPECT_TRUE(logged("Cancel"));
}

// The service manager's unit: its description, and after a failure a restart at once twice, then
// nothing, the count starting anew after a day.
TEST(FaxRelayProgram, TheUnitDescribesTheServiceAndRestartsItTwice)
{
    std::ifstream in(FAXRELAY_UNIT);
    ASSERT_TRUE(in) << FAXRELAY_UNIT;
    std::map<std::string, std::string> keys;
    for (std::string line; std::getline(in, line);)
        if (const auto eq = line.find('='); eq != std::string::npos && line[0] != '#')
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    const std::pair<const char*, const char*> expected[] = {
        {"Description", "Implements execution of extra features of CALDER fax printer driver."},
        {"Restart", "on-failure"},
        {"RestartSec", "0"},
        {"StartLimitBurst", "3"},
        {"StartLimitIntervalSec", "86400"},
        {"StartLimitAction", "none"},
        {"FailureAction", "none"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(keys[key], value) << key;
}

// Each fax service, run as its unit says (its environment, its runtime and state folders made for its user),
// makes the fax store's named objects in a runtime folder of its own, even when another local user
// made first the folder of the shared /tmp that a user without one falls back to.
TEST(FaxRelayProgram, TheUnitsGiveTheServicesARuntimeFolderNoOtherUserCanMake)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root makes the test's users";
    qvrtest::LocalUser service("qvrf", true), other("qvro");
    ASSERT_TRUE(service.made()) << service.why();
    ASSERT_TRUE(other.made()) << other.why();
    namespace fs = std::filesystem;
    // The other user's folder at the fallback's name (one left by an earlier user of the number is
    // given to the other user).
    const fs::path fallback = fs::path("/tmp") / ("qvr-runtime-" + std::to_string(service.uid()));
    std::error_code ec;
    fs::create_directory(fallback, ec);
    ASSERT_EQ(::chown(fallback.c_str(), other.uid(), other.gid()), 0);
    ::chmod(fallback.c_str(), 0700);
    // The machine's folders below a root both users may pass (the test's home is root's alone).
    std::string base = "/tmp/qvr-units-XXXXXX";
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    ::chmod(base.c_str(), 0711);
    const fs::path root = base;
    for (const char* unitFile : {FAXRELAY_UNIT, FAXPORTD_UNIT}) {
        SCOPED_TRACE(unitFile);
        std::ifstream in(unitFile);
        ASSERT_TRUE(in);
        std::vector<std::pair<std::string, std::string>> environment;
        std::vector<std::string> runtimeFolders;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("Environment=", 0) == 0 && line.find('=', 12) != std::string::npos) {
                const std::string kv = line.substr(12);
                const std::string value = kv.substr(kv.find('=') + 1);
                environment.emplace_back(kv.substr(0, kv.find('=')),
                                         value.rfind('/', 0) == 0 ? (root / fs::path(value).relative_path()).string() : value);
            } else if (line.rfind("RuntimeDirectory=", 0) == 0) {
                std::istringstream words(line.substr(17));
                for (std::string w; words >> w;)
                    runtimeFolders.push_back("run/" + w);
            } else if (line.rfind("StateDirectory=", 0) == 0) {
                std::istringstream words(line.substr(15));
                for (std::string w; words >> w;)
                    runtimeFolders.push_back("var/lib/" + w);
            }
        }
        // As the service manager makes them: its user's, mode 0755.
        for (const std::string& folder : runtimeFolders) {
            const fs::path made = root / folder;
            fs::create_directories(made);
            ASSERT_EQ(::chown(made.c_str(), service.uid(), service.gid()), 0);
            ::chmod(made.c_str(), 0755);
        }
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const char* ns = std::getenv("QVR_OBJECT_NAMESPACE");
            const std::string keep = ns ? ns : "";
            if (!service.become())
                ::_exit(2);
            ::clearenv();
            if (!keep.empty())
                ::setenv("QVR_OBJECT_NAMESPACE", keep.c_str(), 1);
            for (const auto& [k, v] : environment)
                ::setenv(k.c_str(), v.c_str(), 1);
            plat::NamedMutex storage;
            plat::SharedMemory selection;
            if (storage.create(L"CALDER_Storage_Call") != ERROR_SUCCESS ||
                storage.wait(0) != plat::MutexWait::acquired || !storage.release())
                ::_exit(3);
            if (selection.create(L"MIBO4_DelAccessDesc_Memory", 1024) != ERROR_SUCCESS)
                ::_exit(4);
            struct stat st{};
            const fs::path folder = plat::runtimeDir();
            if (::stat(folder.c_str(), &st) != 0 || st.st_uid != ::getuid() ||
                folder.string().rfind(root.string(), 0) != 0)
                ::_exit(5);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    fs::remove_all(root, ec);
    fs::remove_all(fallback, ec);
}

// A crash leaves the backtrace in the server's own folder of the temporary folder and says on
// standard error which program crashed and where the backtrace went.
TEST(FaxRelayProgram, ACrashLeavesABacktraceAndSaysWhere)
{
    ASSERT_TRUE(runRelay({"/RegServer"}).ok());
    qvrtest::Child relay;
    // No core file of the crash in the test's folders.
    ASSERT_TRUE(relay.start("/bin/sh", {"-c", "ulimit -c 0; exec \"$0\"", FAXRELAY_PROGRAM}));
    ASSERT_TRUE(
        qvrtest::waitForPipe(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName), relay.pid()));
    // To the main thread: the thread checker's build cannot take the signal on a thread that is just
    // starting or ending.
    ::syscall(SYS_tgkill, relay.pid(), relay.pid(), SIGSEGV);
    const auto done = relay.finish(10000);
    EXPECT_TRUE(done.signaled) << done.describe();
    const std::filesystem::path folder = plat::tempDir() / "CALDER PC Fax";
    std::vector<std::filesystem::path> dumps;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        dumps.push_back(entry.path());
    ASSERT_EQ(dumps.size(), 1u) << done.describe();
    EXPECT_EQ(dumps[0].filename().string().rfind("FaxRelay--", 0), 0u) << dumps[0];
    EXPECT_GT(std::filesystem::file_size(dumps[0]), 0u);
    const std::string lines = "\nATTENTION!!!  GPF occured in module\n" +
                              std::filesystem::canonical(FAXRELAY_PROGRAM).string() +
                              "\nCrash dump has been written to file\n" + dumps[0].string() + "\n\n";
    EXPECT_NE(done.err.find(lines), std::string::npos) << done.describe();
}

TEST(FaxRelayProgram, ServiceIsEnabledThroughTheManagerAndReportsReady)
{
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    qvrtest::Systemd1Stub systemd;
    ASSERT_TRUE(systemd.started()) << systemd.error();
    systemd.addUnit(kUnitName, {"multi-user.target"});
    const auto service = runRelay({"-Service"});
    ASSERT_TRUE(service.ok()) << service.describe();
    EXPECT_TRUE(systemd.enabled(kUnitName));
    EXPECT_EQ(appIdValue(L"LocalService"), std::wstring(kServiceName));

    // Started by the manager: READY on its socket once the worker runs, and SIGTERM ends it.
    const std::string socketPath = (plat::tempDir() / "notify").string();
    const int notify = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(notify, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    timeval wait{10, 0};
    ::setsockopt(notify, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    qvrtest::Child relay;
    ASSERT_TRUE(relay.start(FAXRELAY_PROGRAM, {}, {{"NOTIFY_SOCKET", socketPath}}));
    char message[256] = {};
    ASSERT_GT(::recv(notify, message, sizeof message - 1, 0), 0);
    EXPECT_NE(std::string(message).find("READY=1"), std::string::npos);
    ::kill(relay.pid(), SIGTERM);
    const auto done = relay.finish(10000);
    EXPECT_TRUE(done.ok()) << done.describe();
    ::close(notify);

    // Registering again first removes the service: disabled and stopped.
    const auto again = runRelay({"/RegServer"});
    ASSERT_TRUE(again.ok()) << again.describe();
    EXPECT_FALSE(systemd.enabled(kUnitName));
    EXPECT_FALSE(appIdValue(L"LocalService"));
}

} // namespace
