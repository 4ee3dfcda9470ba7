#include "LoggerTestSupport.h"

#include "LoggerSystem.h"
#include "common/FunctionTrace.h"
#include "plat/path.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <atomic>
#include <condition_variable>
#include <sstream>
#include <sys/stat.h>

using namespace loggertest;

namespace {

std::wstring readLog(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return plat::fromUtf16LeBytes(ss.str());
}

// Splits a log into its lines without the line ends.
std::vector<std::string> logLines(const fs::path& p)
{
    std::string text = plat::toUtf8(readLog(p));
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

std::string loggerDocument(const fs::path& logs)
{
    return "<logger><logconfig><dolog>1</dolog><components><component name=\"all\" level=\"4\"/></components>"
           "</logconfig><appender><RollingFileAppender><path>" +
           logs.string() + "</path></RollingFileAppender></appender></logger>";
}

} // namespace

TEST_F(LoggerFixture, FunctionTraceWritesNestedLinesThroughTheRealServer)
{
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_QVRLogger_CALDER, QVR_LOGGER_LIBRARY, true, L"Free"),
              S_OK);
    fs::path settings = home() / "settings" / "logger.xml";
    writeFile(settings, loggerDocument(home() / "logs"));
    useLogSettings(logsettings("1", settings));
    // Logging switched on publishes the logger: every FunctionTrace of the process reaches it.
    ASSERT_EQ(g_pLogger.load(), nullptr);
    ASSERT_TRUE(SingletonLogger::Instance()->Initialize());
    ASSERT_EQ(g_pLogger.load(), static_cast<ILogger*>(SingletonLogger::Instance()));
    {
        FunctionTrace outer(g_pLogger, &g_logCompUi, L"Outer::Run");
        FunctionTrace inner(g_pLogger, &g_logCompDevIo, L"Inner::Step");
        inner.Log(L"working");
        inner.LogReturnValue(L"7");
    }
    std::vector<std::string> lines = logLines(home() / "logs" / "CommonLog.log");
    const char* expected[] = {"+Outer::Run",   " +Inner::Step", "   >> working", "   >> return value = '7'.",
                              " -Inner::Step", "-Outer::Run"};
    ASSERT_EQ(lines.size(), 6u);
    std::string tid = "TID: " + std::to_string(loggersys::currentThreadId()) + " ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // "TID: n DD-MM-YYYY :: HH:MM:SS AM ::: text "
        const std::string& l = lines[i];
        ASSERT_EQ(l.rfind(tid, 0), 0u) << l;
        std::string rest = l.substr(tid.size());
        ASSERT_GE(rest.size(), 31u) << l;
        EXPECT_EQ(rest[2], '-') << l;
        EXPECT_EQ(rest.substr(10, 4), " :: ") << l;
        EXPECT_TRUE(rest.substr(22, 3) == " AM" || rest.substr(22, 3) == " PM") << l;
        EXPECT_EQ(rest.substr(25, 5), " ::: ") << l;
        EXPECT_EQ(rest.substr(30), std::string(expected[i]) + " ") << l;
    }

    SingletonLogger::DestroyInstance();
    EXPECT_EQ(g_pLogger.load(), nullptr);
    {
        FunctionTrace after(g_pLogger, &g_logCompUi, L"After::Shutdown");
    }
    EXPECT_EQ(logLines(home() / "logs" / "CommonLog.log").size(), 6u);
}

