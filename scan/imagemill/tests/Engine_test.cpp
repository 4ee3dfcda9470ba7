// The engine base over the real image processor and the stand-in engine: output reading and
// error mapping, runs and their results, progress, pages, cancellation, the owner's calls on
// this thread and the script listing.
#include "CEngAbs.h"
#include "EngineOutput.h"

#include "imagemill/ImageMillLib.h"
#include "plat/library.h"
#include "plat/path.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/home.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace imagemill;
namespace fs = std::filesystem;

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>("imagemill_engine_tests"), nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

// The built image processor, registered for this test's user.
void registerImageProcessor()
{
    static plat::SharedLibrary lib(QVR_PICTORBROKER);
    using InstallFn = HRESULT (*)(BOOL, const wchar_t*);
    ASSERT_EQ(lib.function<InstallFn>("DllInstall")(TRUE, L"user"), S_OK);
}

// Records what the engine tells its owner, with the thread it was told on.
struct RecordingOwner : IEngineOwner {
    std::vector<double> progress;
    std::vector<HRESULT> completions;
    std::vector<std::wstring> infos;
    int pages = 0;
    std::vector<std::thread::id> threads;

    void OnPreview(int, LONG, const std::wstring&) override { threads.push_back(std::this_thread::get_id()); }
    void OnProgress(int, double d) override { progress.push_back(d); }
    void OnInfo(int, const std::wstring& text) override { infos.push_back(text); }
    void OnPageCompleted(int) override
    {
        ++pages;
        threads.push_back(std::this_thread::get_id());
    }
    void OnCompleted(int, HRESULT hr) override
    {
        completions.push_back(hr);
        threads.push_back(std::this_thread::get_id());
    }
};

// An engine whose messages are page files.
class CTestEngine : public CEngAbs {
public:
    HRESULT Start(bool) override { return RunAsync(); }
    HRESULT RunSync(BSTR& output, BSTR& error) override { return RunWithInputs(output, error); }
    void TraceLua(bool on) { m_bTraceLua = on; }
    void SetValue(const std::wstring& placeholder, const std::wstring& text)
    {
        m_Script.SetString(placeholder, text);
    }

protected:
    void OnMessage(const BSTR&, const BSTR& message) override { AddPageFile(message.str()); }
};

struct EngineFixture : ::testing::Test {
    RecordingOwner owner;
    ComPtr<CTestEngine> engine;

    void SetUp() override
    {
        app();
        registerImageProcessor();
        ASSERT_EQ(CEngAbs::CreateEngine(engine), S_OK);
        engine->SetOwner(&owner, 3);
        ASSERT_EQ(engine->Connect(), S_OK);
    }
    void TearDown() override
    {
        if (engine)
            engine->Disconnect();
    }
    // Runs the event loop until the owner heard of the run's end.
    bool waitForCompletion(std::size_t count = 1)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (owner.completions.size() < count && std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return owner.completions.size() >= count;
    }
    // Delivers what is queued for a short while.
    void pump(int ms = 300)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

std::wstring path(const fs::path& p)
{
    return plat::toWide(p);
}

} // namespace

TEST(EngineOutput, MapScriptError)
{
    struct Case {
        const wchar_t* output;
        const wchar_t* error;
        HRESULT status;
        HRESULT result;
        const wchar_t* message; // null: the error text unchanged
    } cases[] = {
        {L"", L"Error: scanner said ##err_vf_busy##\nError: ##err_unknown##\n", S_OK, Kiln::E_KILN_VF_BUSY,
         L"##err_vf_busy##"},
        {L"", L"Error: ##err_script_error##", S_OK, Kiln::E_KILN_SCRIPT_SYNTAX, L"##err_script_error##"},
        {L"", L"Error: ##err_not_listed##", S_OK, Kiln::E_KILN_SIE_UNKNOWN_ERROR, L"##err_not_listed##"},
        {L"", L"Error: #ERR#80410070", S_OK, Kiln::E_KILN_LOAD_IMAGE, L"#ERR#80410070"},
        {L"", L"Error: #ERR#zz", S_OK, Kiln::E_KILN_SIE_UNKNOWN_ERROR, L" #ERR#zz"},
        {L"", L"Error: #ERR#zz", E_FAIL, E_FAIL, L" #ERR#zz"},
        {L"", L"Error: #ERR#10", S_OK, 0x10, nullptr},
        {L"", L"Error: plain", S_FALSE, Kiln::E_KILN_SIE_UNKNOWN_ERROR, L" plain"},
        {L"x\n", L"", S_FALSE, S_OK, nullptr},
        {L"x\n", L"", E_FAIL, E_FAIL, nullptr},
        // Markers in the output count too, after the error text's.
        {L"Error: ##err_vf_no_document##\r\n", L"", S_OK, Kiln::E_KILN_VF_NO_DOCUMENT,
         L"##err_vf_no_document##"},
        {L"##err_vf_busy## without the word\n", L"", S_OK, S_OK, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(std::wstring(c.output) + L"|" + c.error));
        CEngineOutput out;
        out.ProcessOutput(c.output, c.error);
        HRESULT result = c.status;
        std::wstring message = c.error;
        out.MapScriptError(result, message);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(message, c.message ? c.message : c.error);
    }
}

