// The Zelo image processor with the stand-in engine: method contracts, markers through real
// output, events, engines that end or ignore "exit", and the user-wide lock.
#include "EngineTestSupport.h"
#include "EventSink.h"
#include "ZeloPicEngine/ZeloPicEngineLib.h"

#include "plat/clock.h"
#include "plat/com_connection.h"
#include "plat/folders.h"
#include "plat/library.h"
#include "plat/named.h"
#include "plat/path.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using scanframe::test::EventSink;
using scanframe::test::LibraryCopy;
using scanframe::test::ScopedFastClock;
using Processor = ComPtr<IZeloImageProcessor_CALDER>;

namespace {

// The library as built, loaded once for the process.
const plat::SharedLibrary& builtLibrary()
{
    static plat::SharedLibrary lib(QVR_ZELOPICENGINE);
    return lib;
}

Processor create(const plat::SharedLibrary& lib)
{
    return scanframe::test::createFrom<IZeloImageProcessor_CALDER>(lib, CLSID_CZeloImageProcessor_CALDER);
}

// A processor with an event sink connected.
struct Connected {
    Processor p;
    ComPtr<EventSink> sink = plat::com::makeObject<EventSink>(DIID__IZeloImageProcessorEvents_CALDER);
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;

    explicit Connected(Processor processor) : p(std::move(processor))
    {
        auto container = p.as<IConnectionPointContainer>();
        EXPECT_EQ(container->FindConnectionPoint(DIID__IZeloImageProcessorEvents_CALDER, point.put()), S_OK);
        EXPECT_EQ(point->Advise(sink.get(), &cookie), S_OK);
    }
    Connected() : Connected(create(builtLibrary())) {}
    ~Connected()
    {
        point->Unadvise(cookie);
        point.reset();
    }
    // Starts a run of the script with its steps (name, result id).
    HRESULT start(const std::wstring& script, std::vector<std::pair<std::wstring, LONG>> steps)
    {
        EXPECT_EQ(p->SetUpProcessing(script, steps[0].first, steps[0].second), S_OK);
        for (std::size_t i = 1; i < steps.size(); ++i)
            p->AddCompletionString(steps[i].first, steps[i].second);
        return p->StartProcessing();
    }
    std::vector<LONG> completions() const
    {
        std::vector<LONG> out;
        for (auto& c : sink->calls(DISPID_ZELO_EVCOMPLETED))
            out.push_back(c.args[0].lVal);
        return out;
    }
    std::wstring output()
    {
        BSTR out;
        EXPECT_EQ(p->GetOutput(&out), S_OK);
        return out.str();
    }
};

// Whether a step's status arrives within five seconds through PerformProcessing.
HRESULT perform(Processor& p, const std::wstring& script, const std::wstring& step, LONG time = 5000)
{
    EXPECT_EQ(p->SetUpProcessing(script, step, 0), S_OK);
    return p->PerformProcessing(time);
}

} // namespace

TEST(ZeloImageProcessor, RegistersItsClassForTheUser)
{
    using InstallFn = HRESULT (*)(BOOL, const wchar_t*);
    ASSERT_EQ(builtLibrary().function<InstallFn>("DllInstall")(TRUE, L"user"), S_OK);
    plat::RegKey key;
    const std::wstring cls = L"Software\\Classes\\CLSID\\{E466319D-6611-4672-A86A-A35E72FCABD6}";
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, cls + L"\\InprocServer32"), 0);
    EXPECT_EQ(key.getString(L"ThreadingModel"), L"Free");
    EXPECT_EQ(plat::toPath(key.getString(L"").value_or(L"")).filename(), "ZeloPicEngine.so");
    ASSERT_EQ(
        key.open(HKEY_CURRENT_USER, L"Software\\Classes\\ZeloPicEngine.CZeloImageProcessor_CALDER\\CurVer"),
        0);
    EXPECT_EQ(key.getString(L""), L"ZeloPicEngine.CZeloImageProcessor_CALDER.1");
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, cls + L"\\TypeLib"), 0);
    EXPECT_EQ(key.getString(L""), L"{E6CDFFC5-3B6A-4FCE-9B52-8B87764DE6F2}");
    EXPECT_EQ(
        key.open(HKEY_CURRENT_USER,
                 L"Software\\Classes\\TypeLib\\{E6CDFFC5-3B6A-4FCE-9B52-8B87764DE6F2}\\1.0\\409\\win32"),
        0);
    Processor p;
    ASSERT_EQ(CoCreateInstance(CLSID_CZeloImageProcessor_CALDER, nullptr, CLSCTX_ALL, p), S_OK);
}

