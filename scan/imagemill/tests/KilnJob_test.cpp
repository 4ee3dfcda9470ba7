// The Kiln object's job control and event dispatch over its real engines, the real image processor
// and the stand-in engine: initialization, starts and their refusals, synchronous steps, cancel,
// the application key, chains of steps and the capability query's end.
#include "CEngAbs.h"
#include "CEngProc.h"
#include "CEngSave.h"
#include "CEngScan.h"
#include "CKiln.h"
#include "CScriptTemplate.h"
#include "EventSink.h"

#include "plat/library.h"
#include "plat/path.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/home.h"
#include "qvrtest/required.h"
#include "qvrtest/userlocale.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

using namespace imagemill;
namespace fs = std::filesystem;

namespace {

// Records the events with the VARIANTs their VT_BYREF | VT_VARIANT arguments point at, which live
// only for the call.
class EventSink : public scanframe::test::EventSink {
public:
    using scanframe::test::EventSink::EventSink;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* e, UINT* argError) override
    {
        std::vector<VARIANT> args(params->rgvarg, params->rgvarg + params->cArgs);
        for (VARIANT& a : args)
            if (a.vt == (VT_BYREF | VT_VARIANT))
                a = *a.ref<VARIANT>();
        DISPPARAMS copy{args.data(), nullptr, params->cArgs, 0};
        return scanframe::test::EventSink::Invoke(id, riid, lcid, flags, &copy, result, e, argError);
    }
};

QCoreApplication& app()
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>("imagemill_engine_tests"), nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

// A template that ends after a short while with the given completion status.
const wchar_t* const kQuickStep = L"--@@completion DONE\npause(50) print('DONE:OK')\n";
const wchar_t* const kLongStep = L"--@@completion DONE\npause(20000) print('DONE:OK')\n";

struct KilnFixture : ::testing::Test {
    ComPtr<IKiln2> kiln;
    CKiln* object = nullptr;
    ComPtr<EventSink> sink = plat::com::makeObject<EventSink>(DIID__IKilnEvents);
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;

    void SetUp() override
    {
        app();
        static plat::SharedLibrary broker(QVR_PICTORBROKER);
        using InstallFn = HRESULT (*)(BOOL, const wchar_t*);
        ASSERT_EQ(broker.function<InstallFn>("DllInstall")(TRUE, L"user"), S_OK);
        ASSERT_EQ(CKiln::CreateInstance(nullptr, IID_IKiln2, kiln.putVoid()), S_OK);
        object = static_cast<CKiln*>(kiln.get());
        ASSERT_EQ(kiln.as<IConnectionPointContainer>()->FindConnectionPoint(DIID__IKilnEvents, point.put()),
                  S_OK);
        ASSERT_EQ(point->Advise(sink.get(), &cookie), S_OK);
    }
    void TearDown() override
    {
        if (point)
            point->Unadvise(cookie);
        while (kiln && kiln->Terminate() == S_FALSE) {
        }
    }
    CEngAbs& engine(int id) { return *object->Engine(id); }
    // Runs the event loop until the object is idle again.
    bool waitIdle(int seconds = 10)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (object->RunningActions() != 0 && std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return object->RunningActions() == 0;
    }
    std::vector<EventSink::Call> events(DISPID id) const { return sink->calls(id); }
    // Runs the event loop for a while (the engine takes up a script it was handed).
    static void pump(int ms)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // A page file of the test.
    std::wstring page(const std::string& name)
    {
        fs::path p = qvrtest::currentHome().root() / name;
        std::ofstream(p) << "page";
        return plat::toWide(p);
    }
    // A template that reports the given page files.
    static std::wstring pagesStep(const std::vector<std::wstring>& pages)
    {
        std::wstring text = L"--@@completion DONE\n--@@message ScanPage\n";
        for (const std::wstring& p : pages)
            text += L"print('ScanPage: \"" + p + L"\"')\n";
        return text + L"print('DONE:OK')\n";
    }
};

} // namespace

TEST(KilnJob, ActionsText)
{
    EXPECT_EQ(ActionsText(7), L"0|Scan(1)|Proc(2)|Save(4)");
    EXPECT_EQ(ActionsText(16), L"0|Stitch(16)");
    EXPECT_EQ(ActionsText(0), L"0");
    EXPECT_EQ(ActionsText(31), L"0|Scan(1)|Proc(2)|Save(4)|GetCaps(8)|Stitch(16)");
}

TEST_F(KilnFixture, InitializeAndTerminateCount)
{
    plat::TraceCapture capture;
    EXPECT_EQ(kiln->Start(Kiln::Action_Scan), E_FAIL);
    EXPECT_TRUE(capture.contains("Method Initialize must be called prior to call CKiln::Start()."));
    EXPECT_EQ(kiln->Perform(Kiln::Action_Proc), E_FAIL);
    EXPECT_EQ(kiln->Cancel(), E_FAIL);
    EXPECT_EQ(kiln->CheckPaperLoaded(), E_FAIL);
    EXPECT_EQ(kiln->Terminate(), E_FAIL);
    EXPECT_EQ(kiln->Initialize(), S_OK);
    EXPECT_EQ(kiln->Initialize(), S_FALSE);
    EXPECT_EQ(kiln->Terminate(), S_FALSE);
    EXPECT_EQ(kiln->Terminate(), S_OK);
    EXPECT_EQ(kiln->Terminate(), E_FAIL);
}

TEST_F(KilnFixture, StartsAndTheirRefusals)
{
    ASSERT_EQ(kiln->Initialize(), S_OK);
    plat::TraceCapture capture;
    EXPECT_EQ(kiln->Start(Kiln::Action_GetCaps | Kiln::Action_Scan), E_INVALIDARG);
    EXPECT_TRUE(capture.contains("Action_GetCaps must be specified with no other flags."));
    EXPECT_EQ(kiln->Start(Kiln::Action_Scan), E_FAIL);
    EXPECT_EQ(kiln->Start(Kiln::Action_GetCaps), E_FAIL);
    EXPECT_TRUE(
        capture.contains("SetAppKey() with path to parameters storied by Vessick.exe must be called first."));
    EXPECT_EQ(kiln->Start(0), S_OK);
    EXPECT_EQ(kiln->Start(32), S_OK);
    EXPECT_EQ(object->RunningActions(), 0);

    engine(EngID_Proc).LoadScriptText(kQuickStep);
    engine(EngID_Save).LoadScriptText(kQuickStep);
    struct Case {
        LONG flags;
        LONG running;
    } cases[] = {{Kiln::Action_Save, 4}, {Kiln::Action_Proc | Kiln::Action_Save, 6}, {Kiln::Action_Proc, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(ActionsText(c.flags)));
        engine(EngID_Proc).InputFiles() = {L"/in/p1.tif"};
        engine(EngID_Save).InputFiles() = {L"/in/p1.tif"};
        ASSERT_EQ(kiln->Start(c.flags), S_OK);
        EXPECT_EQ(object->RunningActions(), c.running);
        capture.clear();
        EXPECT_EQ(kiln->Start(Kiln::Action_Proc), E_FAIL);
        EXPECT_TRUE(capture.contains("while the object is busy with action="));
        EXPECT_EQ(kiln->Perform(Kiln::Action_Proc), E_FAIL);
        ASSERT_TRUE(waitIdle());
    }
    // Each of those jobs ended with one OnCompleted; a Proc then Save job hands Proc's pages on.
    EXPECT_EQ(events(Kiln::DISPID_COMPLETED).size(), 3u);
}

