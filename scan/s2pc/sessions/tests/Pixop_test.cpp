// The script scan session on the real image processor, the stand-in engine and SANE's test
// backend, or on scripted processors: the runner's answers, whole jobs from the flatbed and the
// feeder, the job slot, failed starts, and the scanner error box.
#include "Pixop.h"
#include "PixopMessages.h"
#include "PixopScripts.h"
#include "ToolOutput.h"

#include "controls/DialogHook.h"
#include "controls/QVRMessageBox.h"
#include "plat/com_connection.h"
#include "plat/library.h"
#include "plat/msgloop.h"
#include "plat/process.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/child.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/privatebus.h"
#include "qvrtest/pumpuntil.h"
#include "qvrtest/qtapp.h"
#include "qvrtest/required.h"
#include "qvrtest/sanelab.h"
#include "qvrtest/smallfs.h"
#include "qvrtest/xserver.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

namespace fs = std::filesystem;
using pixoptest::toolOutput;

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PIXOP_UNDER_TSAN 1
#endif
#endif

namespace {

// Registers the built image processor for the user, once per test home.
void registerEngine()
{
    static plat::SharedLibrary lib(QVR_ZELOPICENGINE);
    using InstallFn = HRESULT (*)(BOOL, const wchar_t*);
    ASSERT_EQ(lib.function<InstallFn>("DllInstall")(TRUE, L"user"), S_OK);
}

// The scan processor's side: a window counting "SM_SCANNING_FINISHED".
class Caller : public plat::MessageWindow {
public:
    ~Caller() override { destroy(); }
    // Makes the window, served by the thread's Qt loop.
    plat::HWND Create()
    {
        plat::serveWindowsOnQtLoop();
        return create();
    }
    bool handleMessage(UINT message, plat::WPARAM wParam, plat::LPARAM, plat::LRESULT& result) override
    {
        result = 0;
        if (message == PixopMessages::get().scanningFinished) {
            ++finished;
            failed = wParam;
        }
        return true;
    }
    int finished = 0;
    plat::WPARAM failed = 0; // how the last one told the scan: 1 failed
};

// Runs the event loop until the condition holds, at most `seconds`. A job takes a few seconds (five
// under ThreadSanitizer); the bound also lets one through that waits out the engine's 30-second
// script limit, and fails a job that never ends soon enough for the retry to run.
bool pumpUntil(const std::function<bool()>& done, int seconds = 90)
{
    return qvrtest::PumpUntil(done, seconds);
}

// A profile document with one profile.
std::string profileXml(const std::string& imageType, const std::string& resolution, const std::string& size)
{
    return "<root><pcscansettings><profiles><profile><basic><duplex>DUPLEX_OFF</duplex><imagetype>" +
           imageType + "</imagetype><resolution>" + resolution + "</resolution><scansize><type>" + size +
           "</type></scansize><format><type id=\"FORMAT_JPEG\" isSelected=\"1\"/><prefix>B</prefix></format>"
           "</basic></profile></profiles></pcscansettings></root>";
}

// A profile with blank-page detection on, its type, the output format and text recognition.
std::string savingProfile(const std::string& imageType, const std::string& size, const std::string& format,
                          int blankType, bool ocr)
{
    return "<root><pcscansettings><profiles><profile><basic><duplex>DUPLEX_OFF</duplex><imagetype>" +
           imageType + "</imagetype><resolution>DPI_75</resolution><scansize><type>" + size +
           "</type></scansize><ocr><enabled>" + (ocr ? "1" : "0") + "</enabled></ocr><format><type id=\"" +
           format +
           "\" isSelected=\"1\"/><prefix>B</prefix></format></basic><imagesetup><imageadjustment>"
           "<blankpagedetection><enabled>1</enabled><type>" +
           std::to_string(blankType) +
           "</type></blankpagedetection></imageadjustment></imagesetup></profile></profiles></"
           "pcscansettings></root>";
}

// What tiffinfo says of a file.
std::string tiffInfo(const fs::path& file)
{
    return toolOutput("/usr/bin/tiffinfo", {file.string()});
}

// The result names with the output base name's date and time taken out ("B_001.jpg").
std::vector<std::string> shortNames(const std::vector<std::wstring>& names)
{
    static const std::regex stamp("^B_[0-9]{8}_[0-9]{8,9}");
    std::vector<std::string> out;
    for (const std::wstring& n : names)
        out.push_back(std::regex_replace(plat::toUtf8(n), stamp, "B"));
    return out;
}

// Whether the window has the display's input focus: Qt's active window, and on an X server the
// server's own word too.
bool hasFocus(QWidget& window)
{
    if (QApplication::activeWindow() != &window)
        return false;
    auto* x = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = QGuiApplication::platformName() == QLatin1String("xcb") && x ? x->connection() : nullptr;
    if (!c)
        return true;
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool focused = reply && reply->focus == static_cast<xcb_window_t>(window.winId());
    std::free(reply);
    return focused;
}

// The session's own trace lines, the engine's refusals and time-outs and the boxes shown: what a
// job that ended wrongly went through.
std::string jobLog(const plat::TraceCapture& trace, const std::vector<std::string>& boxes)
{
    std::string out = "\n";
    for (const std::string& line : trace.lines())
        if (line.find("[Pixop]") != std::string::npos || line.find("Access") != std::string::npos ||
            line.find("258") != std::string::npos)
            out += line + "\n";
    for (const std::string& box : boxes)
        out += "box: " + box + "\n";
    return out;
}

// A session's job on the program's thread: the scan processor's window, the folders, the result
// list and the error boxes shown.
class PixopSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvrtest::qtApp();
        root = qvrtest::currentHome().tmp() / "job";
        fs::create_directories(root / "proc" / "S2PCRawFiles");
        fs::create_directories(root / "dest");
        caller.Create();
        DialogHook<QVRMessageBox>::Set([this](QVRMessageBox& box) {
            boxes.push_back(box.text().toStdString());
            rtl.push_back(box.layoutDirection() == Qt::RightToLeft);
            foreground.push_back(box.TakesForeground());
            // Shown, the box is in front once it has the focus.
            box.show();
            inFront.push_back(pumpUntil([&box] { return hasFocus(box); }, 5));
            fs::create_directories(QVR_SCREENSHOT_DIR);
            box.grab().save(
                QString::fromStdString(std::string(QVR_SCREENSHOT_DIR) + "/pixop-scanner-error.png"));
            return 1;
        });
    }
    void TearDown() override
    {
        DialogHook<QVRMessageBox>::Set({});
        CPixop::SetModuleFolderForTest({});
    }
    // Makes the session and sets it up as the scan processor does, without starting it.
    ComPtr<CPixop> makeSession(const std::string& profile)
    {
        auto session = plat::com::makeObject<CPixop>();
        EXPECT_NE(session->create(), 0u);
        std::string text = profile;
        s2pcseam::tagS2PC_ConnectionInfo record;
        std::strcpy(record.arcDeviceRegPath, "Software\\TavS2PC2\\0001");
        EXPECT_TRUE(session->SetScanProfile(text, 0, &record));
        session->SetCaller(caller.handle());
        session->SetResultBuffer(&results);
        session->SetWorkingPath(plat::fromUtf8((root / "proc" / "S2PCRawFiles").string() + "/"),
                                plat::fromUtf8((root / "proc").string() + "/"),
                                plat::fromUtf8((root / "dest").string() + "/"));
        return session;
    }
    // Makes the session and starts it.
    ComPtr<CPixop> start(const std::string& profile)
    {
        auto session = makeSession(profile);
        plat::postMessage(session->handle(), PixopMessages::get().startDetecting, 0, 0);
        return session;
    }
    // Waits for the end of the job, then a little more for a second report.
    void finish()
    {
        ASSERT_TRUE(pumpUntil([this] { return caller.finished > 0; }));
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // A program folder with the multilingual library and the given language files.
    void languageFolder(const std::map<std::string, std::string>& files)
    {
        fs::path dir = qvrtest::currentHome().tmp() / "program";
        fs::create_directories(dir);
        fs::copy_file(QVR_ORVELMUI, dir / "ORVELMUIDLL.so", fs::copy_options::overwrite_existing);
        for (const auto& [name, text] : files)
            std::ofstream(dir / name) << text;
        CPixop::SetModuleFolderForTest(plat::fromUtf8(dir.string() + "/"));
    }

    fs::path root;
    Caller caller;
    std::vector<std::wstring> results;
    std::vector<std::string> boxes;
    std::vector<bool> rtl;
    std::vector<bool> foreground;
    std::vector<bool> inFront;

    // The error box of each kind of engine error, shown while another window of the program is the
    // active one: it comes in front with the key's text; a key written empty shows no box, a
    // missing key the default.
    void ErrorBoxCases()
    {
        const char* oldLang = std::getenv("LANG");
        const std::string saved = oldLang ? oldLang : "";
        ::setenv("LANG", "en_US.UTF-8", 1);
        languageFolder({{"TavS2PC_EN.DAT", "[Progress]\nTIMEOUTERR=\nUNKNOWNERR=Scanner fault text\n"}});
        const struct {
            const wchar_t* error;
            std::vector<std::string> boxes;
        } cases[] = {
            {L"##err_vf_timeout##", {}},
            {L"plain failure", {"Scanner fault text"}},
            {L"##err_vf_no_permission##", {"Scanner is on error"}},
        };
        QWidget other;
        other.setWindowTitle(QStringLiteral("Another window of the program"));
        other.resize(200, 100);
        other.show();
        auto session = plat::com::makeObject<CPixop>();
        for (const auto& c : cases) {
            other.activateWindow();
            ASSERT_TRUE(pumpUntil([&] { return hasFocus(other); }, 10));
            boxes.clear();
            foreground.clear();
            inFront.clear();
            session->ShowUserErrorMsg(BSTR(c.error));
            EXPECT_EQ(boxes, c.boxes) << plat::toUtf8(c.error);
            EXPECT_EQ(foreground, std::vector<bool>(c.boxes.size(), true)) << plat::toUtf8(c.error);
            EXPECT_EQ(inFront, std::vector<bool>(c.boxes.size(), true)) << plat::toUtf8(c.error);
        }
        ::setenv("LANG", saved.c_str(), 1);
    }
};