TEST(ZeloImageProcessor, MethodContracts)
{
    Processor p = create(builtLibrary());
    LONG done = 7;
    EXPECT_EQ(p->IsCompleted(nullptr), E_INVALIDARG);
    EXPECT_EQ(p->IsCompleted(&done), E_PENDING);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(p->SetUpProcessing(BSTR(), L"S", 0), E_INVALIDARG);
    EXPECT_EQ(p->SetUpProcessing(L"", L"S", 0), E_INVALIDARG);
    EXPECT_EQ(p->SetUpProcessing(std::wstring(65536, L'x'), L"S", 0), E_INVALIDARG);
    EXPECT_EQ(p->StopProcessing(), S_FALSE);
    // Nothing prepared: refused, but the engine starts all the same.
    EXPECT_EQ(p->StartProcessing(), E_INVALIDARG);
    EXPECT_EQ(p->PerformProcessing(-100), E_INVALIDARG);
    EXPECT_EQ(p->AddScript(BSTR()), E_INVALIDARG);
    EXPECT_EQ(p->SetUpProcessing(L"print('Scan:OK')\n", BSTR(), 0), S_OK);
    EXPECT_EQ(p->StartProcessing(), E_INVALIDARG); // no completion string
    ASSERT_EQ(p->SetUpProcessing(L"print('Scan:OK')\n", L"Scan", 4535), S_OK);
    // No pass, but the script went: its run ends as IsCompleted tells (a second run could find its
    // step already taken off the queue, and nothing prepared).
    EXPECT_EQ(p->PerformProcessing(-100), E_PENDING);
    LONG complete = 0;
    HRESULT ended = E_PENDING;
    for (int i = 0; i < 500 && !complete; ++i) {
        ended = p->IsCompleted(&complete);
        if (!complete)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(ended, S_OK);
    BSTR first;
    EXPECT_EQ(p->GetOutput(&first), S_OK);
    ASSERT_EQ(p->SetUpProcessing(L"print('Scan:OK')\n", L"Scan", 4535), S_OK);
    ASSERT_EQ(p->PerformProcessing(5000), S_OK);
    // Output present and an empty queue: complete.
    BSTR given(L"mine");
    EXPECT_EQ(p->GetOutput(&given), S_OK);
    EXPECT_EQ(given.str(), L"mine");
    BSTR out;
    EXPECT_EQ(p->GetOutput(&out), S_OK);
    EXPECT_EQ(out.str(), L""); // cleared by the call before
    EXPECT_EQ(p->StopProcessing(), S_OK);
    EXPECT_EQ(p->StopProcessing(), S_FALSE);
}

TEST(ZeloImageProcessor, SynchronousStatusesAsTheScriptPrintsThem)
{
    Processor p = create(builtLibrary());
    struct Case {
        const wchar_t* script;
        HRESULT hr;
        LONG time;
    } cases[] = {
        {L"print('Scan:OK')\n", S_OK, 5000},
        {L"print('Scan:FALSE')\n", S_FALSE, 5000},
        {L"print('Scan:FAILED')\n", E_FAIL, 5000},
        {L"emit('Scan:X')\n", E_PENDING, 200},
        {L"emit('Scan:O') pause(100) print('K')\n", S_OK, 5000},
        {L"print('RESET0123456789') print('SET:FALSE')\n", S_FALSE, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.script));
        std::wstring step = std::wstring(c.script).find(L"SET") != std::wstring::npos ? L"SET" : L"Scan";
        EXPECT_EQ(perform(p, c.script, step, c.time), c.hr);
        BSTR out;
        p->GetOutput(&out);
    }
    // Variables last from one script to the next.
    EXPECT_EQ(perform(p, L"n = 41\nprint('A:OK')\n", L"A"), S_OK);
    p->GetOutput(nullptr);
    EXPECT_EQ(perform(p, L"print('B:' .. (n + 1 == 42 and 'OK' or 'FAIL'))\n", L"B"), S_OK);
}

