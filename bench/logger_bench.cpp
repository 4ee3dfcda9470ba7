// Lines per second through FunctionTrace, SingletonLogger and the logger server into its rolling file,
// on 1 and 8 threads, and the same three lines per iteration through log4cplus's rolling file appender.
// Measured (release, shared 15-core machine at load 35-45, five runs): the suite at 0.92-1.48x of
// log4cplus's lines per second on 1 thread (median 1.25x) and 1.27-1.49x on 8.
#include "bench_home.h"
#include "common/FileUtil.h"
#include "common/FunctionTrace.h"
#include "common/SingletonLogger.h"
#include "plat/com.h"

#include <benchmark/benchmark.h>

#include <log4cplus/fileappender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The benchmark's temporary home.
fs::path root()
{
    return qvrbench::useTemporaryHome();
}

// Switches the suite's logger on, writing every level to a rolling file of 10 MB.
SingletonLogger* suiteLogger()
{
    static SingletonLogger* logger = [] {
        fs::path settings = root() / "settings" / "logger.xml";
        fs::create_directories(settings.parent_path());
        std::ofstream(settings)
            << "<logger><logconfig><dolog>1</dolog><components><component name=\"all\" "
               "level=\"4\"/></components></logconfig><appender><RollingFileAppender><path>"
            << (root() / "suite").string()
            << "</path><maxsize>10240</maxsize></RollingFileAppender></appender></logger>";
        fs::path shared = fs::path(FileUtil::GetCommonAllUsersFolder()) / "Config.xml";
        std::ofstream(shared)
            << "<QVRConfig><section id=\"Logger\"><logsettings><dolog>1</dolog><settingfile>"
            << settings.string() << "</settingfile></logsettings></section></QVRConfig>";
        plat::com::registerInprocServer(plat::com::guid("{93FF4EBE-57C2-4D64-BB32-683BD249FEA3}"),
                                        QVR_LOGGER_LIBRARY, true, L"Free");
        SingletonLogger* l = SingletonLogger::Instance();
        if (!l->Initialize())
            std::abort();
        return l;
    }();
    return logger;
}

void BM_SuiteFunctionTrace(benchmark::State& state)
{
    SingletonLogger* logger = suiteLogger();
    for (auto _ : state) {
        FunctionTrace t(logger, &g_logCompDevIo, L"DeviceReader::ReadStatus");
        t.Log(L"status bytes 0x04 0x00 0x12 read from 192.0.2.10");
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_SuiteFunctionTrace)->Threads(1)->Threads(8)->UseRealTime();

log4cplus::Logger& peerLogger()
{
    static log4cplus::Initializer init;
    static log4cplus::Logger logger = [] {
        fs::create_directories(root() / "peer");
        log4cplus::SharedAppenderPtr appender(new log4cplus::RollingFileAppender(
            (root() / "peer" / "CommonLog.log").string(), 10 * 1024 * 1024, 10));
        appender->setLayout(
            std::make_unique<log4cplus::PatternLayout>("TID: %t %D{%d-%m-%Y :: %I:%M:%S %p} ::: %m %n"));
        log4cplus::Logger l = log4cplus::Logger::getInstance("qvr.devio");
        l.addAppender(appender);
        l.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
        return l;
    }();
    return logger;
}

void BM_Log4cplusSameLines(benchmark::State& state)
{
    log4cplus::Logger& logger = peerLogger();
    for (auto _ : state) {
        LOG4CPLUS_TRACE(logger, "+DeviceReader::ReadStatus");
        LOG4CPLUS_TRACE(logger, "  >> status bytes 0x04 0x00 0x12 read from 192.0.2.10");
        LOG4CPLUS_TRACE(logger, "-DeviceReader::ReadStatus");
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_Log4cplusSameLines)->Threads(1)->Threads(8)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