// One job of a session against the test backend.
class PixopJob : public PixopSession {
protected:
    void SetUp() override
    {
        if (!qvrtest::SaneLab::available())
            GTEST_SKIP() << "SANE's test backend is not installed";
#ifdef PIXOP_UNDER_TSAN
        // The session's synchronous steps have fixed budgets of 200 to 1000 ms; ten times slower under
        // ThreadSanitizer they run out, so only the flatbed job runs there.
        if (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) !=
            "AFlatbedPageIsAcquiredProcessedAndReported")
            GTEST_SKIP() << "fixed step budgets do not hold under ThreadSanitizer";
#endif
        PixopSession::SetUp();
        lab = std::make_unique<qvrtest::SaneLab>();
        registerEngine();
    }
    void TearDown() override
    {
        PixopSession::TearDown();
        for (const char* v : {"PICTOR_SANE_SHEETS", "PICTOR_SANE_TEST"})
            ::unsetenv(v);
    }

    std::unique_ptr<qvrtest::SaneLab> lab;
};

// What the scripted processors of a job share: the step whose set-up is refused, and the first
// step of every set-up and the runs started, in order.
struct EngineScript {
    std::wstring refusedSetUp;
    std::vector<std::wstring> setUps;
    int starts = 0;
};

// A processor answering as told, with the same output and error text for every run. With a script,
// it records what it was asked and refuses the set-up of one step as a busy engine does.
class ScriptedProcessor : public plat::com::ComObject<IZeloImageProcessor_CALDER, IConnectionPointContainer> {
public:
    ScriptedProcessor(bool completes, std::wstring output, std::wstring error,
                      std::shared_ptr<EngineScript> script = {})
        : completes_(completes), output_(std::move(output)), error_(std::move(error)),
          script_(std::move(script)),
          events_(static_cast<IZeloImageProcessor_CALDER*>(this), DIID__IZeloImageProcessorEvents_CALDER)
    {
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT StartProcessing() override
    {
        if (script_)
            ++script_->starts;
        return S_OK;
    }
    HRESULT StopProcessing() override { return S_OK; }
    HRESULT SetUpProcessing(const BSTR&, const BSTR& completion, LONG) override
    {
        if (!script_)
            return S_OK;
        script_->setUps.push_back(completion.str());
        return completion.str() == script_->refusedSetUp ? E_ACCESSDENIED : S_OK;
    }
    HRESULT IsCompleted(LONG* done) override
    {
        *done = completes_ ? 1 : 0;
        return S_OK;
    }
    HRESULT GetOutput(BSTR* out) override
    {
        *out = output_;
        return S_OK;
    }
    HRESULT GetError(BSTR* out) override
    {
        *out = error_;
        return S_OK;
    }
    HRESULT PerformProcessing(LONG) override { return S_OK; }
    HRESULT CancelProcessing() override { return S_OK; }
    HRESULT AddCompletionString(const BSTR&, LONG) override { return S_OK; }
    HRESULT AddScript(const BSTR&) override { return S_OK; }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override
    {
        return plat::com::ConnectionPoint::enumerate({&events_}, points);
    }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override
    {
        return plat::com::ConnectionPoint::find({&events_}, riid, point);
    }

private:
    bool completes_;
    std::wstring output_, error_;
    std::shared_ptr<EngineScript> script_;
    plat::com::ConnectionPoint events_;
};

// A job whose engine objects are scripted processors listing one scanner; no scanner or engine
// program takes part, so no step runs against a time budget (under ThreadSanitizer too).
class PixopScriptedJob : public PixopSession {
protected:
    void SetUp() override
    {
        PixopSession::SetUp();
        auto shared = script;
        ASSERT_TRUE(plat::com::registerClass(
            CLSID_CZeloImageProcessor_CALDER,
            [shared](IUnknown* outer, REFIID riid, void** object) -> HRESULT {
                if (outer)
                    return CLASS_E_NOAGGREGATION;
                return plat::com::makeObject<ScriptedProcessor>(
                           true, L"##S2PC##Scan:1-Scripted\nGetScanners:OK\n", L"", shared)
                    ->QueryInterface(riid, object);
            }));
        ASSERT_EQ(slot.create(L"Tav_ScanTOPC2_SCANNING_EVENT", true, true), 0u);
    }
    void TearDown() override
    {
        plat::com::unregisterClass(CLSID_CZeloImageProcessor_CALDER);
        PixopSession::TearDown();
    }