TEST_F(KilnFixture, PerformRunsOneStepAndReportsIt)
{
    ASSERT_EQ(kiln->Initialize(), S_OK);
    EXPECT_EQ(kiln->Perform(Kiln::Action_Proc | Kiln::Action_Save), E_INVALIDARG);
    EXPECT_EQ(kiln->Perform(Kiln::Action_Scan), E_INVALIDARG);
    EXPECT_EQ(kiln->Perform(Kiln::Action_GetCaps), E_INVALIDARG);
    engine(EngID_Proc)
        .LoadScriptText(L"--@@completion DONE\nprint(#${SrcFiles} .. ' files') print('DONE:OK')\n");
    engine(EngID_Proc).InputFiles() = {L"/in/a.tif", L"/in/b.tif"};
    EXPECT_EQ(kiln->Perform(Kiln::Action_Proc), S_OK);
    EXPECT_EQ(object->RunningActions(), 0);
    pump(200);
    auto completed = events(Kiln::DISPID_COMPLETED);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].args[3].lVal, S_OK);
    const VARIANT* output = &completed[0].args[1];
    EXPECT_NE(output->bstrVal.str().find(L"2 files"), std::wstring::npos);
}

TEST_F(KilnFixture, CancelAndThePaperCheck)
{
    ASSERT_EQ(kiln->Initialize(), S_OK);
    plat::TraceCapture capture;
    EXPECT_EQ(kiln->Cancel(), S_FALSE);
    EXPECT_TRUE(capture.contains("no action is being performed at now."));
    EXPECT_EQ(kiln->CheckPaperLoaded(), E_FAIL);
    EXPECT_TRUE(capture.contains("SetAppKey() with path"));

    ASSERT_EQ(kiln->SetAppKey(L"HKCU\\Software\\Scan"), S_OK);
    ASSERT_TRUE(engine(EngID_Scan).LoadScriptText(kLongStep));
    ASSERT_EQ(kiln->Start(Kiln::Action_Scan), S_OK);
    capture.clear();
    EXPECT_EQ(kiln->CheckPaperLoaded(), E_FAIL);
    EXPECT_TRUE(capture.contains("Method cannot be called while the object is busy with action=0|Scan(1)."));
    pump(300);
    EXPECT_EQ(kiln->Cancel(), S_OK);
    EXPECT_EQ(kiln->Cancel(), S_OK);
    EXPECT_TRUE(engine(EngID_Scan).IsCancelled());
    ASSERT_TRUE(waitIdle());
    auto completed = events(Kiln::DISPID_COMPLETED);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].args[3].lVal, S_FALSE);

    // During a save the check is allowed (here the template is missing beside the library).
    ASSERT_TRUE(engine(EngID_Save).LoadScriptText(kLongStep));
    engine(EngID_Save).InputFiles() = {L"/in/a.tif"};
    ASSERT_EQ(kiln->Start(Kiln::Action_Save), S_OK);
    capture.clear();
    kiln->CheckPaperLoaded();
    EXPECT_FALSE(capture.contains("busy"));
    pump(300);
    kiln->Cancel();
    ASSERT_TRUE(waitIdle());
}

TEST_F(KilnFixture, ApplicationKeyForms)
{
    EXPECT_EQ(kiln->SetAppKey(BSTR()), E_POINTER);
    struct Case {
        const wchar_t* key;
        const wchar_t* stored;
    } cases[] = {
        {L"\\\\server\\share\\key", L"\\\\server\\\\share\\\\key"},
        {L"HKCU\\Software\\Scan", L"HKCU\\\\Software\\\\Scan"},
        {L"HKCU/Software\\\\\\Scan", L"HKCU\\\\Software\\\\Scan"},
        {L"a//b", L"a\\\\\\\\b"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(kiln->SetAppKey(c.key), S_OK);
        EXPECT_EQ(engine(EngID_GetCaps).AppKey(), c.stored) << plat::toUtf8(c.key);
        EXPECT_EQ(engine(EngID_Scan).AppKey(), c.stored);
    }
}

TEST_F(KilnFixture, ScanThenProcHandsThePagesOnAndDeletesThem)
{
    ASSERT_EQ(kiln->Initialize(), S_OK);
    ASSERT_EQ(kiln->SetAppKey(L"HKCU\\Scan"), S_OK);
    std::vector<std::wstring> pages = {page("s1.tif"), page("s2.tif"), page("s3.tif")};
    ASSERT_TRUE(engine(EngID_Scan).LoadScriptText(pagesStep(pages)));
    ASSERT_TRUE(engine(EngID_Proc)
                    .LoadScriptText(L"--@@completion DONE\nprint('inputs ' .. #${SrcFiles}) "
                                    L"print('DONE:OK')\n"));
    ASSERT_EQ(kiln->Start(Kiln::Action_Scan | Kiln::Action_Proc), S_OK);
    EXPECT_EQ(object->RunningActions(), 3);
    ASSERT_TRUE(waitIdle());
    auto done = events(Kiln::DISPID_PAGE_DONE);
    ASSERT_EQ(done.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(done[i].args[2].lVal, Kiln::Action_Scan);
        EXPECT_EQ(done[i].args[1].lVal, static_cast<LONG>(i + 1));
        EXPECT_EQ(done[i].args[0].bstrVal.str(), pages[i]);
        EXPECT_FALSE(fs::exists(plat::toPath(pages[i]))) << "intermediate files are deleted at the end";
    }
    auto completed = events(Kiln::DISPID_COMPLETED);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].args[3].lVal, S_OK);
    EXPECT_NE(completed[0].args[1].bstrVal.str().find(L"inputs 3"), std::wstring::npos);
    // The scan step reached 100 % before the processing step started.
    auto progress = events(Kiln::DISPID_PROGRESS);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().args[1].lVal, Kiln::Action_Scan);
    EXPECT_EQ(progress.front().args[0].dblVal, 100.0);
    EXPECT_TRUE(object->TempFiles().empty());
}