TEST_F(LoggerFixture, SwitchedOffNoSettingsOrUntrustedFileWritesNothing)
{
    plat::com::registerClass(CLSID_QVRLogger_CALDER, &plat::com::createObject<RecordingLogger>);
    fs::path settings = home() / "settings" / "logger.xml";
    writeFile(settings, "<logger/>");
    struct Case {
        std::string logsettings;
        bool refused;
    } cases[] = {
        {logsettings("0", settings), false},
        {logsettings("true", settings), false},
        {logsettings("1", ""), false},
        {"<logsettings><dolog>1</dolog>", false},
        {"<other/>", false},
        {logsettings("1", home() / "settings" / "missing.xml"), true},
    };
    for (const Case& c : cases) {
        useLogSettings(c.logsettings);
        plat::TraceCapture cap;
        SingletonLogger* logger = SingletonLogger::Instance();
        EXPECT_FALSE(logger->Initialize()) << c.logsettings;
        EXPECT_EQ(g_pLogger.load(), nullptr) << c.logsettings; // logging off publishes no logger
        {
            FunctionTrace t(logger, &g_logCompUi, L"A::B");
            EXPECT_TRUE(logger->OpenFunctions().empty());
        }
        EXPECT_FALSE(logger->Log(&g_logCompUi, 1, L"x"));
        EXPECT_EQ(cap.contains("logger settings file refused"), c.refused) << c.logsettings;
        SingletonLogger::DestroyInstance();
    }
    EXPECT_TRUE(calls().empty());

    // A settings file, or a folder holding it, that other users may write is refused.
    useLogSettings(logsettings("1", settings));
    chmod(settings.c_str(), 0666);
    EXPECT_FALSE(SingletonLogger::Instance()->Initialize());
    SingletonLogger::DestroyInstance();
    chmod(settings.c_str(), 0644);
    chmod(settings.parent_path().c_str(), 0777);
    EXPECT_FALSE(SingletonLogger::Instance()->Initialize());
    SingletonLogger::DestroyInstance();
    chmod(settings.parent_path().c_str(), 0755);
    EXPECT_TRUE(SingletonLogger::Instance()->Initialize());
    EXPECT_EQ(g_recorder.initPath, plat::toWide(settings));
}

TEST_F(LoggerFixture, LevelTextsAndComponentNames)
{
    useRecorder();
    SingletonLogger* logger = SingletonLogger::Instance();
    LogComponent longest = L"abcdefghijklmnopqrs"; // 19 characters
    EXPECT_TRUE(logger->Log(&longest, 7, L"x"));
    EXPECT_TRUE(logger->Log(&g_logCompDevIo, 2, L"low paper"));
    std::vector<Call> c = calls();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].component, L"abcdefghijklmnopqrs");
    EXPECT_EQ(c[0].level, 7);
    EXPECT_EQ(c[0].text, L"LOG >> x");
    EXPECT_EQ(c[1].component, L"qvr.devio");
    EXPECT_EQ(c[1].text, L"WARNING >> low paper");
}

TEST_F(LoggerFixture, ExitOfAnotherFunctionWritesNothingAndKeepsTheQueue)
{
    useRecorder();
    SingletonLogger* logger = SingletonLogger::Instance();
    ASSERT_TRUE(logger->FunctionEntry(&g_logCompUi, L"A::a"));
    ASSERT_TRUE(logger->FunctionEntry(&g_logCompUi, L"B::b"));
    EXPECT_FALSE(logger->FunctionExit(&g_logCompUi, L"A::a"));
    EXPECT_FALSE(logger->FunctionLog(&g_logCompUi, L"A::a", L"not the innermost"));
    EXPECT_EQ(logger->OpenFunctions(), (std::deque<std::wstring>{L"A::a", L"B::b"}));
    EXPECT_TRUE(logger->FunctionExit(&g_logCompUi, L"B::b"));
    EXPECT_TRUE(logger->FunctionExit(&g_logCompUi, L"A::a"));
    EXPECT_FALSE(logger->FunctionExit(&g_logCompUi, L""));
    EXPECT_EQ(calls().size(), 4u);
}