    std::shared_ptr<EngineScript> script = std::make_shared<EngineScript>();
    plat::NamedEvent slot; // the job slot, as another program sees it
};

} // namespace

TEST(PixopRunner, SingleStepAnswersOnTheFrontEnd)
{
    registerEngine();
    ComPtr<IZeloImageProcessor_CALDER> engine;
    ASSERT_EQ(CoCreateInstance(CLSID_CZeloImageProcessor_CALDER, nullptr, CLSCTX_ALL, engine), S_OK);
    EXPECT_EQ(CPixop::ElementaryPictorExec(engine, L"print('S:OK S:FAIL')\n", L"S"), TRUE);
    EXPECT_EQ(CPixop::ElementaryPictorExec(engine, L"print('S:FALSE')\n", L"S"), FALSE);
    EXPECT_EQ(CPixop::ElementaryPictorExec(engine, L"emiterr('Error: broken') print('S:FAIL')\n", L"S"),
              FALSE);
    EXPECT_EQ(CPixop::ElementaryPictorExec(nullptr, L"print('S:OK')\n", L"S"), FALSE);

    // Unmarked endings: completed without error text TRUE, with error text FALSE; a step that never
    // completed (1200 polls of 100 ms on the clock in force) FALSE even without error text.
    auto clock = std::make_shared<qvrtest::FakeClock>();
    auto previous = plat::setClock(clock);
    using P = ScriptedProcessor;
    EXPECT_EQ(CPixop::ElementaryPictorExec(plat::com::makeObject<P>(true, L"", L""), L"x", L"S"), TRUE);
    EXPECT_EQ(CPixop::ElementaryPictorExec(plat::com::makeObject<P>(true, L"other", L"oops"), L"x", L"S"),
              FALSE);
    const auto before = clock->nowMs();
    EXPECT_EQ(CPixop::ElementaryPictorExec(plat::com::makeObject<P>(false, L"", L""), L"x", L"S"), FALSE);
    EXPECT_EQ(clock->nowMs() - before, 120000u);
    plat::setClock(previous);

    // No acquisition engine: E_FAIL, the output left as it was.
    auto session = plat::com::makeObject<CPixop>();
    BSTR out(L"kept");
    EXPECT_EQ(session->PerformEngineProcessing(1000, &out), E_FAIL);
    EXPECT_EQ(out.str(), L"kept");
}