TEST(ZeloImageProcessor, AsynchronousChainsFireProgressAndOneCompletion)
{
    {
        Connected c;
        ASSERT_EQ(c.start(L"print('Scan:%50') print('Scan:OK')\n", {{L"Scan", 4535}}), S_OK);
        ASSERT_TRUE(c.sink->waitFor(DISPID_ZELO_EVCOMPLETED, 1));
        auto progress = c.sink->calls(DISPID_ZELO_EVPROGRESSCHANGED);
        ASSERT_EQ(progress.size(), 1u);
        EXPECT_EQ(progress[0].args[0].lVal, 50);   // the step's percentage
        EXPECT_EQ(progress[0].args[1].lVal, 50);   // the chain's total
        EXPECT_EQ(progress[0].args[2].lVal, 4535); // the step's result id
        EXPECT_EQ(c.completions(), std::vector<LONG>{S_OK});
        LONG done = 0;
        EXPECT_EQ(c.p->IsCompleted(&done), S_OK);
        EXPECT_EQ(done, 1);
    }
    {
        // With three steps, 50 percent of the second is 33 + 16 of the chain; a failing step ends
        // the run at once and once only, whatever follows.
        Connected c;
        ASSERT_EQ(c.start(L"print('A:OK') print('B:%50') print('B:FAIL') print('C:OK') print('C:OK')\n",
                          {{L"A", 1}, {L"B", 2}, {L"C", 3}}),
                  S_OK);
        ASSERT_TRUE(c.sink->waitFor(DISPID_ZELO_EVCOMPLETED, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        auto progress = c.sink->calls(DISPID_ZELO_EVPROGRESSCHANGED);
        ASSERT_EQ(progress.size(), 1u);
        EXPECT_EQ(progress[0].args[1].lVal, 49);
        EXPECT_EQ(progress[0].args[2].lVal, 2);
        EXPECT_EQ(c.completions(), std::vector<LONG>{E_FAIL});
    }
}

TEST(ZeloImageProcessor, SplitAndRepeatedMarkersAreTakenOnce)
{
    Connected c;
    // A status split over two reads after a progress marker: the progress is fired once.
    ASSERT_EQ(
        // A progress number split over two reads is taken whole.
        c.start(
            L"emit('Scan:%5') pause(150) print('0') emit('Scan:O') pause(150) print('K') print('Scan:OK')\n",
            {{L"Scan", 9}}),
        S_OK);
    ASSERT_TRUE(c.sink->waitFor(DISPID_ZELO_EVCOMPLETED, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto progress = c.sink->calls(DISPID_ZELO_EVPROGRESSCHANGED);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].args[0].lVal, 50);
    EXPECT_EQ(c.completions(), std::vector<LONG>{S_OK});
    c.output();
    // A marker beyond 65535 characters of output is still seen.
    ASSERT_EQ(c.start(L"print(string.rep('x', 70000)) print('Big:OK')\n", {{L"Big", 1}}), S_OK);
    ASSERT_TRUE(c.sink->waitFor(DISPID_ZELO_EVCOMPLETED, 2));
    EXPECT_EQ(c.output().size(), 70000u + 1 + 7);
}

TEST(ZeloImageProcessor, ErrorTextEndsAStartedRunOnce)
{
    Connected c;
    ASSERT_EQ(
        c.start(
            L"emiterr('Error: no scanner\\n') pause(120) emiterr('more\\n') pause(120) print('Scan:OK')\n",
            {{L"Scan", 1}}),
        S_OK);
    ASSERT_TRUE(c.sink->waitFor(DISPID_ZELO_EVCOMPLETED, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(c.completions(), std::vector<LONG>{E_FAIL});
    BSTR err;
    EXPECT_EQ(c.p->GetError(&err), S_OK);
    EXPECT_EQ(err.str(), L"Error: no scanner\nmore\n");
    // In a synchronous run the error text changes nothing but what GetError gives.
    EXPECT_EQ(perform(c.p, L"emiterr('Error: x') print('S:OK')\n", L"S"), S_OK);
}

TEST(ZeloImageProcessor, AFailedStepKeepsTheErrorLineWrittenJustBeforeItsEndWhenTheErrorReaderIsLate)
{
    // The engine writes its error line and its step's end back to back; the stderr reader is held
    // back well past the end, so only the stdout thread can have taken the error text in time.
    ASSERT_EQ(::setenv("QVR_ZELO_LATE_ERRORS_MS", "400", 1), 0);
    {
        LibraryCopy copy(QVR_ZELOPICENGINE, "ZeloPicEngine.so",
                         "while read line && [ \"$line\" != exit ]; do\n"
                         "  echo \"Error: no scanner $line\" >&2; echo 'Step:FAIL'\n"
                         "done\n");
        Connected c(create(copy.lib));
        ASSERT_EQ(c.start(L"async\n", {{L"Step", 1}}), S_OK);
        ASSERT_TRUE(c.sink->waitFor(DISPID_ZELO_EVCOMPLETED, 1));
        BSTR err;
        EXPECT_EQ(c.p->GetError(&err), S_OK);
        EXPECT_EQ(err.str(), L"Error: no scanner async\n");
        c.output();
        EXPECT_EQ(perform(c.p, L"sync\n", L"Step"), E_FAIL);
        BSTR syncErr;
        EXPECT_EQ(c.p->GetError(&syncErr), S_OK);
        EXPECT_EQ(syncErr.str(), L"Error: no scanner sync\n");
    }
    ::unsetenv("QVR_ZELO_LATE_ERRORS_MS");
}

TEST(ZeloImageProcessor, AFailedStepIsTheSynchronousResultOnceTheQueueHasRunEmpty)
{
    Processor p = create(builtLibrary());
    ASSERT_EQ(p->SetUpProcessing(L"print('A:FAIL') print('B:OK')\n", L"A", 1), S_OK);
    p->AddCompletionString(L"B", 2);
    EXPECT_EQ(p->PerformProcessing(5000), E_FAIL);
}

// A synchronous chain ends with its last step, however far the stdout thread has got with the
// queue: here it scans each read 300 ms late, as on a loaded machine, so a look finds the first
// step's report with the queue not yet advanced.
TEST(ZeloImageProcessor, ASynchronousChainEndsWithItsLastStepNotWithTheFirstThatReported)
{
    ASSERT_EQ(::setenv("QVR_ZELO_LATE_SCANS_MS", "300", 1), 0);
    Processor p = create(builtLibrary());
    struct Case {
        const wchar_t* script;
        const wchar_t* first;
        HRESULT hr;
        const wchar_t* output;
    } cases[] = {
        {L"print('A:OK') pause(200) print('list') print('B:OK')\n", L"A", S_OK, L"A:OK\nlist\nB:OK\n"},
        // A step that does not succeed ends the chain there.
        {L"print('A:FALSE') pause(200) print('B:OK')\n", L"A", S_FALSE, L"A:FALSE\n"},
        // A name inside the step before's is no report of its own.
        {L"print('AB:OK') pause(200) print('B:OK')\n", L"AB", S_OK, L"AB:OK\nB:OK\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.script));
        ASSERT_EQ(p->SetUpProcessing(c.script, c.first, 1), S_OK);
        p->AddCompletionString(L"B", 2);
        EXPECT_EQ(p->PerformProcessing(5000), c.hr);
        BSTR out;
        EXPECT_EQ(p->GetOutput(&out), S_OK);
        EXPECT_EQ(out.str(), c.output);
        // What an ended run prints later is not the next one's.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        p->GetOutput(nullptr);
    }
    p.reset();
    ::unsetenv("QVR_ZELO_LATE_SCANS_MS");
}

TEST(ZeloImageProcessor, WithoutItsEngineARunStaysPending)
{
    plat::TraceCapture trace;
    LibraryCopy copy(QVR_ZELOPICENGINE, "zelopicengine.so");
    Processor p = create(copy.lib);
    ASSERT_EQ(p->SetUpProcessing(L"print('Scan:OK')\n", L"Scan", 0), S_OK);
    HRESULT hr = p->StartProcessing();
    EXPECT_TRUE(hr == S_OK || hr == E_INVALIDARG);
    LONG done = 0;
    EXPECT_EQ(p->IsCompleted(&done), E_PENDING);
    EXPECT_NE(p->PerformProcessing(100), S_OK);
    EXPECT_EQ(p->IsCompleted(&done), E_PENDING);
    EXPECT_TRUE(trace.contains("CCZeloImageProcessor::StartEngineProcess: Failed to create Pictor Process!"));
}

TEST(ZeloImageProcessor, AnEngineThatEndsMidChainGivesNoCompletionAndTheNextRunStartsAnother)
{
    LibraryCopy copy(QVR_ZELOPICENGINE, "ZeloPicEngine.so", "read line\necho 'A:OK'\nsleep 0.5\nexit 0\n");
    Connected c(create(copy.lib));
    ASSERT_EQ(c.start(L"go\n", {{L"A", 1}, {L"B", 2}}), S_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(c.completions().empty());
    LONG done = 0;
    EXPECT_EQ(c.p->IsCompleted(&done), E_PENDING);
    // Once the ended engine's thread is gone (waited for here), a new process serves the next run.
    EXPECT_NE(c.p->StopProcessing(), E_FAIL);
    ASSERT_EQ(c.start(L"go\n", {{L"A", 1}}), S_OK);
    ASSERT_TRUE(c.sink->waitFor(DISPID_ZELO_EVCOMPLETED, 1));
    EXPECT_EQ(c.completions(), std::vector<LONG>{S_OK});
}

TEST(ZeloImageProcessor, AddScriptWhileATextWaitsIsRefused)
{
    // An engine that never reads: the second text cannot be written while the first fills the pipe.
    LibraryCopy copy(QVR_ZELOPICENGINE, "ZeloPicEngine.so", "exec sleep 30\n");
    Processor p = create(copy.lib);
    const std::wstring text(65535, L'x');
    EXPECT_EQ(p->AddScript(text), S_OK); // taken: it fits into the pipe
    auto fast = std::make_unique<ScopedFastClock>();
    EXPECT_EQ(p->AddScript(text), S_OK); // not taken within its 3 seconds, S_OK all the same
    EXPECT_EQ(p->AddScript(L"more\n"), E_PENDING);
    EXPECT_EQ(p->CancelProcessing(), E_PENDING);
    p.reset();
    fast.reset();
}

TEST(ZeloImageProcessor, AnEngineIgnoringExitIsEndedAtTheFinalReleaseAndOthersGoOnMeanwhile)
{
    // The engine writes its process id, then reads on past "exit".
    LibraryCopy copy(QVR_ZELOPICENGINE, "ZeloPicEngine.so",
                     "echo $$ > \"$TMPDIR/engine.pid\"\nwhile read line; do echo 'S:OK'; done\n");
    Processor ignoring = create(copy.lib);
    ASSERT_EQ(perform(ignoring, L"go\n", L"S"), S_OK);
    Processor other = create(builtLibrary());
    ASSERT_EQ(perform(other, L"print('T:OK')\n", L"T"), S_OK);

    auto fast = std::make_unique<ScopedFastClock>();
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        EXPECT_EQ(ignoring->StopProcessing(), S_OK); // 30 seconds on the clock, and it is still there
        stopped = true;
    });
    // Meanwhile the user-wide lock is free for the other processor.
    LONG done = 0;
    EXPECT_EQ(other->IsCompleted(&done), S_OK);
    stopper.join();
    ASSERT_TRUE(stopped);
    std::ifstream pidFile(plat::tempDir() / "engine.pid");
    pid_t pid = 0;
    pidFile >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, 0), 0); // still running
    ignoring.reset();             // ends our own child and joins every thread
    fast.reset();
    EXPECT_NE(::kill(pid, 0), 0);

    // The lock is shared by every processor of the user.
    plat::NamedMutex held;
    ASSERT_EQ(held.create(L"_##=ZeloImageMutex=##_"), ERROR_SUCCESS);
    std::thread holder([&] {
        ASSERT_EQ(held.wait(1000), plat::MutexWait::acquired);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        held.release();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(other->SetUpProcessing(L"x\n", L"S", 0), E_ACCESSDENIED);
    holder.join();
    EXPECT_EQ(other->SetUpProcessing(L"x\n", L"S", 0), S_OK);
}

TEST(ZeloImageProcessor, AScriptThatFillsThePipeIsWrittenWholeAndAnEngineEndingMidReplyLeavesItPending)
{
    LibraryCopy copy(QVR_ZELOPICENGINE, "ZeloPicEngine.so", scanframe::test::kLateReadingEngine);
    Processor p = create(copy.lib);
    auto output = [&] {
        BSTR out;
        p->GetOutput(&out);
        return out.str();
    };
    // The pipe fills part way through the first text (characters of three bytes each); the next
    // one follows it whole.
    EXPECT_EQ(perform(p, std::wstring(60000, L'\u20ac') + L"\n", L"S", 10000), S_OK);
    EXPECT_EQ(output(), L"got 180000\nS:OK\n");
    EXPECT_EQ(perform(p, L"yz\n", L"S"), S_OK);
    EXPECT_EQ(output(), L"got 2\nS:OK\n");
    // The engine ends after half its report: the run stays pending for its time, and once the
    // ended engine's thread is gone another engine serves the next run.
    EXPECT_EQ(perform(p, L"end\n", L"S", 600), E_PENDING);
    EXPECT_NE(p->StopProcessing(), E_FAIL);
    EXPECT_EQ(perform(p, L"go\n", L"S"), S_OK);
}