TEST(EngineOutput, ResultAndErrorLines)
{
    CEngineOutput out;
    out.ProcessOutput(L"#RES#Scanners#~1#Name#Model A\r\nnoise\n#RES#a#b Error: x #ERR#1\n",
                      L"Error: #ERR#80410070\n");
    EXPECT_EQ(out.ResultValues(),
              (std::vector<std::wstring>{L"#Scanners#~1#Name#Model A", L"#a#b Error: x #ERR#1"}));
    EXPECT_EQ(out.ErrorLines(), (std::vector<std::wstring>{L" x #ERR#1", L" #ERR#80410070"}));
    EXPECT_EQ(out.ErrorValues(), (std::vector<std::wstring>{L"1", L"80410070"}));
    // "#ERR#" counts only after an "Error:".
    out.ProcessOutput(L"#ERR#80410070\n", L"");
    EXPECT_TRUE(out.ErrorValues().empty());
}

TEST(EngineOutput, ScriptPieces)
{
    EXPECT_EQ(MakePlaceholder(L"SrcFiles"), L"${SrcFiles}");
    EXPECT_EQ(MakeFileListTable({}), L"\n{\n}\n");
    EXPECT_EQ(MakeFileListTable({L"C:\\in\\p1.tif", L"C:\\in\\p2.tif"}),
              L"\n{\n\t\"C:/in/p1.tif\",\n\t\"C:/in/p2.tif\",\n}\n");
    // A quotation mark or a line end cannot end the path's string early.
    EXPECT_EQ(MakeFileListTable({L"/in/a\"b\nc.tif"}), L"\n{\n\t\"/in/a\\\"b\\nc.tif\",\n}\n");
    EXPECT_EQ(ScriptErrorTable().size(), 42u);
}