TEST_F(PixopJob, AFlatbedPageIsAcquiredProcessedAndReported)
{
    ::setenv("PICTOR_SANE_SHEETS", "0", 1);
    auto session = start(profileXml("COLOR_TRUE", "DPI_75", "SIZE_A6"));
    finish();
    EXPECT_EQ(caller.finished, 1);
    EXPECT_EQ(session->ScanId(), 1u);
    EXPECT_EQ(session->RawFiles(), std::vector<std::wstring>{L"S2PCRaw(page_0000).tiff"});
    EXPECT_EQ(shortNames(results), std::vector<std::string>{"B.jpg"});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(fs::exists(root / "dest" / plat::toUtf8(results[0])));
    std::string info = tiffInfo(root / "proc" / "S2PCRawFiles" / "S2PCRaw(page_0000).tiff");
    EXPECT_NE(info.find("Resolution: 75, 75"), std::string::npos) << info;
    EXPECT_NE(info.find("Samples/Pixel: 3"), std::string::npos) << info;
    EXPECT_TRUE(fs::exists(root / "proc" / "S2PCEnh(page_0000).tiff"));
    // The job slot was taken and is free again.
    plat::NamedEvent slot;
    ASSERT_EQ(slot.open(L"Tav_ScanTOPC2_SCANNING_EVENT"), 0u);
    EXPECT_EQ(slot.wait(0), plat::SignalWait::signaled);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PixopJob, ThreeGreySheetsFromTheFeederAreProcessedInOrder)
{
    ::setenv("PICTOR_SANE_SHEETS", "3", 1);
    auto session = start(profileXml("COLOR_GRAY", "DPI_75", "SIZE_A6"));
    finish();
    EXPECT_EQ(caller.finished, 1);
    EXPECT_EQ(session->ColorScanMode(), 1);
    EXPECT_EQ(shortNames(results), (std::vector<std::string>{"B.jpg", "B_001.jpg", "B_002.jpg"}));
    for (int i = 0; i < 3; ++i) {
        std::string info = tiffInfo(root / "proc" / plat::toUtf8(CPixop::GetEhnFileName(i)));
        EXPECT_NE(info.find("Samples/Pixel: 1"), std::string::npos) << info;
    }
}

