// The PictorBroker image processor with the stand-in engine: method contracts, output lines through
// real output, events, the trace switch and the engine's end.
#include "EngineTestSupport.h"
#include "EventSink.h"
#include "PictorBroker/PictorBrokerLib.h"

#include "plat/clock.h"
#include "plat/com_connection.h"
#include "plat/folders.h"
#include "plat/library.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using scanframe::test::EventSink;
using scanframe::test::LibraryCopy;
using scanframe::test::ScopedFastClock;
using Processor = ComPtr<IImageProcessor>;

namespace {

const plat::SharedLibrary& builtLibrary()
{
    static plat::SharedLibrary lib(QVR_PICTORBROKER);
    return lib;
}

Processor create(const plat::SharedLibrary& lib)
{
    return scanframe::test::createFrom<IImageProcessor>(lib, CLSID_CImageProcessor);
}

struct Connected {
    Processor p;
    ComPtr<EventSink> sink = plat::com::makeObject<EventSink>(DIID__IImageProcessorEvents);
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;

    explicit Connected(Processor processor = create(builtLibrary())) : p(std::move(processor))
    {
        EXPECT_EQ(
            p.as<IConnectionPointContainer>()->FindConnectionPoint(DIID__IImageProcessorEvents, point.put()),
            S_OK);
        EXPECT_EQ(point->Advise(sink.get(), &cookie), S_OK);
    }
    ~Connected() { point->Unadvise(cookie); }

    // Sets up a run with its completion strings and prefixes.
    void setUp(const std::wstring& script, std::vector<std::wstring> completions,
               std::vector<std::wstring> messages = {}, std::vector<std::wstring> progress = {})
    {
        ASSERT_EQ(p->SetUpProcessing(script, completions.empty() ? L"" : completions[0]), S_OK);
        for (std::size_t i = 1; i < completions.size(); ++i)
            p->AddCompletionString(completions[i]);
        for (auto& m : messages)
            p->AddMessagePrefix(m);
        for (auto& x : progress)
            p->AddProgressPrefix(x);
    }
    std::vector<LONG> completions() const
    {
        std::vector<LONG> out;
        for (auto& c : sink->calls(DISPID_COMPLETED))
            out.push_back(c.args[0].lVal);
        return out;
    }
    // The texts of the events of one kind: (first argument, second argument) in declaration order.
    std::vector<std::pair<std::wstring, std::wstring>> texts(DISPID id) const
    {
        std::vector<std::pair<std::wstring, std::wstring>> out;
        for (auto& c : sink->calls(id)) {
            auto text = [](const VARIANT& v) {
                return v.vt == VT_BSTR ? v.bstrVal.str()
                       : v.vt == VT_R8 ? std::to_wstring(static_cast<int>(v.dblVal))
                                       : std::to_wstring(v.lVal);
            };
            out.emplace_back(text(c.args[1]), text(c.args[0]));
        }
        return out;
    }
};

using Texts = std::vector<std::pair<std::wstring, std::wstring>>;

} // namespace

TEST(ImageProcessor, RegistersItsAppIdAndClass)
{
    using InstallFn = HRESULT (*)(BOOL, const wchar_t*);
    auto install = builtLibrary().function<InstallFn>("DllInstall");
    ASSERT_EQ(install(TRUE, L"user"), S_OK);
    plat::RegKey key;
    const std::wstring classes = L"Software\\Classes\\";
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, classes + L"AppID\\{0C0BD675-C467-4bf8-9211-7512DBB7CC2E}"), 0);
    EXPECT_EQ(key.getString(L""), L"PictorBroker");
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, classes + L"AppID\\PictorBroker.so"), 0);
    EXPECT_EQ(key.getString(L"AppID"), L"{0C0BD675-C467-4bf8-9211-7512DBB7CC2E}");
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, classes + L"PictorBroker.CImageProcessor\\CurVer"), 0);
    EXPECT_EQ(key.getString(L""), L"PictorBroker.CImageProcessor.1");
    const std::wstring cls = classes + L"CLSID\\{C4597A2A-EA4A-4993-A546-5E86D5AF07E1}";
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, cls + L"\\InprocServer32"), 0);
    EXPECT_EQ(key.getString(L"ThreadingModel"), L"Free");
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, cls + L"\\TypeLib"), 0);
    EXPECT_EQ(key.getString(L""), L"{AC11B0CA-E0E4-4d66-B311-1F191E13E0FC}");
    Processor p;
    EXPECT_EQ(CoCreateInstance(CLSID_CImageProcessor, nullptr, CLSCTX_ALL, p), S_OK);
    ASSERT_EQ(install(FALSE, L"user"), S_OK);
    EXPECT_NE(key.open(HKEY_CURRENT_USER, classes + L"AppID\\PictorBroker.so"), 0);
    EXPECT_EQ(key.open(HKEY_CURRENT_USER, classes + L"AppID"), 0);
}