TEST_F(KilnFixture, AFailingStepEndsTheJob)
{
    ASSERT_EQ(kiln->Initialize(), S_OK);
    ASSERT_EQ(kiln->SetAppKey(L"HKCU\\Scan"), S_OK);
    std::vector<std::wstring> pages = {page("f1.tif")};
    ASSERT_TRUE(engine(EngID_Scan).LoadScriptText(pagesStep(pages)));
    ASSERT_TRUE(
        engine(EngID_Proc).LoadScriptText(L"--@@completion DONE\nemiterr('Error: ##err_read_file##\\n')\n"));
    ASSERT_TRUE(engine(EngID_Save).LoadScriptText(kQuickStep));
    ASSERT_EQ(kiln->Start(Kiln::Action_Scan | Kiln::Action_Proc | Kiln::Action_Save), S_OK);
    ASSERT_TRUE(waitIdle());
    auto completed = events(Kiln::DISPID_COMPLETED);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].args[3].lVal, Kiln::E_KILN_SIE_READ_FILE_ERROR);
    EXPECT_EQ(completed[0].args[0].bstrVal, L"##err_read_file##");
    EXPECT_FALSE(engine(EngID_Save).IsCompleted());
    EXPECT_FALSE(fs::exists(plat::toPath(pages[0])));
}

TEST_F(KilnFixture, CompletionsAndPreviewsOutsideAJob)
{
    object->OnPreview(EngID_Proc, 5, L"prev_5.jpg");
    EXPECT_TRUE(events(Kiln::DISPID_PREVIEW).empty());
    object->OnPreview(EngID_Scan, 5, L"prev_5.jpg");
    EXPECT_EQ(events(Kiln::DISPID_PREVIEW).size(), 1u);
    object->OnCompleted(EngID_Proc, 1);
    auto completed = events(Kiln::DISPID_COMPLETED);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].args[3].lVal, E_POINTER);
    const VARIANT* pvar = &completed[0].args[2];
    EXPECT_EQ(pvar->vt, VT_ERROR);
    EXPECT_EQ(pvar->scode, E_POINTER);
    EXPECT_TRUE(events(Kiln::DISPID_PROGRESS).empty());
}

TEST_F(KilnFixture, CapabilityQueryStoresItsBags)
{
    ComPtr<IPropertyBag> none;
    EXPECT_EQ(kiln->GetScanParams(none.put()), E_FAIL);
    ASSERT_EQ(kiln->Initialize(), S_OK);
    CEngAbs& caps = engine(EngID_GetCaps);
    ASSERT_TRUE(caps.LoadScriptText(L"--@@completion DONE\nprint('#RES#Scanners#~1#Name#Model A')\n"
                                    L"print('#RES#Scanners#~1#MaxSizeFB#W#8.5')\n"
                                    L"print('#RES#Pars#Resolution#300')\nprint('DONE:OK')\n"));
    ASSERT_EQ(caps.RunAsync(), S_OK);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (events(Kiln::DISPID_GET_CAPS).empty() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    auto got = events(Kiln::DISPID_GET_CAPS);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].args[4].lVal, S_OK);
    const VARIANT* capsValue = &got[0].args[3];
    const VARIANT* parsValue = &got[0].args[2];
    ASSERT_EQ(capsValue->vt, VT_UNKNOWN);
    ASSERT_EQ(parsValue->vt, VT_UNKNOWN);
    VARIANT name;
    capsValue->punkVal.as<IPropertyBag>()->Read(L"Name", &name, nullptr);
    EXPECT_EQ(name.bstrVal, L"Model A");
    EXPECT_TRUE(events(Kiln::DISPID_COMPLETED).empty());

    ComPtr<IPropertyBag> pars;
    ASSERT_EQ(kiln->GetScanParams(pars.put()), S_OK);
    for (auto [n, v] : {std::pair{L"FileNamePrefix", L"tmp"}, std::pair{L"Preview", L"false"},
                        std::pair{L"Resolution", L"300"}}) {
        VARIANT value;
        pars->Read(n, &value, nullptr);
        EXPECT_EQ(value.bstrVal, v) << plat::toUtf8(n);
    }
    EXPECT_EQ(kiln->GetScanParams(nullptr), E_POINTER);
}