// On a loaded machine the engine's output reader falls behind: the scanner list and the feeder
// answers come whole all the same, and the job takes every sheet.
TEST_F(PixopJob, WithTheEnginesReaderLateTheScannerIsFoundAndEverySheetTaken)
{
    ::setenv("PICTOR_SANE_SHEETS", "3", 1);
    ::setenv("QVR_ZELO_LATE_SCANS_MS", "60", 1);
    plat::TraceCapture trace;
    auto session = start(profileXml("COLOR_GRAY", "DPI_75", "SIZE_A6"));
    finish();
    ::unsetenv("QVR_ZELO_LATE_SCANS_MS");
    EXPECT_EQ(session->ScanId(), 1u) << jobLog(trace, boxes);
    EXPECT_EQ(shortNames(results), (std::vector<std::string>{"B.jpg", "B_001.jpg", "B_002.jpg"}))
        << jobLog(trace, boxes);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PixopJob, AJamOnTheSecondSheetKeepsTheFirstAndShowsNothing)
{
    ::setenv("PICTOR_SANE_SHEETS", "3", 1);
    ::setenv("PICTOR_SANE_TEST", "2:read-return-value=SANE_STATUS_JAMMED", 1);
    auto session = start(profileXml("COLOR_TRUE", "DPI_75", "SIZE_A6"));
    finish();
    EXPECT_EQ(caller.finished, 1);
    EXPECT_EQ(shortNames(results), std::vector<std::string>{"B.jpg"});
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PixopJob, AnInputOutputErrorShowsTheLanguageFilesTextRightToLeftForArabic)
{
    ::setenv("PICTOR_SANE_SHEETS", "2", 1);
    ::setenv("PICTOR_SANE_TEST", "1:read-return-value=SANE_STATUS_IO_ERROR", 1);
    const char* oldLang = std::getenv("LANG");
    std::string saved = oldLang ? oldLang : "";
    ::setenv("LANG", "ar_SA.UTF-8", 1);
    languageFolder({{"TavS2PC_AB.DAT", "[Progress]\nUNKNOWNERR=Scanner fault text\n"}});
    auto session = start(profileXml("COLOR_TRUE", "DPI_75", "SIZE_A6"));
    finish();
    ::setenv("LANG", saved.c_str(), 1);
    EXPECT_EQ(caller.finished, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Scanner fault text");
    EXPECT_TRUE(rtl[0]);
    EXPECT_TRUE(results.empty());
}

TEST_F(PixopJob, WithoutALanguageFileTheBoxSaysTheDefault)
{
    ::setenv("PICTOR_SANE_SHEETS", "2", 1);
    ::setenv("PICTOR_SANE_TEST", "1:read-return-value=SANE_STATUS_IO_ERROR", 1);
    languageFolder({});
    auto session = start(profileXml("COLOR_TRUE", "DPI_75", "SIZE_A6"));
    finish();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Scanner is on error");
    EXPECT_FALSE(rtl[0]);
}

TEST_F(PixopSession, TheErrorBoxComesInFrontUnlessItsTextIsWrittenEmpty)
{
    ErrorBoxCases();
}

// The same under a real X server (in a child, whose Qt runs on it): there the server itself must give
// the box the input focus over the window that was active, which the offscreen platform grants
// every window by itself.
TEST_F(PixopSession, DISABLED_TheErrorBoxOnTheXServer)
{
    QVRTEST_CHILD_ONLY("x");
    ErrorBoxCases();
}

TEST(PixopOnX, TheErrorBoxComesInFrontOnARealXServer)
{
    qvrtest::XServer display;
    ASSERT_FALSE(display.name().empty());
    // The desktop's buses the program reaches under X are the test's own.
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    const qvrtest::ChildResult r = qvrtest::runSelf(
        "PixopSession.DISABLED_TheErrorBoxOnTheXServer",
        {{"QVR_CHILD_ROLE", "x"}, {"DISPLAY", display.name()}, {"QVR_QT_PLATFORM", "xcb"},
         {"QT_QPA_PLATFORMTHEME", "generic"}},
        120000);
    EXPECT_TRUE(r.ok()) << r.describe();
}

TEST_F(PixopJob, ASecondJobGivesUpAfterTwentySecondsWhileTheSlotIsTaken)
{
    plat::NamedEvent slot;
    ASSERT_EQ(slot.create(L"Tav_ScanTOPC2_SCANNING_EVENT", true, true), 0u);
    auto session = plat::com::makeObject<CPixop>();
    ASSERT_NE(session->create(), 0u);
    slot.reset();
    session->SetCaller(caller.handle());
    auto clock = std::make_shared<qvrtest::FakeClock>();
    auto previous = plat::setClock(clock);
    const auto before = clock->nowMs();
    LRESULT r = plat::sendMessage(session->handle(), PixopMessages::get().startDetecting, 0, 0);
    const auto waited = clock->nowMs() - before;
    plat::setClock(previous);
    EXPECT_EQ(static_cast<HRESULT>(r), E_FAIL);
    EXPECT_GE(waited, 20000u);
    EXPECT_LT(waited, 22000u);
    QCoreApplication::processEvents();
    EXPECT_EQ(caller.finished, 0);
}

TEST_F(PixopScriptedJob, ADetectionFailingAfterItTookTheSlotFreesItAndEndsTheJob)
{
    // The next job's session exists already: making a session frees the slot, which would hide one
    // left taken.
    auto next = makeSession(profileXml("COLOR_TRUE", "DPI_75", "SIZE_A6"));
    auto failing = makeSession(profileXml("COLOR_TRUE", "DPI_75", "SIZE_A6"));
    script->refusedSetUp = L"OpenDSM";
    LRESULT r = plat::sendMessage(failing->handle(), PixopMessages::get().startDetecting, 0, 0);
    EXPECT_EQ(static_cast<HRESULT>(r), E_FAIL);
    EXPECT_EQ(script->setUps, std::vector<std::wstring>{L"OpenDSM"});
    EXPECT_EQ(slot.wait(0), plat::SignalWait::signaled);
    ASSERT_TRUE(pumpUntil([this] { return caller.finished > 0; }));

    // The next job takes the slot at once and goes on to its start.
    script->refusedSetUp.clear();
    qvrtest::ScopedFakeClock clock;
    const auto before = clock->nowMs();
    r = plat::sendMessage(next->handle(), PixopMessages::get().startDetecting, 0, 0);
    EXPECT_EQ(static_cast<HRESULT>(r), S_OK);
    EXPECT_LT(clock->nowMs() - before, 20000u);
    EXPECT_EQ(slot.wait(0), plat::SignalWait::timedOut);
    EXPECT_EQ(script->setUps, (std::vector<std::wstring>{L"OpenDSM", L"OpenDSM"}));
    EXPECT_EQ(caller.finished, 1);
    slot.set();
}

TEST_F(PixopScriptedJob, APageWhoseSetUpIsRefusedEndsTheJobAsFailed)
{
    script->refusedSetUp = L"InitTransfer";
    auto session = start(profileXml("COLOR_TRUE", "DPI_75", "SIZE_A6"));
    finish();
    EXPECT_EQ(caller.finished, 1);
    ASSERT_FALSE(script->setUps.empty());
    EXPECT_EQ(script->setUps.back(), L"CloseSource");
    EXPECT_NE(std::find(script->setUps.begin(), script->setUps.end(), L"InitTransfer"), script->setUps.end());
    EXPECT_EQ(script->starts, 0);
    EXPECT_TRUE(session->RawFiles().empty());
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(slot.wait(0), plat::SignalWait::signaled);
}

// The rows of the format test: colour mode, page size, format, blank-page type, the first sheet's
// picture, the names written and a tool's word for each file.
struct FormatRow {
    const char* imageType;
    const char* size;
    const char* format;
    int blankType;
    const char* first; // the first sheet's picture
    std::vector<std::string> names;
    std::string tool;   // checked with each file
    std::string expect; // in the tool's output of the first file
};
const FormatRow kFormatRows[] = {
    {"COLOR_TRUE",
     "SIZE_A6",
     "FORMAT_BMP",
     0,
     "Color pattern",
     {"B.bmp", "B_001.bmp", "B_002.bmp"},
     "identify",
     "BMP"},
    {"COLOR_GRAY",
     "SIZE_A6",
     "FORMAT_JPEG",
     0,
     "Color pattern",
     {"B.jpg", "B_001.jpg", "B_002.jpg"},
     "identify",
     "JPEG"},
    {"COLOR_256",
     "SIZE_A6",
     "FORMAT_PNG",
     0,
     "Color pattern",
     {"B.png", "B_001.png", "B_002.png"},
     "identify",
     "PNG"},
    {"COLOR_MONO",
     "SIZE_A6",
     "FORMAT_S_TIFF",
     0,
     "Color pattern",
     {"B.tiff", "B_001.tiff", "B_002.tiff"},
     "identify",
     "TIFF"},
    {"COLOR_TRUE", "SIZE_A6", "FORMAT_M_TIFF", 0, "Color pattern", {"B.tiff"}, "tiffinfo", "PackBits"},
    {"COLOR_GRAY", "SIZE_A6", "FORMAT_TIFF", 0, "Color pattern", {"B.tiff"}, "tiffinfo", "PackBits"},
    {"COLOR_GRAY", "SIZE_A4", "FORMAT_PDF", 0, "Color pattern", {"B.pdf"}, "pdfinfo", "595 x 842 pts"},
    // A page of the sheet's own size: the scanner's 2548 x 3292 pixels of a Letter sheet at 300 dpi.
    {"COLOR_MONO", "SIZE_LETTER", "FORMAT_M_PDF", 0, "Color pattern", {"B.pdf"}, "pdfinfo", "611.52 x 790.08 pts"},
    {"COLOR_TRUE",
     "SIZE_A6",
     "FORMAT_PDF",
     1,
     "Color pattern",
     {"B.pdf", "B_001.pdf", "B_002.pdf"},
     "pdfinfo",
     "Pages:           1"},
    {"COLOR_TRUE",
     "SIZE_A6",
     "FORMAT_S_PDF",
     0,
     "Color pattern",
     {"B.pdf", "B_3.pdf", "B_5.pdf"},
     "qpdf",
     ""},
    {"COLOR_TRUE", "SIZE_A6", "FORMAT_S_PDF", 0, "Solid white", {"B_3.pdf", "B_5.pdf"}, "qpdf", ""},
};

class PixopFormats : public PixopJob, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(PixopFormats, FiveSheetsWithTwoBlankOnes)
{
    ::setenv("PICTOR_SANE_SHEETS", "5", 1);
    const FormatRow& r = kFormatRows[GetParam()];
    SCOPED_TRACE(std::string(r.format) + " " + r.imageType);
    fs::remove_all(root / "dest");
    fs::create_directories(root / "dest");
    results.clear();
    caller.finished = 0;
    std::string pictures = std::string("1:test-picture=") + r.first +
                           ";2:test-picture=Solid white;3:test-picture=Color pattern;4:test-picture=Solid "
                           "white;5:test-picture=Color pattern";
    ::setenv("PICTOR_SANE_TEST", pictures.c_str(), 1);
    plat::TraceCapture trace;
    auto session = start(savingProfile(r.imageType, r.size, r.format, r.blankType, false));
    finish();
    EXPECT_EQ(caller.finished, 1);
    EXPECT_EQ(shortNames(results), r.names) << "scanner " << session->ScanId() << jobLog(trace, boxes);
    EXPECT_EQ(session->BlankPages().size(), std::string(r.first) == "Solid white" ? 3u : 2u);
    EXPECT_TRUE(session->EnhancedFiles().empty());
    for (const std::wstring& name : results) {
        const std::string file = (root / "dest" / plat::toUtf8(name)).string();
        std::string out;
        if (r.tool == "identify")
            out = toolOutput("/usr/bin/identify", {file});
        else if (r.tool == "tiffinfo")
            out = toolOutput("/usr/bin/tiffinfo", {file});
        else if (r.tool == "pdfinfo")
            out = toolOutput("/usr/bin/pdfinfo", {file});
        else
            out = toolOutput("/usr/bin/qpdf", {"--check", file});
        EXPECT_NE(out.find(r.expect), std::string::npos) << out;
        if (r.tool == "qpdf") {
            EXPECT_NE(out.find("No syntax or stream encoding errors found"), std::string::npos) << out;
        }
    }
    const std::string first = results.empty() ? "" : (root / "dest" / plat::toUtf8(results[0])).string();
    if (std::string(r.format) == "FORMAT_M_TIFF" || std::string(r.format) == "FORMAT_TIFF") {
        std::string info = tiffInfo(first);
        EXPECT_NE(info.find("TIFF Directory at offset"), std::string::npos);
        EXPECT_NE(info.find("=== TIFF directory 2 ==="), std::string::npos) << info;
    }
    if (std::string(r.format) == "FORMAT_PDF" && r.blankType == 0) {
        EXPECT_NE(toolOutput("/usr/bin/pdfinfo", {first}).find("Pages:           3"), std::string::npos);
        std::string images = toolOutput("/usr/bin/pdfimages", {"-list", first});
        EXPECT_NE(images.find("jpeg"), std::string::npos) << images;
    }
    if (std::string(r.format) == "FORMAT_M_PDF") {
        std::string images = toolOutput("/usr/bin/pdfimages", {"-list", first});
        EXPECT_NE(images.find("ccitt"), std::string::npos) << images;
    }
}

INSTANTIATE_TEST_SUITE_P(EachFormat, PixopFormats, ::testing::Range<std::size_t>(0, std::size(kFormatRows)));

TEST_F(PixopJob, WithTextRecognitionTheResultsAreTheProcessedPages)
{
    ::setenv("PICTOR_SANE_SHEETS", "3", 1);
    ::setenv("PICTOR_SANE_TEST", "2:test-picture=Solid white", 1);
    auto session = start(savingProfile("COLOR_TRUE", "SIZE_A6", "FORMAT_PDF", 0, true));
    finish();
    EXPECT_EQ(results, (std::vector<std::wstring>{L"S2PCEnh(page_0000).tiff", L"S2PCEnh(page_0001).tiff",
                                                  L"S2PCEnh(page_0002).tiff"}));
    EXPECT_TRUE(fs::is_empty(root / "dest"));
}

TEST_F(PixopJob, APageWithoutItsProcessedFileIsLeftOutAndThePagesStayListed)
{
    auto session = plat::com::makeObject<CPixop>();
    std::string text = savingProfile("COLOR_TRUE", "SIZE_A6", "FORMAT_BMP", 0, false);
    s2pcseam::tagS2PC_ConnectionInfo record;
    ASSERT_TRUE(session->SetScanProfile(text, 0, &record));
    session->SetResultBuffer(&results);
    session->SetWorkingPath(L"", plat::fromUtf8((root / "proc").string() + "/"),
                            plat::fromUtf8((root / "dest").string() + "/"));
    for (int i = 0; i < 3; ++i) {
        session->RecordProcessedPageForTest();
        if (i != 1)
            toolOutput("/usr/bin/convert",
                       {"-size", "40x30", "xc:white", "-alpha", "off", "-depth", "8", "-type", "TrueColor",
                        "-fill", "black", "-draw", "rectangle 5,5 20,20",
                        (root / "proc" / plat::toUtf8(CPixop::GetEhnFileName(i))).string()});
    }
    EXPECT_TRUE(session->SaveScannedImages());
    EXPECT_EQ(shortNames(results), (std::vector<std::string>{"B.bmp", "B_001.bmp"}));
    EXPECT_EQ(session->EnhancedFiles().size(), 3u);
}

// A save whose names are taken (a file of the user's, the scan before) replaces nothing: every
// format's pages take the first free number, the second page's name with its own first page's.
TEST_F(PixopJob, TakenNamesAreNeverReplaced)
{
    struct Case {
        const char* format;
        std::vector<std::string> first, second;
    } cases[] = {
        {"FORMAT_JPEG", {"B.jpg", "B_001.jpg"}, {"B(2).jpg", "B_001(2).jpg"}},
        {"FORMAT_PDF", {"B.pdf"}, {"B(2).pdf"}},
        {"FORMAT_TIFF", {"B.tiff"}, {"B(2).tiff"}},
        {"FORMAT_S_PDF", {"B.pdf", "B_2.pdf"}, {"B(2).pdf", "B_2(2).pdf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        fs::remove_all(root / "dest");
        fs::create_directories(root / "dest");
        auto session = plat::com::makeObject<CPixop>();
        std::string text = savingProfile("COLOR_TRUE", "SIZE_A6", c.format, 0, false);
        s2pcseam::tagS2PC_ConnectionInfo record;
        ASSERT_TRUE(session->SetScanProfile(text, 0, &record));
        session->SetWorkingPath(L"", plat::fromUtf8((root / "proc").string() + "/"),
                                plat::fromUtf8((root / "dest").string() + "/"));
        session->SetDocumentSizeForTest(4.13f, 5.83f);
        std::vector<std::wstring> saved[2];
        for (std::vector<std::wstring>& names : saved) {
            session->SetResultBuffer(&names);
            for (int i = 0; i < 2; ++i) {
                session->RecordProcessedPageForTest();
                toolOutput("/usr/bin/convert",
                           {"-size", "40x30", "xc:white", "-alpha", "off", "-depth", "8", "-type", "TrueColor",
                            "-fill", "black", "-draw", "rectangle 5,5 20,20",
                            (root / "proc" / plat::toUtf8(CPixop::GetEhnFileName(i))).string()});
            }
            EXPECT_TRUE(session->SaveScannedImages());
            if (&names == &saved[0]) {
                // The first save's files, marked as the user's.
                for (const std::wstring& name : names)
                    std::ofstream(root / "dest" / plat::toUtf8(name), std::ios::app) << "user's";
            }
        }
        EXPECT_EQ(shortNames(saved[0]), c.first);
        EXPECT_EQ(shortNames(saved[1]), c.second);
        for (const std::wstring& name : saved[0]) {
            std::ifstream in(root / "dest" / plat::toUtf8(name), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(bytes.substr(bytes.size() - 6), "user's") << "replaced: " << plat::toUtf8(name);
        }
    }
}

// A joined document on a full disk: no finished scan, the user told of the full disk, nothing cut
// left in the folder.
// A session with `pages` processed pages of `size` pixels, saving `format` into `folder`.
plat::com::ComPtr<CPixop> SessionWithPages(const fs::path& root, const char* format, const fs::path& folder,
                                           std::vector<std::wstring>& saved, int pages, const char* size)
{
    auto session = plat::com::makeObject<CPixop>();
    std::string text = savingProfile("COLOR_TRUE", "SIZE_A6", format, 0, false);
    s2pcseam::tagS2PC_ConnectionInfo record;
    EXPECT_TRUE(session->SetScanProfile(text, 0, &record));
    session->SetWorkingPath(L"", plat::fromUtf8((root / "proc").string() + "/"),
                            plat::fromUtf8(folder.string() + "/"));
    session->SetDocumentSizeForTest(4.13f, 5.83f);
    session->SetResultBuffer(&saved);
    for (int i = 0; i < pages; ++i) {
        session->RecordProcessedPageForTest();
        toolOutput("/usr/bin/convert", {"-size", size, "plasma:", "-depth", "8", "-type", "TrueColor",
                                        (root / "proc" / plat::toUtf8(CPixop::GetEhnFileName(i))).string()});
    }
    return session;
}

// Another save takes the names this one chose before it writes its files (two sessions of one user
// under one base name): this save's files take the next free number, and the other's stay as they were.
TEST_F(PixopJob, ANameTakenAfterItWasChosenIsNeverReplaced)
{
    struct Case {
        const char* format;
        std::vector<std::string> saved;
    } cases[] = {
        {"FORMAT_JPEG", {"B(2).jpg", "B_001(2).jpg"}},
        {"FORMAT_PDF", {"B(2).pdf"}},
        {"FORMAT_S_PDF", {"B(2).pdf", "B_2(2).pdf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        fs::remove_all(root / "dest");
        fs::create_directories(root / "dest");
        std::vector<std::wstring> saved;
        auto session = SessionWithPages(root, c.format, root / "dest", saved, 2, "40x30");
        std::vector<std::wstring> taken;
        CPixop::SetAfterNamingForTest([&](const std::vector<std::wstring>& names) {
            for (const std::wstring& name : names) {
                std::ofstream(root / "dest" / plat::toUtf8(name)) << "the other save's";
                taken.push_back(name);
            }
        });
        EXPECT_TRUE(session->SaveScannedImages());
        CPixop::SetAfterNamingForTest(nullptr);
        EXPECT_EQ(shortNames(saved), c.saved);
        ASSERT_FALSE(taken.empty());
        for (const std::wstring& name : taken) {
            std::ifstream in(root / "dest" / plat::toUtf8(name), std::ios::binary);
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "the other save's")
                << "replaced: " << plat::toUtf8(name);
        }
        std::size_t files = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(root / "dest"))
            files += e.is_regular_file();
        EXPECT_EQ(files, taken.size() + c.saved.size()) << "nothing left under a name of its own";
    }
}

TEST_F(PixopJob, AFullDiskInAJoinedFormatIsToldAndLeavesNothing)
{
    for (const char* format : {"FORMAT_PDF", "FORMAT_TIFF", "FORMAT_JPEG"}) {
        SCOPED_TRACE(format);
        qvrtest::SmallFolder small(root / "small", 65536);
        if (!small.mounted())
            QVRTEST_SKIP_UNLESS_CI(small.why());
        ASSERT_TRUE(small.fill());
        std::vector<std::wstring> saved;
        auto session = SessionWithPages(root, format, root / "small", saved, 2, "400x300");
        boxes.clear();
        EXPECT_TRUE(session->SaveScannedImages());
        EXPECT_TRUE(saved.empty()) << plat::toUtf8(saved.empty() ? L"" : saved[0]);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("The disk is full"), std::string::npos) << boxes[0];
        for (auto& e : fs::directory_iterator(root / "small"))
            EXPECT_EQ(e.path().filename(), ".filler") << "left behind: " << e.path();
        EXPECT_EQ(session->EnhancedFiles().size(), 2u) << "the processed pages stay";
    }
}

// A page format on a disk that fills after the first page: the user is told of the full disk, the
// page saved stays, and the scan is told to the processor as failed, so that no success is told for
// it; a save with room is told as finished.
TEST_F(PixopJob, ADiskThatFillsAfterAPageIsAFailedScan)
{
    std::uintmax_t page = 0;
    {
        fs::create_directories(root / "roomy");
        std::vector<std::wstring> saved;
        auto session = SessionWithPages(root, "FORMAT_S_TIFF", root / "roomy", saved, 2, "600x450");
        session->SetCaller(caller.handle());
        EXPECT_TRUE(session->SaveScannedImages());
        ASSERT_EQ(saved.size(), 2u);
        page = fs::file_size(root / "roomy" / plat::toUtf8(saved[0]));
        session->DoClose(0);
        ASSERT_TRUE(pumpUntil([this] { return caller.finished == 1; }));
        EXPECT_EQ(caller.failed, 0u);
    }
    qvrtest::SmallFolder small(root / "small", page + page / 2 + 16384);
    if (!small.mounted()) {
        QVRTEST_SKIP_UNLESS_CI(small.why());
    }
    std::vector<std::wstring> saved;
    auto session = SessionWithPages(root, "FORMAT_S_TIFF", root / "small", saved, 2, "600x450");
    session->SetCaller(caller.handle());
    boxes.clear();
    EXPECT_TRUE(session->SaveScannedImages());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(pixop::SheetReadsWhole(root / "small" / plat::toUtf8(saved[0])));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("The disk is full"), std::string::npos) << boxes[0];
    session->DoClose(0);
    ASSERT_TRUE(pumpUntil([this] { return caller.finished == 2; }));
    EXPECT_EQ(caller.failed, 1u) << "the scan the disk did not take is told as finished";
}

// Without a display and a test hook, a box nobody can answer is not shown: the session goes on.
TEST_F(PixopSession, WithoutADisplayTheBoxDoesNotHoldTheProgram)
{
    DialogHook<QVRMessageBox>::Set({});
    bool closedByTheTest = false;
    QTimer::singleShot(5000, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            closedByTheTest = true;
            modal->close();
        }
    });
    auto session = plat::com::makeObject<CPixop>();
    session->ShowUserErrorMsg(BSTR(L"plain failure"));
    EXPECT_FALSE(closedByTheTest) << "the box waited for an answer";
}