TEST_F(LoggerFixture, EachThreadKeepsItsOwnNesting)
{
    useRecorder();
    SingletonLogger* logger = SingletonLogger::Instance();
    std::mutex step;
    std::condition_variable cv;
    int turn = 0;
    auto waitTurn = [&](int t) {
        std::unique_lock<std::mutex> l(step);
        cv.wait(l, [&] { return turn == t; });
    };
    auto next = [&] {
        std::lock_guard<std::mutex> l(step);
        ++turn;
        cv.notify_all();
    };
    // The two threads' traces interleave line by line.
    std::thread a([&] {
        waitTurn(0);
        FunctionTrace t(logger, &g_logCompUi, L"A::outer");
        next();
        waitTurn(2);
        {
            FunctionTrace u(logger, &g_logCompUi, L"A::inner");
            next();
            waitTurn(4);
        }
        next();
        waitTurn(6);
    });
    std::thread b([&] {
        waitTurn(1);
        {
            FunctionTrace t(logger, &g_logCompDevIo, L"B::only");
            next();
            waitTurn(3);
            t.Log(L"b says");
            next();
            waitTurn(5);
        }
        next();
    });
    a.join();
    b.join();
    std::vector<std::wstring> texts;
    for (const Call& c : calls())
        texts.push_back(c.text);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"+A::outer", L"+B::only", L" +A::inner", L"  >> b says",
                                                L" -A::inner", L"-B::only", L"-A::outer"}));
}

TEST_F(LoggerFixture, WrongThreadIsRetriedThroughTheMarshalledPointer)
{
    useRecorder("1");
    {
        std::lock_guard<std::mutex> l(g_recorder.lock);
        g_recorder.wrongThreadOncePerThread = true;
    }
    SingletonLogger* logger = SingletonLogger::Instance();
    for (int i = 0; i < 2; ++i) {
        bool ok = false;
        std::thread([&] { ok = logger->Log(&g_logCompUi, 4, L"from worker"); }).join();
        EXPECT_TRUE(ok) << i;
    }
    std::vector<Call> c = calls();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].answer, RPC_E_WRONG_THREAD);
    EXPECT_EQ(c[1].answer, S_OK);
    EXPECT_EQ(c[1].thread, c[0].thread);
    EXPECT_EQ(c[2].answer, RPC_E_WRONG_THREAD);
    EXPECT_EQ(c[3].answer, S_OK);
}

TEST_F(LoggerFixture, WrongThreadWithoutMultithreadingFails)
{
    useRecorder("0");
    {
        std::lock_guard<std::mutex> l(g_recorder.lock);
        g_recorder.wrongThreadOncePerThread = true;
    }
    bool ok = true;
    std::thread([&] { ok = SingletonLogger::Instance()->Log(&g_logCompUi, 4, L"lost"); }).join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(calls().size(), 1u);
}

TEST_F(LoggerFixture, ShutDownWaitsForTracesThatRaceIt)
{
    useRecorder();
    SingletonLogger::DestroyInstance();
    std::atomic<bool> stop{false};
    std::atomic<long> traced{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            while (!stop.load()) {
                FunctionTrace trace(g_pLogger, &g_logCompDevIo, L"Worker::Step");
                trace.Log(L"working");
                LoggerUse use;
                if (use.get() != nullptr && use.get()->Log(&g_logCompDevIo, 4, L"direct"))
                    traced.fetch_add(1);
            }
        });
    // Each round starts a logger, lets the workers write through it, and shuts it down under them.
    for (int round = 0; round < 30; ++round) {
        g_pLogger = SingletonLogger::Instance();
        ASSERT_TRUE(SingletonLogger::Instance()->Initialize());
        const long before = traced.load();
        for (int spin = 0; spin < 200000 && traced.load() < before + 4; ++spin)
            std::this_thread::yield();
        SingletonLogger::DestroyInstance();
        EXPECT_EQ(g_pLogger.load(), nullptr);
    }
    stop = true;
    for (auto& w : workers)
        w.join();
    EXPECT_GT(traced.load(), 0);
    // After the last shut-down nothing reached the server any more.
    const std::size_t seen = calls().size();
    {
        FunctionTrace after(g_pLogger, &g_logCompUi, L"After::Shutdown");
        after.Log(L"late");
    }
    EXPECT_EQ(calls().size(), seen);
}