TEST_F(KilnFixture, SaveFormatsAndTheParameterMethods)
{
    LONG textRef = 0;
    BSTR hex(L"0x7");
    struct Case {
        VARIANT value;
        LONG format; // 0: refused
    } cases[] = {
        {VARIANT(L"FF_PDF"), 7},
        {VARIANT(L"ff_pdf"), 0},
        {VARIANT(LONG(10)), 0},
        {VARIANT(4.9), 4},
        {VARIANT(), 0},
        {VARIANT(LONG(0)), 0},
        {VARIANT(L"FF_TIFF1P"), 9},
        {VARIANT(true), 0},
        // A flat bag keeps the text a reference points at: a text that is no format name.
        {VARIANT::byRef(VT_BSTR, &hex), 0},
        {VARIANT::byRef(VT_I4, &textRef), 0},
    };
    for (Case& c : cases) {
        ComPtr<IPropertyBag> bag;
        ASSERT_EQ(kiln->CreatePropertyBag(bag.put()), S_OK);
        if (c.value.vt != VT_EMPTY)
            bag->Write(L"FileFormat", &c.value);
        LONG format = 0;
        EXPECT_EQ(SaveFormatOf(bag.get(), format), c.format != 0) << c.value.vt;
        if (c.format) {
            EXPECT_EQ(format, c.format);
        }
    }

    SAFEARRAY images(VT_BSTR);
    images.append(VARIANT(L"/in/a.tif"));
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(kiln->CreatePropertyBag(bag.put()), S_OK);
    EXPECT_EQ(kiln->SetSaveParams(nullptr, bag.get()), E_POINTER);
    EXPECT_EQ(kiln->SetSaveParams(&images, bag.get()), E_INVALIDARG); // no format
    EXPECT_EQ(kiln->SetSaveParamsSpec(nullptr, L"/out", L"Scan", 0), E_POINTER);
    EXPECT_EQ(kiln->SetSaveParamsSpec(&images, L"/out", L"Scan", 10), E_INVALIDARG);
    EXPECT_EQ(kiln->SetSaveParamsSpec(&images, L"/out", L"Scan", Kiln::FileFormat_PDF), S_OK);
    EXPECT_EQ(engine(EngID_Save).InputFiles(), std::vector<std::wstring>{L"/in/a.tif"});
    EXPECT_EQ(kiln->SetStitchParams(&images, nullptr), E_POINTER);
    SAFEARRAY numbers(VT_I4);
    EXPECT_EQ(kiln->SetStitchParams(&numbers, bag.get()), E_INVALIDARG);

    EXPECT_EQ(kiln->GetEnhancements(nullptr), E_INVALIDARG);
    std::unique_ptr<SAFEARRAY> names;
    ASSERT_EQ(kiln->GetEnhancements(&names), S_OK);
    ASSERT_EQ(names->size(), 21u);
    VARIANT eighth;
    names->getElement(7, eighth);
    EXPECT_EQ(eighth.bstrVal, L"Crop");
    std::unique_ptr<SAFEARRAY> pars;
    EXPECT_EQ(kiln->GetProcParams(nullptr), E_POINTER);
    ASSERT_EQ(kiln->GetProcParams(&pars), S_OK);
    EXPECT_EQ(pars->size(), 0u);
    EXPECT_EQ(pars->vartype(), VT_UNKNOWN);

    EXPECT_EQ(kiln->SetScanParamsLua(BSTR(), bag.get()), E_POINTER);
    EXPECT_EQ(kiln->SetScanParamsLua(L"", bag.get()), E_FAIL);
    EXPECT_EQ(kiln->SetScanParamsLua(L"print(1)", nullptr), S_OK);
}

TEST_F(KilnFixture, SaveEnginePlaceholdersStartAndFinalNames)
{
    namespace fs = std::filesystem;
    auto& save = static_cast<CEngSave&>(engine(EngID_Save));
    ASSERT_TRUE(save.LoadScriptText(L"j=${JpegCompression} a=${Author} f=${FileFormat} d=${DestFolder}"));
    plat::TraceCapture capture;
    EXPECT_EQ(save.SetParams(nullptr, L"/out", L"Scan", 0, nullptr), E_INVALIDARG);
    EXPECT_TRUE(capture.contains("Invalid lFileFormat=0 parameter value in function CEngSave::SetParams()."));
    EXPECT_EQ(save.SetParams(nullptr, L"/out", L"Scan", 10, nullptr), E_INVALIDARG);

    auto scriptOf = [&](VARIANT jpeg) {
        ComPtr<IPropertyBag> bag;
        kiln->CreatePropertyBag(bag.put());
        if (jpeg.vt != VT_EMPTY)
            bag->Write(L"JpegCompression", &jpeg);
        EXPECT_EQ(save.SetParams(nullptr, L"C:\\out", L"Scan", Kiln::FileFormat_JPEG, bag.get()), S_OK);
        CScriptTemplate copy = save.Script();
        copy.Preprocess();
        return copy.GetScriptText();
    };
    EXPECT_EQ(scriptOf(VARIANT(LONG(75))), L"j=75 a='' f='FF_JPEG' d='C:/out'");
    EXPECT_EQ(scriptOf(VARIANT()), L"j=nil a='' f='FF_JPEG' d='C:/out'");
    // Only a number goes into the script unquoted.
    EXPECT_EQ(scriptOf(VARIANT(L"75 os.exit()")), L"j=nil a='' f='FF_JPEG' d='C:/out'");

    EXPECT_EQ(save.SetParams(nullptr, L"/out", L"Scan", Kiln::FileFormat_TIFF1P, nullptr), S_OK);
    EXPECT_FALSE(save.IsMultiPage());
    EXPECT_EQ(save.SetParams(nullptr, L"/out", L"Scan", Kiln::FileFormat_PDF, nullptr), S_OK);
    EXPECT_TRUE(save.IsMultiPage());
    EXPECT_EQ(save.Start(false), S_FALSE);
    EXPECT_FALSE(save.IsRunning());

    // Saved files move to their final names; a file already at its target stays where it is.
    const fs::path root = qvrtest::currentHome().root();
    fs::create_directories(root / "out");
    std::ofstream(root / "out" / "Scan.jpg") << "earlier";
    ASSERT_EQ(save.SetParams(nullptr, plat::toWide(root / "out"), L"Scan", Kiln::FileFormat_JPEG, nullptr),
              S_OK);
    auto saved = [&](const std::wstring& message) {
        save.HandleEvent(DISPID_MESSAGE, {VARIANT(message), VARIANT(L"SavePage")});
    };
    std::ofstream(root / "page1") << "first";
    saved(L"\"" + plat::toWide(root / "page1") + L"\"");
    std::ofstream(root / "page2.png") << "second";
    saved(plat::toWide(root / "page2.png"));
    saved(plat::toWide(root / "missing.png"));
    saved(L"");
    save.HandleEvent(DISPID_MESSAGE, {VARIANT(plat::toWide(root / "page2.png")), VARIANT(L"Other")});
    // The earlier job's Scan.jpg stays: the first result takes the next free number.
    EXPECT_EQ(save.AllOutputFiles(), (std::vector<std::wstring>{plat::toWide(root / "out" / "Scan(2).jpg"),
                                                                plat::toWide(root / "out" / "Scan(2).png")}));
    auto textOf = [](const fs::path& file) {
        std::ifstream in(file);
        std::string text;
        in >> text;
        return text;
    };
    EXPECT_EQ(textOf(root / "out" / "Scan.jpg"), "earlier");
    EXPECT_EQ(textOf(root / "out" / "Scan(2).jpg"), "first");
    EXPECT_FALSE(fs::exists(root / "page1"));
    // The third result already lies at its target name, written in other letter case.
    std::ofstream(root / "out" / "SCAN(3).JPG") << "third";
    saved(plat::toWide(root / "out" / "SCAN(3).JPG"));
    ASSERT_EQ(save.AllOutputFiles().size(), 3u);
    EXPECT_EQ(save.AllOutputFiles()[2], plat::toWide(root / "out" / "Scan(3).JPG"));
    EXPECT_TRUE(fs::exists(root / "out" / "SCAN(3).JPG"));
    EXPECT_EQ(save.SaveError(), S_OK);
}