TEST(Engine, NoEngineWithoutItsImageProcessor)
{
    app();
    ComPtr<CTestEngine> engine;
    EXPECT_EQ(CEngAbs::CreateEngine(engine), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(engine);
}

TEST_F(EngineFixture, ConnectTwiceAndARunWithoutCompletionString)
{
    EXPECT_EQ(engine->Connect(), E_FAIL);
    engine->Disconnect();
    EXPECT_EQ(engine->Connect(), S_OK);
    ASSERT_TRUE(engine->LoadScriptText(L"print('no annotation')\n"));
    EXPECT_EQ(engine->RunAsync(), E_INVALIDARG);
    EXPECT_FALSE(engine->IsRunning());
    EXPECT_FALSE(engine->LoadScriptText(L""));
}

TEST_F(EngineFixture, AsyncRunReportsPagesAndItsEndOnThisThread)
{
    const fs::path page = qvrtest::currentHome().root() / "page 1.tif";
    std::ofstream(page) << "x";
    ASSERT_TRUE(engine->LoadScriptText(L"--@@completion DONE\n--@@message Page\n"
                                       L"print('Page: \"' .. ${PAGE} .. '\"')\n"
                                       L"print('Page: ' .. ${MISSING})\n"
                                       L"print('#RES#Name#' .. ${AppKey})\n"
                                       L"print('DONE:OK')\n"));
    engine->SetValue(L"${PAGE}", path(page));
    engine->SetValue(L"${MISSING}", path(page) + L".missing");
    engine->SetAppKey(L"HKCU/Key 'one'");
    ASSERT_EQ(engine->RunAsync(), S_OK);
    EXPECT_TRUE(engine->IsRunning());
    ASSERT_TRUE(waitForCompletion());
    pump(150);
    EXPECT_EQ(owner.completions, std::vector<HRESULT>{S_OK});
    EXPECT_EQ(engine->Result(), S_OK);
    EXPECT_TRUE(engine->IsCompleted());
    EXPECT_FALSE(engine->IsRunning());
    EXPECT_EQ(owner.pages, 1);
    EXPECT_EQ(engine->NewOutputFiles(), std::vector<std::wstring>{path(page)});
    EXPECT_EQ(engine->AllOutputFiles(), std::vector<std::wstring>{path(page)});
    EXPECT_EQ(engine->Output().ResultValues(), std::vector<std::wstring>{L"#Name#HKCU/Key 'one'"});
    for (std::thread::id t : owner.threads)
        EXPECT_EQ(t, std::this_thread::get_id());
    // A second completion event of the same run does nothing.
    engine->HandleEvent(DISPID_COMPLETED, {VARIANT(LONG(E_FAIL))});
    EXPECT_EQ(owner.completions.size(), 1u);
    EXPECT_EQ(engine->Result(), S_OK);
    // Reset readies the engine for the next run.
    engine->Reset();
    EXPECT_FALSE(engine->IsCompleted());
}

TEST_F(EngineFixture, FailuresBecomeTheLibrarysCodes)
{
    ASSERT_TRUE(engine->LoadScriptText(L"--@@completion DONE\nprint('DONE:OK'\n"));
    ASSERT_EQ(engine->RunAsync(), S_OK);
    ASSERT_TRUE(waitForCompletion());
    EXPECT_EQ(engine->Result(), Kiln::E_KILN_SCRIPT_SYNTAX);
    EXPECT_EQ(engine->ErrorText().str().rfind(L"##err_script_error##", 0), 0u)
        << plat::toUtf8(engine->ErrorText().str());
    EXPECT_EQ(owner.completions, std::vector<HRESULT>{E_FAIL});

    engine->Reset();
    ASSERT_TRUE(
        engine->LoadScriptText(L"--@@completion DONE\nemiterr('warning only\\n') print('DONE:FALSE')\n"));
    ASSERT_EQ(engine->RunAsync(), S_OK);
    ASSERT_TRUE(waitForCompletion(2));
    EXPECT_EQ(owner.completions.back(), S_FALSE);
    // Error text without "Error:" is ignored: a clean run ends with S_OK.
    EXPECT_EQ(engine->Result(), S_OK);
    EXPECT_EQ(engine->ErrorText(), L"");
}

TEST_F(EngineFixture, CancelledRunEndsWithSFalseAndNoErrorText)
{
    ASSERT_TRUE(engine->LoadScriptText(L"--@@completion DONE\nprint('Error: ##err_vf_busy##') pause(20000) "
                                       L"print('DONE:OK')\n"));
    ASSERT_EQ(engine->RunAsync(), S_OK);
    pump(200);
    engine->Cancel();
    EXPECT_TRUE(engine->IsCancelled());
    ASSERT_TRUE(waitForCompletion());
    EXPECT_EQ(engine->Result(), S_FALSE);
    EXPECT_EQ(engine->ErrorText(), L"");
    EXPECT_FALSE(engine->IsCancelled());
}

TEST_F(EngineFixture, ProgressReachesTheOwnerOnlyWhenItRises)
{
    for (double d : {10.0, 10.0625, 10.125, 9.0, 9.5, -3.0})
        engine->HandleEvent(DISPID_PROGRESS, {VARIANT(L"step"), VARIANT(d)});
    EXPECT_EQ(owner.progress, (std::vector<double>{10.0, 10.125, 9.5}));
    // Events of the wrong shape are ignored.
    engine->HandleEvent(DISPID_PROGRESS, {VARIANT(LONG(50))});
    engine->HandleEvent(DISPID_COMPLETED, {});
    EXPECT_EQ(owner.progress.size(), 3u);
    EXPECT_TRUE(owner.completions.empty());
}

TEST_F(EngineFixture, SyncRunWithInputsTempFolderAndListing)
{
    const fs::path temp = qvrtest::currentHome().root() / "tmp dir";
    fs::create_directories(temp);
    ::setenv("TMPDIR", (temp.string() + "/").c_str(), 1);
    const fs::path page = temp / "out.tif";
    std::ofstream(page) << "x";
    engine->InputFiles() = {L"/in/a.tif", L"/in/b.tif"};
    ASSERT_TRUE(engine->LoadScriptText(L"--@@completion DONE\n--@@message Page\n"
                                       L"local files = ${SrcFiles}\n"
                                       L"print('N=' .. #files .. ' T=' .. ${TEMP} .. ' P=' .. ${JacPass})\n"
                                       L"print('Page: ' .. ${TEMP} .. '/out.tif')\n"
                                       L"print('DONE:OK')\n"));
    engine->SetValue(L"${JacPass}", L"pw-secret");
    engine->TraceLua(true);
    plat::TraceCapture capture;
    BSTR output, error;
    ASSERT_EQ(engine->RunSync(output, error), S_OK);
    EXPECT_NE(output.str().find(L"N=2 T=" + path(temp) + L" P=pw-secret\n"), std::wstring::npos)
        << plat::toUtf8(output.str());
    EXPECT_EQ(error, L"");
    EXPECT_TRUE(engine->InputFiles().empty());
    // The image processor may fire a page message just after it saw the completion line.
    pump(300);
    EXPECT_EQ(owner.pages, 1);
    EXPECT_TRUE(owner.completions.empty());
    EXPECT_TRUE(capture.contains("BEGIN Preprocessed Script:"));
    EXPECT_TRUE(capture.contains("]print('N=' .. #files .. ' T=' .. '" + temp.string() +
                                 "' .. ' P=' .. '********')"));
    EXPECT_TRUE(capture.contains("szOut="));
    // The script output carries the password the run was given; only the listing is masked.
    for (const std::string& line : capture.lines()) {
        if (line.find("[#") != std::string::npos) {
            EXPECT_EQ(line.find("pw-secret"), std::string::npos) << line;
        }
    }
}