TEST(ImageProcessor, MethodContracts)
{
    Processor p = create(builtLibrary());
    LONG done = 9;
    EXPECT_EQ(p->IsCompleted(nullptr), E_INVALIDARG);
    EXPECT_EQ(p->IsCompleted(&done), E_PENDING);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(p->SetUpProcessing(BSTR(), L"DONE"), E_INVALIDARG);
    EXPECT_EQ(p->SetUpProcessing(L"", L"DONE"), E_INVALIDARG);
    EXPECT_EQ(p->StopProcessing(), S_FALSE);
    EXPECT_EQ(p->AddCompletionString(BSTR()), S_OK);
    EXPECT_EQ(p->AddMessagePrefix(L""), S_OK);
    // An empty completion string keeps the list, which is still empty here.
    ASSERT_EQ(p->SetUpProcessing(L"print('x')\n", L""), S_OK);
    EXPECT_EQ(p->StartProcessing(), E_INVALIDARG);
    struct Case {
        const wchar_t* script;
        HRESULT hr;
        LONG time;
    } cases[] = {
        {L"print('DONE:FALSE')\n", S_FALSE, 5000}, {L"print('DONE:FAIL')\n", E_FAIL, 5000},
        {L"print('DONE:OKAY')\n", S_OK, 5000},     {L"print('DONE')\n", E_PENDING, 150},
        {L"emit('DONE:DONE')\n", E_PENDING, 150},  {L"print('x', 'DONE:OK')\n", S_OK, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.script));
        ASSERT_EQ(p->SetUpProcessing(c.script, L"DONE"), S_OK);
        EXPECT_EQ(p->PerformProcessing(c.time), c.hr);
        BSTR out;
        EXPECT_EQ(p->GetOutput(&out), S_OK);
    }
    // GetOutput with a string already given refuses, but the run's bookkeeping still ends.
    ASSERT_EQ(p->SetUpProcessing(L"print('DONE:OK')\n", L"DONE"), S_OK);
    ASSERT_EQ(p->PerformProcessing(5000), S_OK);
    BSTR given(L"mine");
    EXPECT_EQ(p->GetOutput(&given), E_INVALIDARG);
    BSTR out;
    EXPECT_EQ(p->GetOutput(&out), S_OK);
    EXPECT_EQ(out.str(), L"");
    EXPECT_EQ(p->GetError(&given), E_INVALIDARG);
    // With no completion string any output completes the run; -100 hands the text over without a look.
    ASSERT_EQ(p->SetUpProcessing(L"print('anything')\n", L"DONE"), S_OK);
    EXPECT_EQ(p->PerformProcessing(-100), E_PENDING);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    p->GetOutput(nullptr);
    ASSERT_EQ(p->AddScript(L"print('more')\n"), S_OK);
    for (int i = 0; i < 100 && p->IsCompleted(&done) == E_PENDING; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(p->IsCompleted(&done), S_OK);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(p->StopProcessing(), S_OK);
    EXPECT_EQ(p->StopProcessing(), S_FALSE);
}