TEST_F(KilnFixture, AMultiPageSaveAfterOtherStepsStartsWhenTheyAreDone)
{
    ASSERT_EQ(kiln->Initialize(), S_OK);
    ASSERT_EQ(kiln->SetAppKey(L"HKCU\\Scan"), S_OK);
    std::vector<std::wstring> pages = {page("m1.tif"), page("m2.tif")};
    const fs::path out = qvrtest::currentHome().root() / "out";
    fs::create_directories(out);
    SAFEARRAY none(VT_BSTR);
    ASSERT_EQ(kiln->SetSaveParamsSpec(&none, plat::toWide(out), L"Doc", Kiln::FileFormat_PDF), S_OK);
    ASSERT_TRUE(engine(EngID_Scan).LoadScriptText(pagesStep(pages)));
    const std::wstring result = page("result.pdf");
    ASSERT_TRUE(engine(EngID_Save)
                    .LoadScriptText(L"--@@completion DONE\n--@@message SavePage\n"
                                    L"print('pages ' .. #${SrcFiles})\n"
                                    L"print('SavePage: " +
                                    result + L"')\nprint('DONE:OK')\n"));
    ASSERT_EQ(kiln->Start(Kiln::Action_Scan | Kiln::Action_Save), S_OK);
    ASSERT_TRUE(waitIdle());
    auto completed = events(Kiln::DISPID_COMPLETED);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].args[3].lVal, S_OK);
    EXPECT_NE(completed[0].args[1].bstrVal.str().find(L"pages 2"), std::wstring::npos);
    EXPECT_TRUE(fs::exists(out / "Doc.pdf"));
    auto saveDone = events(Kiln::DISPID_PAGE_DONE);
    ASSERT_EQ(saveDone.size(), 3u);
    EXPECT_EQ(saveDone[2].args[2].lVal, Kiln::Action_Save);
    EXPECT_EQ(saveDone[2].args[0].bstrVal.str(), plat::toWide(out / "Doc.pdf"));
    for (const std::wstring& p : pages)
        EXPECT_FALSE(fs::exists(plat::toPath(p)));
}

TEST_F(KilnFixture, StitchInformationReachesTheClient)
{
    ASSERT_EQ(kiln->Initialize(), S_OK);
    engine(EngID_Stitch).HandleEvent(DISPID_MESSAGE, {VARIANT(L"joined 3"), VARIANT(L"Info")});
    engine(EngID_Stitch).HandleEvent(DISPID_MESSAGE, {VARIANT(L"x"), VARIANT(L"Other")});
    auto infos = events(Kiln::DISPID_INFO);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].args[1].lVal, Kiln::Action_Stitch);
    EXPECT_EQ(infos[0].args[0].bstrVal, L"joined 3");
    // CleanParams(0) empties the lists of the chain's engines.
    engine(EngID_Proc).LoadScriptText(kQuickStep);
    engine(EngID_Proc).InputFiles() = {L"/in/a.tif"};
    ASSERT_EQ(kiln->Perform(Kiln::Action_Proc), S_OK);
    engine(EngID_Proc).InputFiles() = {L"/in/b.tif"};
    EXPECT_EQ(kiln->CleanParams(0), S_OK);
    EXPECT_TRUE(engine(EngID_Proc).InputFiles().empty());
}

namespace {

// A complete set of scan parameters, as texts, with the given changes (an empty value removes a name).
ComPtr<IPropertyBag> scanBag(IKiln2* kiln, std::vector<std::pair<std::wstring, std::wstring>> changes = {})
{
    std::vector<std::pair<std::wstring, std::wstring>> values = {{L"PaperSource", L"Flat"},
                                                                 {L"ColorMode", L"TWPT_RGB"},
                                                                 {L"Resolution", L"300"},
                                                                 {L"RectL", L"0"},
                                                                 {L"RectT", L"0"},
                                                                 {L"RectR", L"8.5"},
                                                                 {L"RectB", L"11"},
                                                                 {L"Preview", L"false"},
                                                                 {L"DestFolder", L"C:\\out"},
                                                                 {L"PreviewFolder", L""},
                                                                 {L"FileNamePrefix", L"Scan"}};
    for (const auto& change : changes) {
        const std::wstring& name = change.first;
        std::erase_if(values, [&](const auto& v) { return v.first == name; });
        if (!change.second.empty())
            values.emplace_back(name, change.second);
    }
    ComPtr<IPropertyBag> bag;
    kiln->CreatePropertyBag(bag.put());
    for (auto& [name, value] : values) {
        VARIANT v(value);
        bag->Write(name.c_str(), &v);
    }
    return bag;
}

const wchar_t* const kScanProbe =
    L"${JacMode}|${JacGroup}|${JacUser}|${JacPass}|${DocSource}|${PreviewFolder}|"
    L"${DestFolder}|${FileName}|${ColorMode}|${CMS}|${Resolution}|${RectR}";

} // namespace

TEST_F(KilnFixture, ScanParameters)
{
    auto& scan = static_cast<CEngScan&>(engine(EngID_Scan));
    const fs::path prev = qvrtest::currentHome().root() / "prev";
    fs::create_directories(prev);
    const std::wstring p = plat::toWide(prev);
    struct Case {
        std::vector<std::pair<std::wstring, std::wstring>> changes;
        HRESULT hr;
        std::wstring script; // empty: not looked at
    } cases[] = {
        {{}, S_OK, L"'NONE'|'USER'|''|''|'Flat'|'nil'|'C:/out'|'Scan'|'TWPT_RGB'|''|'300'|'8.5'"},
        {{{L"JacMode", L"none"}, {L"JacUser", L"u"}},
         S_OK,
         L"'NONE'|'USER'|''|''|'Flat'|'nil'|'C:/out'|'Scan'|'TWPT_RGB'|''|'300'|'8.5'"},
        {{{L"JacMode", L"PINCODE"}, {L"JacUser", L"ann"}, {L"JacPass", L"pw"}},
         S_OK,
         L"'PINCODE'|'USER'|'ann'|''|'Flat'|'nil'|'C:/out'|'Scan'|'TWPT_RGB'|''|'300'|'8.5'"},
        {{{L"JacMode", L"PINCODE"}}, E_FAIL, L""},
        {{{L"JacMode", L"ACCOUNTING"}, {L"JacUser", L"ann"}, {L"JacPass", L"pw"}},
         S_OK,
         L"'ACCOUNTING'|'USER'|'ann'|'pw'|'Flat'|'nil'|'C:/out'|'Scan'|'TWPT_RGB'|''|'300'|'8.5'"},
        {{{L"JacMode", L"ACCOUNTING"}, {L"JacGroup", L"true"}, {L"JacUser", L"ann"}, {L"JacPass", L"pw"}},
         S_OK,
         L"'ACCOUNTING'|'GROUP'|'ann'|'pw'|'Flat'|'nil'|'C:/out'|'Scan'|'TWPT_RGB'|''|'300'|'8.5'"},
        {{{L"JacMode", L"ACCOUNTING"}, {L"JacUser", L"ann"}}, E_FAIL, L""},
        {{{L"PaperSource", L"adf"}}, E_INVALIDARG, L""},
        {{{L"ColorMode", L""}}, E_FAIL, L""},
        {{{L"CMS", L"SRGB"}, {L"PreviewFolder", p + L"/"}},
         S_OK,
         L"'NONE'|'USER'|''|''|'Flat'|'" + p + L"'|'C:/out'|'Scan'|'TWPT_RGB'|''|'300'|'8.5'"},
        {{{L"CMS", L"PERCEPTUAL"}, {L"PreviewFolder", L"/no/such/folder"}},
         S_OK,
         L"'NONE'|'USER'|''|''|'Flat'|'nil'|'C:/out'|'Scan'|'TWPT_RGB'|'PERCEPTUAL'|'300'|'8.5'"},
        // A preview leaves the scan-only placeholders alone and needs no file name prefix.
        {{{L"Preview", L"true"}, {L"FileNamePrefix", L""}},
         S_OK,
         L"'NONE'|'USER'|''|''|'Flat'|'nil'|${DestFolder}|${FileName}|${ColorMode}|${CMS}|${Resolution}|${"
         L"RectR}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.empty() ? "refused" : plat::toUtf8(c.script));
        ComPtr<CEngScan> probe;
        ASSERT_EQ(CEngAbs::CreateEngine(probe), S_OK);
        ASSERT_TRUE(probe->LoadScriptText(kScanProbe));
        EXPECT_EQ(probe->SetParams(scanBag(kiln.get(), c.changes).get()), c.hr);
        if (!c.script.empty()) {
            CScriptTemplate copy = probe->Script();
            copy.Preprocess();
            EXPECT_EQ(copy.GetScriptText(), c.script);
        }
    }
    EXPECT_EQ(scan.SetParams(nullptr), E_INVALIDARG);

    // Previews in the preview folder, not at 0 %; a quoted page path.
    ASSERT_EQ(kiln->SetScanParams(scanBag(kiln.get(), {{L"PreviewFolder", p + L"\\"}}).get()), S_OK);
    EXPECT_EQ(scan.PreviewFolder(), p);
    scan.HandleEvent(DISPID_PREVIEW, {VARIANT(L"p1.bmp"), VARIANT(LONG(0))});
    scan.HandleEvent(DISPID_PREVIEW, {VARIANT(L"p1.bmp"), VARIANT(LONG(40))});
    auto previews = events(Kiln::DISPID_PREVIEW);
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].args[0].bstrVal.str(), p + L"/p1.bmp");
    const std::wstring sheet = page("scan 1.tif");
    scan.Reset();
    object->OnCompleted(EngID_Scan, 1); // nothing runs: the chain is empty
    scan.HandleEvent(DISPID_MESSAGE, {VARIANT(L"\"" + sheet + L"\""), VARIANT(L"ScanPage")});
    scan.HandleEvent(DISPID_MESSAGE, {VARIANT(sheet), VARIANT(L"Other")});
    EXPECT_EQ(scan.NewOutputFiles(), std::vector<std::wstring>{sheet});
    // A name outside ASCII, whatever the locale.
    const fs::path accented = qvrtest::currentHome().root() / "se\xc3\xa1n.tif";
    std::ofstream(accented) << "page";
    scan.HandleEvent(
        DISPID_MESSAGE,
        {VARIANT(plat::toWide(qvrtest::currentHome().root()) + L"/se\u00e1n.tif"), VARIANT(L"ScanPage")});
    EXPECT_EQ(scan.NewOutputFiles().size(), 2u);
}

TEST_F(KilnFixture, ScanParametersThroughTheObject)
{
    // Under a decimal comma, as the engine's numbers are read in C conventions.
    qvrtest::UserLocale german("de_DE.UTF-8");
    if (!german.set())
        QVRTEST_SKIP_UNLESS_CI("the locale de_DE.UTF-8 is not installed (scripts/install-deps)");
    plat::TraceCapture capture;
    const std::wstring dest = plat::toWide(qvrtest::currentHome().root());
    auto spec = [&](LONG preview, const BSTR& previewFolder, const BSTR& destFolder, LONG source,
                    LONG color) {
        return kiln->SetScanParamsSpec(preview, previewFolder, destFolder, L"Scan", source, 300, color, 0.5,
                                       0.25, 8.5, 11.0);
    };
    EXPECT_EQ(spec(0, BSTR(), BSTR(), 1, 1), E_INVALIDARG);
    EXPECT_EQ(spec(0, BSTR(), dest, 3, 1), E_INVALIDARG);
    EXPECT_TRUE(
        capture.contains("Invalid lDocSource=3 parameter value in function CKiln::SetScanParamsSpec()."));
    EXPECT_EQ(spec(0, BSTR(), dest, 1, 3), E_INVALIDARG);
    EXPECT_TRUE(capture.contains("Invalid lColorMode=3"));
    EXPECT_EQ(spec(0, L"/no/such/folder", dest, 1, 1), E_INVALIDARG);
    EXPECT_TRUE(capture.contains("Invalid strPreviewFolder=/no/such/folder"));
    EXPECT_EQ(spec(0, BSTR(), L"/no/such/folder", 1, 1), E_INVALIDARG);
    // A preview does not test its colour mode; without stored parameters the call is too early.
    EXPECT_EQ(spec(1, BSTR(), dest, 1, 3), E_UNEXPECTED);
    EXPECT_TRUE(capture.contains("StartGetCaps() should be called & completed prior to call of function "
                                 "CKiln::SetScanParamsSpec()."));

    EXPECT_EQ(kiln->SetScanParams(nullptr), E_INVALIDARG);
    EXPECT_EQ(kiln->SetScanParams(scanBag(kiln.get(), {{L"PaperSource", L"adf"}}).get()), E_INVALIDARG);
    ComPtr<IPropertyBag> stored;
    EXPECT_EQ(kiln->GetScanParams(stored.put()), E_FAIL);
    ASSERT_EQ(kiln->SetScanParams(scanBag(kiln.get()).get()), S_OK);
    ASSERT_EQ(spec(0, BSTR(), dest, Kiln::DocSource_AD, Kiln::ColorMode_Gray), S_OK);
    ASSERT_EQ(kiln->GetScanParams(stored.put()), S_OK);
    for (auto [name, text] : {std::pair{L"PaperSource", L"ADF"}, std::pair{L"ColorMode", L"TWPT_GRAY"},
                              std::pair{L"RectR", L"8.500000"}, std::pair{L"RectL", L"0.500000"},
                              std::pair{L"Resolution", L"300"}, std::pair{L"CMS", L""}}) {
        VARIANT v;
        stored->Read(name, &v, nullptr);
        EXPECT_EQ(v.bstrVal, text) << plat::toUtf8(name);
    }
}