TEST(ImageProcessor, OutputLinesThroughRealOutput)
{
    Connected c;
    c.setUp(
        L"emit('Par') pause(120) emit('t A:%40\\r\\n')"
        L" print('Note: scanning') print('Note without colon') print('Note:   ') print('My Note: x')"
        L" emit('\\n\\nNote: a\\r\\rNote: b\\n\\rNote: c\\r') print('Acquire:%37') print('Step Save:OK')\n",
        {L"Save"}, {L"Note"}, {L"Part A", L"Acquire"});
    ASSERT_EQ(c.p->StartProcessing(), S_OK);
    ASSERT_TRUE(c.sink->waitFor(DISPID_COMPLETED, 1));
    EXPECT_EQ(c.texts(DISPID_PROGRESS), (Texts{{L"100", L"Part A:%40"}, {L"100", L"Acquire:%37"}}));
    EXPECT_EQ(c.texts(DISPID_MESSAGE),
              (Texts{{L"Note", L"scanning"}, {L"Note", L"a"}, {L"Note", L"b"}, {L"Note", L"c"}}));
    EXPECT_EQ(c.texts(DISPID_PREVIEW), (Texts{{L"37", L"prev_37.jpg"}}));
    EXPECT_EQ(c.completions(), std::vector<LONG>{S_OK});
    // A synchronous run: previews still, no progress and no completion event.
    c.setUp(L"print('Acquire:%12') print('Save:OK')\n", {L"Save"}, {}, {L"Acquire"});
    EXPECT_EQ(c.p->PerformProcessing(5000), S_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(c.texts(DISPID_PREVIEW).back(), (std::pair<std::wstring, std::wstring>{L"12", L"prev_12.jpg"}));
    EXPECT_EQ(c.texts(DISPID_PROGRESS).size(), 2u);
    EXPECT_EQ(c.completions().size(), 1u);
}

TEST(ImageProcessor, CompletionStringsInTurnAndErrorText)
{
    struct Case {
        const wchar_t* script;
        HRESULT status;
    } cases[] = {
        {L"print('A:OK') pause(200) print('B:OK')\n", S_OK},
        {L"print('A:FAIL') pause(200) print('B:OK')\n", E_FAIL},
        // The error stream is a pipe of its own: its text is read first only when it comes first.
        {L"emiterr('Error: disk full\\n') pause(500) print('A:OK') print('B:OK') emiterr('Error: again\\n')\n",
         E_FAIL},
        // A completion string's own progress line is no report and holds nothing back.
        {L"print('A:%50') print('A:OK') print('B:OK') print('B:OK')\n", S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.script));
        Connected run;
        run.setUp(c.script, {L"A", L"B"}, {}, {L"A"});
        ASSERT_EQ(run.p->StartProcessing(), S_OK);
        ASSERT_TRUE(run.sink->waitFor(DISPID_COMPLETED, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_EQ(run.completions(), std::vector<LONG>{c.status});
    }
    // During a synchronous run error text changes only what GetError gives.
    Processor p = create(builtLibrary());
    ASSERT_EQ(p->SetUpProcessing(L"emiterr('Error: x') pause(100) print('S:OK')\n", L"S"), S_OK);
    EXPECT_EQ(p->PerformProcessing(5000), S_OK);
    BSTR err;
    EXPECT_EQ(p->GetError(&err), S_OK);
    EXPECT_EQ(err.str(), L"Error: x");
    // A failed first step is the synchronous result too once the last one has reported.
    ASSERT_EQ(p->SetUpProcessing(L"print('A:FAIL') print('B:OK')\n", L"A"), S_OK);
    p->AddCompletionString(L"B");
    EXPECT_EQ(p->PerformProcessing(5000), E_FAIL);
}

// The engine writes its error text and the run's end back to back; the error reader is held back
// well past the end, so the end's announcement takes the text off its pipe.
TEST(ImageProcessor, ErrorTextWrittenJustBeforeTheEndFailsTheRunWhenItsReaderIsLate)
{
    ASSERT_EQ(::setenv("QVR_PICTORBROKER_LATE_ERRORS_MS", "400", 1), 0);
    {
        Connected run;
        run.setUp(L"emiterr('Error: disk full\\n') print('A:OK') print('B:OK')\n", {L"A", L"B"}, {}, {});
        ASSERT_EQ(run.p->StartProcessing(), S_OK);
        ASSERT_TRUE(run.sink->waitFor(DISPID_COMPLETED, 1));
        BSTR err;
        EXPECT_EQ(run.p->GetError(&err), S_OK);
        EXPECT_EQ(err.str(), L"Error: disk full\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_EQ(run.completions(), std::vector<LONG>{E_FAIL});
    }
    ::unsetenv("QVR_PICTORBROKER_LATE_ERRORS_MS");
}

TEST(ImageProcessor, ProgressMarkersReachTheSink)
{
    Connected c;
    c.setUp(L"print('@Progress Instr Scan 50') print('Scan:%50') print('@Progress Instr Save 50')"
            L" print('Save:%50') print('@Progress Call F 60') print('@Progress FuncB F') print('@Progress "
            L"FuncE F')"
            L" print('Done:OK')\n",
            {L"Done"});
    ASSERT_EQ(c.p->StartProcessing(), S_OK);
    ASSERT_TRUE(c.sink->waitFor(DISPID_COMPLETED, 1));
    // Above 100 nothing goes out.
    EXPECT_EQ(c.texts(DISPID_PROGRESS),
              (Texts{{L"25", L"Scan:%50"}, {L"75", L"Save:%50"}, {L"100", L"@Progress FuncB F"}}));
}

TEST(ImageProcessor, ANameOtherThanItsOwnNeverStartsTheEngine)
{
    LibraryCopy copy(QVR_PICTORBROKER, "pictorbroker.so");
    Processor p = create(copy.lib);
    ASSERT_EQ(p->SetUpProcessing(L"print('S:OK')\n", L"S"), S_OK);
    // The failed start discards the prepared run, before or after the check of the call.
    HRESULT hr = p->PerformProcessing(300);
    EXPECT_TRUE(hr == E_PENDING || hr == E_INVALIDARG) << hr;
    LONG done = 0;
    EXPECT_EQ(p->IsCompleted(&done), E_PENDING);
}

TEST(ImageProcessor, TheTraceShowsTheTrafficButNoScriptText)
{
    plat::TraceCapture trace;
    LibraryCopy copy(QVR_PICTORBROKER, "PictorBroker.so", {}, "[Trace]\nLua=1\n");
    Processor p = create(copy.lib);
    ASSERT_EQ(p->SetUpProcessing(L"secret = 'pass-word' print('S:OK')\n", L"S"), S_OK);
    ASSERT_EQ(p->PerformProcessing(5000), S_OK);
    EXPECT_TRUE(trace.contains("LuaInp << (35 characters)"));
    EXPECT_TRUE(trace.contains("LuaOut >> S:OK"));
    EXPECT_FALSE(trace.contains("pass-word"));
}

TEST(ImageProcessor, AnEngineIgnoringExitIsEndedAtTheFinalRelease)
{
    LibraryCopy copy(QVR_PICTORBROKER, "PictorBroker.so",
                     "echo $$ > \"$TMPDIR/engine.pid\"\nwhile read line; do echo 'S:OK'; done\n");
    Processor p = create(copy.lib);
    ASSERT_EQ(p->SetUpProcessing(L"go\n", L"S"), S_OK);
    ASSERT_EQ(p->PerformProcessing(5000), S_OK);
    auto fast = std::make_unique<ScopedFastClock>();
    EXPECT_EQ(p->StopProcessing(), S_OK); // 30 seconds on the clock, and it is still there
    std::ifstream pidFile(plat::tempDir() / "engine.pid");
    pid_t pid = 0;
    pidFile >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, 0), 0);
    p.reset();
    fast.reset();
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST(ImageProcessor, AddScriptWhileATextWaitsIsRefused)
{
    LibraryCopy copy(QVR_PICTORBROKER, "PictorBroker.so", "exec sleep 30\n");
    Processor p = create(copy.lib);
    const std::wstring text(65535, L'x');
    EXPECT_EQ(p->AddScript(text), S_OK);
    auto fast = std::make_unique<ScopedFastClock>();
    EXPECT_EQ(p->AddScript(text), S_OK);
    EXPECT_EQ(p->AddScript(L"more\n"), E_PENDING);
    EXPECT_EQ(p->CancelProcessing(), E_PENDING);
    p.reset();
    fast.reset();
}

TEST(ImageProcessor, AScriptThatFillsThePipeIsWrittenWholeAndAnEngineEndingMidReplyLeavesItPending)
{
    LibraryCopy copy(QVR_PICTORBROKER, "PictorBroker.so", scanframe::test::kLateReadingEngine);
    Processor p = create(copy.lib);
    auto run = [&](const std::wstring& script, LONG time, HRESULT hr) {
        EXPECT_EQ(p->SetUpProcessing(script, L"S"), S_OK);
        EXPECT_EQ(p->PerformProcessing(time), hr);
        BSTR out;
        p->GetOutput(&out);
        return out.str();
    };
    // The pipe fills part way through the first text; the next one follows it whole.
    EXPECT_EQ(run(std::wstring(300000, L'x') + L"\n", 10000, S_OK), L"got 300000\nS:OK\n");
    EXPECT_EQ(run(L"yz\n", 5000, S_OK), L"got 2\nS:OK\n");
    // The engine ends after half its report: the run stays pending for its time, and once the
    // ended engine's thread is gone another engine serves the next run.
    run(L"end\n", 600, E_PENDING);
    EXPECT_NE(p->StopProcessing(), E_FAIL);
    run(L"go\n", 5000, S_OK);
}