namespace {

// An enhancement bag of texts and values.
ComPtr<IPropertyBag> enhancement(IKiln2* kiln, const wchar_t* name,
                                 std::vector<std::pair<const wchar_t*, VARIANT>> values = {})
{
    ComPtr<IPropertyBag> bag;
    kiln->CreatePropertyBag(bag.put());
    VARIANT n(name);
    bag->Write(L"Name", &n);
    for (auto& [key, value] : values)
        bag->Write(key, &value);
    return bag;
}

// The processing script text after SetParams with these enhancement bags.
std::wstring procScript(IKiln2* kiln, CEngProc& proc, const std::vector<ComPtr<IPropertyBag>>& bags,
                        const std::wstring& probe)
{
    EXPECT_TRUE(proc.LoadScriptText(probe));
    SAFEARRAY pars(VT_UNKNOWN);
    for (const auto& b : bags)
        pars.append(VARIANT(ComPtr<IUnknown>(b.get())));
    SAFEARRAY images(VT_BSTR);
    ComPtr<IPropertyBag> bag;
    kiln->CreatePropertyBag(bag.put());
    VARIANT folder(L"C:\\out"), prefix(L"P");
    bag->Write(L"DestFolder", &folder);
    bag->Write(L"FileNamePrefix", &prefix);
    EXPECT_EQ(kiln->SetProcParams(&images, bag.get(), &pars), S_OK);
    CScriptTemplate copy = proc.Script();
    copy.Preprocess();
    return copy.GetScriptText();
}

} // namespace

TEST_F(KilnFixture, ProcessingPlaceholders)
{
    auto& proc = static_cast<CEngProc&>(engine(EngID_Proc));
    IKiln2* k = kiln.get();
    const std::wstring all =
        L"${Algorithms}|${PredBackgroundRemoval_Level}|${PredCrop_R}|${PredMultiCrop_Rects}|"
        L"${PredIsBlankPage_Remove}|${PredWatermark_Text}|${PredBookScan_PC}|${DestFolder}";
    EXPECT_EQ(procScript(k, proc, {}, all), L"{}|nil|nil|{}|nil|nil|nil|'C:/out'");
    EXPECT_EQ(
        procScript(k, proc,
                   {enhancement(k, L"BackgroundRemoval", {{L"Level", VARIANT(L"3")}}),
                    enhancement(k, L"Crop", {{L"R", VARIANT(L"0.8")}}),
                    enhancement(k, L"Crop", {{L"R", VARIANT(L"0.9")}, {L"L", VARIANT(L"x) os.exit(")}}),
                    enhancement(k, L"AutoDeskew"), enhancement(k, L"Sharpen"), enhancement(k, L"")},
                   all + L"|${PredCrop_L}"),
        L"{'BackgroundRemoval','Crop','Crop','AutoDeskew','Sharpen',}|3|0.9|{}|nil|nil|nil|'C:/out'|nil");
    // Watermark settings: defaults and clamps.
    const std::wstring wm = L"${PredWatermark_Text}|${PredWatermark_FontName}|${PredWatermark_FontSize}|"
                            L"${PredWatermark_FontStyle}|${PredWatermark_Color}|${PredWatermark_Alpha}|"
                            L"${PredWatermark_Angle}|${PredWatermark_Image}";
    EXPECT_EQ(procScript(k, proc, {enhancement(k, L"Watermark")}, wm), L"nil|'nil'|0|0|0|0.500000|0|'nil'");
    EXPECT_EQ(procScript(k, proc,
                         {enhancement(k, L"Watermark",
                                      {{L"Text", VARIANT(L"it's")},
                                       {L"FontStyle", VARIANT(LONG(4))},
                                       {L"Color", VARIANT(LONG(16777216))},
                                       {L"Alpha", VARIANT(1.5)},
                                       {L"Angle", VARIANT(LONG(360))},
                                       {L"Image", VARIANT(L"C:\\pics\\logo.png")}})},
                         wm),
              L"'it\\'s'|'nil'|0|0|0|1.000000|0|'C:/pics/logo.png'");
    EXPECT_EQ(procScript(k, proc, {enhancement(k, L"Watermark", {{L"Alpha", VARIANT(-0.1)}})},
                         L"${PredWatermark_Alpha}"),
              L"1.000000");
    // BookScan truth values, IsBlankPage's default, MultiCrop's rectangles.
    EXPECT_EQ(procScript(k, proc,
                         {enhancement(k, L"BookScan", {{L"PC", VARIANT(true)}, {L"PS", VARIANT(L"yes")}}),
                          enhancement(k, L"IsBlankPage")},
                         L"${PredBookScan_PC}${PredBookScan_PS}${PredBookScan_SC}${PredBookScan_Upright}|"
                         L"${PredIsBlankPage_Remove}"),
              L"1000|false");
    SAFEARRAY good(VT_I4), shortRect(VT_I4), rects(VT_VARIANT);
    for (LONG n : {10, 20, 30, 40})
        good.append(VARIANT(n));
    for (LONG n : {1, 2, 3})
        shortRect.append(VARIANT(n));
    rects.append(VARIANT(std::move(good)));
    rects.append(VARIANT(std::move(shortRect)));
    rects.append(VARIANT(L"text"));
    EXPECT_EQ(procScript(k, proc, {enhancement(k, L"MultiCrop", {{L"Rects", VARIANT(std::move(rects))}})},
                         L"${PredMultiCrop_Rects}"),
              L"{{10,20,30,40}, }");

    // Refusals and the default bags.
    SAFEARRAY images(VT_BSTR), wrong(VT_BSTR);
    ComPtr<IPropertyBag> empty;
    kiln->CreatePropertyBag(empty.put());
    EXPECT_EQ(kiln->SetProcParams(&images, empty.get(), nullptr), E_POINTER);
    EXPECT_EQ(proc.SetParams(&images, empty.get(), &wrong), E_FAIL); // no DestFolder
    ComPtr<IPropertyBag> defaults;
    EXPECT_EQ(kiln->GetDefEnhParams(L"crop", defaults.put()), E_INVALIDARG);
    EXPECT_EQ(kiln->GetDefEnhParams(BSTR(), defaults.put()), E_POINTER);
    ASSERT_EQ(kiln->GetDefEnhParams(L"Watermark", defaults.put()), S_OK);
    VARIANT size, alpha, image;
    defaults->Read(L"FontSize", &size, nullptr);
    defaults->Read(L"Alpha", &alpha, nullptr);
    defaults->Read(L"Image", &image, nullptr);
    EXPECT_EQ(size.lVal, 48);
    EXPECT_EQ(alpha.dblVal, 0.8);
    EXPECT_EQ(image.vt, VT_EMPTY);
    ASSERT_EQ(kiln->GetDefEnhParams(L"MultiCrop", defaults.put()), S_OK);
    VARIANT r;
    defaults->Read(L"Rects", &r, nullptr);
    ASSERT_EQ(r.vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(r.parray->size(), 1u);
    // An "Info" message without text is not reported.
    proc.HandleEvent(DISPID_MESSAGE, {VARIANT(L""), VARIANT(L"Info")});
    EXPECT_TRUE(events(Kiln::DISPID_INFO).empty());
}

TEST_F(KilnFixture, AStepEndingWithAStatusOtherThanZeroHasNoFullProgress)
{
    ASSERT_EQ(kiln->Initialize(), S_OK);
    ASSERT_EQ(kiln->SetAppKey(L"HKCU\\Scan"), S_OK);
    ASSERT_TRUE(engine(EngID_Scan).LoadScriptText(L"--@@completion DONE\nprint('DONE:FALSE')\n"));
    ASSERT_EQ(kiln->Start(Kiln::Action_Scan), S_OK);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(events(Kiln::DISPID_PROGRESS).empty());
    auto completed = events(Kiln::DISPID_COMPLETED);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].args[3].lVal, S_OK);
}

TEST_F(KilnFixture, ACapabilityQueryWithoutAScannerGivesNoBags)
{
    ASSERT_EQ(kiln->Initialize(), S_OK);
    CEngAbs& caps = engine(EngID_GetCaps);
    ASSERT_TRUE(
        caps.LoadScriptText(L"--@@completion DONE\nprint('#RES#Pars#Resolution#300')\nprint('DONE:OK')\n"));
    ASSERT_EQ(caps.RunAsync(), S_OK);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (events(Kiln::DISPID_GET_CAPS).empty() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    auto got = events(Kiln::DISPID_GET_CAPS);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].args[4].lVal, S_OK);
    EXPECT_EQ(got[0].args[3].vt, VT_EMPTY);
    EXPECT_EQ(got[0].args[2].vt, VT_EMPTY);
    ComPtr<IPropertyBag> pars;
    EXPECT_EQ(kiln->GetScanParams(pars.put()), E_FAIL);
    // A failed query reports its code in pvarCaps too.
    engine(EngID_GetCaps).Reset();
    ASSERT_TRUE(caps.LoadScriptText(L"--@@completion DONE\nemiterr('Error: ##err_vf_cover_open##\\n')\n"));
    ASSERT_EQ(caps.RunAsync(), S_OK);
    until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (events(Kiln::DISPID_GET_CAPS).size() < 2 && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    got = events(Kiln::DISPID_GET_CAPS);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].args[4].lVal, Kiln::E_KILN_VF_COVER_OPEN);
    EXPECT_EQ(got[1].args[3].vt, VT_ERROR);
    EXPECT_EQ(got[1].args[3].scode, Kiln::E_KILN_VF_COVER_OPEN);
}

TEST_F(KilnFixture, AStepThatCannotStartEndsTheJobWithItsFailure)
{
    ASSERT_EQ(kiln->Initialize(), S_OK);
    ASSERT_EQ(kiln->SetAppKey(L"HKCU\\Scan"), S_OK);
    std::vector<std::wstring> pages = {page("n1.tif"), page("n2.tif")};
    ASSERT_TRUE(engine(EngID_Scan).LoadScriptText(pagesStep(pages)));
    // A save step without a completion string cannot start once the scan is done.
    ASSERT_TRUE(engine(EngID_Save).LoadScriptText(L"print('no end')\n"));
    ASSERT_EQ(kiln->Start(Kiln::Action_Scan | Kiln::Action_Save), S_OK);
    ASSERT_TRUE(waitIdle());
    auto completed = events(Kiln::DISPID_COMPLETED);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].args[3].lVal, E_INVALIDARG);
    for (const std::wstring& p : pages)
        EXPECT_FALSE(fs::exists(plat::toPath(p)));
}

TEST_F(KilnFixture, AfterASaveErrorLaterFilesAreReportedWhereTheyWent)
{
    auto& save = static_cast<CEngSave&>(engine(EngID_Save));
    const fs::path root = qvrtest::currentHome().root();
    const fs::path dest = root / "later";
    ASSERT_EQ(save.SetParams(nullptr, plat::toWide(dest), L"Scan", Kiln::FileFormat_JPEG, nullptr), S_OK);
    auto saved = [&](const fs::path& file) {
        std::ofstream(file) << "page";
        save.HandleEvent(DISPID_MESSAGE, {VARIANT(plat::toWide(file)), VARIANT(L"SavePage")});
    };
    // The destination is missing: the first move fails, the page stays and is not reported.
    saved(root / "first.jpg");
    EXPECT_LT(save.SaveError(), 0);
    EXPECT_TRUE(save.AllOutputFiles().empty());
    EXPECT_TRUE(fs::exists(root / "first.jpg"));
    const HRESULT first = save.SaveError();
    fs::create_directories(dest);
    saved(root / "second.jpg");
    EXPECT_EQ(save.AllOutputFiles(), std::vector<std::wstring>{plat::toWide(dest / "Scan.jpg")});
    EXPECT_TRUE(fs::exists(dest / "Scan.jpg"));
    EXPECT_EQ(save.SaveError(), first) << "the first failure is kept";
}
