// The engine scan session over the real scan-and-process engine, its templates, the image processor,
// the stand-in engine and SANE's test backend: creation and release, the scan rectangle, the save
// formats, the capability answer, the saved files and the job's end, and whole jobs run the way the
// scan processor runs the session.
#include "PixopMessages.h"
#include "ToolOutput.h"
#include "Pixop_I.h"

#include "plat/library.h"
#include "plat/msgloop.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/qtapp.h"
#include "qvrtest/sanelab.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;
using pixoptest::toolOutput;

namespace {

using InstallFn = HRESULT (*)(BOOL, const wchar_t*);

// Registers the built image processor and engine library for the user of the test home.
void registerEngines(const char* imageMill = QVR_IMAGEMILL)
{
    static plat::SharedLibrary broker(QVR_PICTORBROKER);
    ASSERT_EQ(broker.function<InstallFn>("DllInstall")(TRUE, L"user"), S_OK);
    plat::SharedLibrary mill(imageMill);
    ASSERT_EQ(mill.function<InstallFn>("DllInstall")(TRUE, L"user"), S_OK);
}

// The scan processor's window: counts "SM_SCANNING_FINISHED".
class Caller : public plat::MessageWindow {
public:
    ~Caller() override { destroy(); }
    // Makes the window, served by the thread's Qt loop.
    plat::HWND Create()
    {
        plat::serveWindowsOnQtLoop();
        return create();
    }
    bool handleMessage(UINT message, plat::WPARAM, plat::LPARAM, plat::LRESULT& result) override
    {
        result = 0;
        if (message == PixopMessages::get().scanningFinished)
            ++finished;
        else
            ++others;
        return true;
    }
    int finished = 0;
    int others = 0;
};

// Runs the thread's queued calls for a while.
void pump(int ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A profile document with one profile: the format word, text recognition and enhancement switches.
struct Profile {
    std::string format = "FORMAT_JPEG";
    bool ocr = false;
    bool autoRotate = false;
    bool autoColor = false;
    int backgroundRemoval = -1; // the level; -1: off
    std::string size = "SIZE_A4";

    std::string xml() const
    {
        std::string adjust = autoRotate ? "<autorotation><enabled>1</enabled></autorotation>" : "";
        std::string enh = autoColor ? "<autocolorbalance>1</autocolorbalance>" : "";
        if (backgroundRemoval >= 0)
            enh += "<backgroundremoval><enabled>1</enabled><amount>" + std::to_string(backgroundRemoval) +
                   "</amount></backgroundremoval>";
        return "<root><pcscansettings><profiles><profile><basic><duplex>DUPLEX_OFF</duplex>"
               "<imagetype>COLOR_GRAY</imagetype><resolution>DPI_75</resolution><scansize><type>" +
               size + "</type></scansize><ocr><enabled>" + (ocr ? "1" : "0") + "</enabled></ocr><format><type id=\"" +
               format + "\" isSelected=\"1\"/><prefix>B</prefix></format></basic><imagesetup><imageadjustment>" +
               adjust + "</imageadjustment><enhancements>" + enh +
               "</enhancements></imagesetup></profile></profiles></pcscansettings></root>";
    }
};

// The text a bag holds under a name ("" when it holds none or no text).
std::wstring bagText(IPropertyBag* bag, const wchar_t* name)
{
    VARIANT v;
    if (!bag || FAILED(bag->Read(name, &v, nullptr)) || v.vt != VT_BSTR)
        return {};
    return v.bstrVal.str();
}

// A session with its engine, as the scan processor makes it.
struct Session {
    CPixop_I* s = nullptr;
    long hr = -1;
    Session() { s = CPixop_I::Creator(true, &hr); }
    ~Session()
    {
        if (s)
            s->Release();
    }
    CPixop_I* operator->() const { return s; }
};

class PixopEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvrtest::qtApp();
        caller.Create();
    }
    // A bag of the engine with the given texts and sub-bags.
    static ComPtr<IPropertyBag> bag(IKiln* kiln, std::initializer_list<std::pair<const wchar_t*, VARIANT>> values)
    {
        ComPtr<IPropertyBag> out;
        EXPECT_EQ(kiln->CreatePropertyBag(out.put()), S_OK);
        for (const auto& [name, value] : values) {
            VARIANT copy = value;
            out->Write(name, &copy);
        }
        return out;
    }
    Caller caller;
};

} // namespace

TEST_F(PixopEngine, WithoutTheEngineClassThereIsNoSession)
{
    long hr = 0;
    EXPECT_EQ(CPixop_I::Creator(true, &hr), nullptr);
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CPixop_I::Creator(false, nullptr), nullptr);
}

TEST_F(PixopEngine, InitWithoutAdviseAndTheRelease)
{
    registerEngines();
    auto session = plat::com::makeObject<CPixop_I>();
    ASSERT_EQ(session->Init(false), S_OK);
    EXPECT_EQ(session->AdviseState(), -1);
    EXPECT_EQ(session->ActionFlags(), 0);
    // Not connected: the release gives Terminate's answer.
    EXPECT_EQ(session->ReleaseEngine(), S_OK);
    EXPECT_EQ(session->Kiln(), nullptr);
    EXPECT_EQ(session->ReleaseEngine(), E_FAIL);

    Session connected;
    ASSERT_NE(connected.s, nullptr);
    EXPECT_EQ(connected.hr, 0);
    EXPECT_EQ(connected->AdviseState(), 0);
}

TEST_F(PixopEngine, ScanRectangles)
{
    auto session = plat::com::makeObject<CPixop_I>();
    struct Case {
        float h, w;
        long maxW, maxH;
        bool adf;
        PaperRect want;
    } cases[] = {
        // Not upright: the feeder centres across, the flatbed keeps the origin corner.
        {11.69f, 8.27f, 8500, 14000, true, {0, 0.115f, 8.385f, 11.69f}},
        {11.69f, 8.27f, 8500, 14000, false, {0, 0, 8.27f, 11.69f}},
        {11, 8.5f, 8500, 14000, true, {0, 0, 8.5f, 11}},
        {11, 8.5f, 8500, 14000, false, {0, 0, 8.5f, 11}},
        // Upright: against the far side, centred in height only in the feeder.
        {8.5f, 11, 14000, 8500, true, {0, 3, 14, 8.5f}},
        {6.5f, 11, 14000, 8500, true, {1, 3, 14, 7.5f}},
        {6.5f, 11, 14000, 8500, false, {0, 3, 14, 6.5f}},
        // No capability answer yet, or one without a size: the origin corner, in the feeder too.
        {11.69f, 8.27f, 0, 0, false, {0, 0, 8.27f, 11.69f}},
        {11.69f, 8.27f, 0, 0, true, {0, 0, 8.27f, 11.69f}},
        {11.69f, 8.27f, 8500, 0, true, {0, 0, 8.27f, 11.69f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxW) + "x" + std::to_string(c.maxH) + (c.adf ? " feeder" : " flatbed"));
        session->SetAdfForTest(c.adf);
        PaperRect r = session->GetScanRect({c.h, c.w}, c.maxW, c.maxH);
        EXPECT_NEAR(r.top, c.want.top, 1e-4);
        EXPECT_NEAR(r.left, c.want.left, 1e-4);
        EXPECT_NEAR(r.right, c.want.right, 1e-4);
        EXPECT_NEAR(r.bottom, c.want.bottom, 1e-4);
    }
}

TEST_F(PixopEngine, SaveFormatsByProfileWordAndTextRecognition)
{
    struct Case {
        const char* word;
        int ocr;
        const wchar_t* want;
    } cases[] = {{"FORMAT_BMP", 0, L"FF_BMP"},     {"FORMAT_M_TIFF", 0, L"FF_TIFF"}, {"FORMAT_PDF", 0, L"FF_PDF"},
                 {"FORMAT_TIFF", 0, L"FF_TIFF"},
                 {"FORMAT_S_TIFF", 0, L"FF_TIFF1P"}, {"FORMAT_PNG", 0, L"FF_PNG"},   {"FORMAT_JPEG", 0, L"FF_JPEG"},
                 {"", 0, L"FF_JPEG"},                {"format_png", 0, L"FF_JPEG"},  {"FORMAT_M_PDF", 0, L"FF_PDF"},
                 {"FORMAT_S_PDF", 0, L"FF_PDF"},     {"FORMAT_S_TIFF", 1, L"FF_TIFF"}, {"FORMAT_JPEG", 1, L"FF_TIFF"}};
    for (const Case& c : cases)
        EXPECT_EQ(CPixop_I::FileFormatOf(c.word, c.ocr), c.want) << c.word << " ocr " << c.ocr;

    // Through the session: the saving bag's texts and the save bit.
    registerEngines();
    for (const Case& c : {cases[3], cases[10], cases[8]}) {
        Session session;
        ASSERT_NE(session.s, nullptr);
        Profile p;
        p.format = c.word;
        p.ocr = c.ocr != 0;
        std::string text = p.xml();
        s2pcseam::tagS2PC_ConnectionInfo record;
        ASSERT_TRUE(session->SetScanProfile(text, 0, &record));
        session->SetWorkingPath(L"/raw/", L"/proc/", L"/dest/");
        ASSERT_EQ(session->SetSaveOption(), S_OK);
        EXPECT_EQ(session->ActionFlags(), Kiln::Action_Save);
        EXPECT_EQ(bagText(session->SavePars(), L"FileFormat"), c.want) << c.word;
        EXPECT_EQ(bagText(session->SavePars(), L"DestFolder"), L"/dest/");
        EXPECT_TRUE(std::regex_match(plat::toUtf8(bagText(session->SavePars(), L"FileNamePrefix")),
                                     std::regex("B_[0-9]{8}_[0-9]{8,9}")));
    }
}

TEST_F(PixopEngine, EnhancementBagsInTheirOrder)
{
    registerEngines();
    struct Case {
        Profile profile;
        std::vector<std::wstring> names;
        long flags;
    } cases[] = {
        {[] { Profile p; p.autoRotate = p.autoColor = true; return p; }(), {L"AutoRotate", L"AutoColor"}, 2},
        {[] { Profile p; p.backgroundRemoval = 0; return p; }(), {L"BackgroundRemoval"}, 2},
        {[] { Profile p; p.backgroundRemoval = 3; return p; }(), {L"BackgroundRemoval"}, 2},
        // Nothing switched on: no processing step, and the step succeeds.
        {Profile{}, {}, 0},
    };
    for (const Case& c : cases) {
        Session session;
        ASSERT_NE(session.s, nullptr);
        std::string text = c.profile.xml();
        s2pcseam::tagS2PC_ConnectionInfo record;
        ASSERT_TRUE(session->SetScanProfile(text, 0, &record));
        session->SetWorkingPath(L"/raw/", L"/proc/", L"/dest/");
        ASSERT_EQ(session->SetEnhanceOption(), S_OK);
        EXPECT_EQ(session->ActionFlags(), c.flags);
        std::vector<std::wstring> names;
        for (const ComPtr<IPropertyBag>& b : session->EnhancementsForTest())
            names.push_back(bagText(b.get(), L"Name"));
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(bagText(session->ProcPars(), L"DestFolder"), L"/proc/");
        EXPECT_EQ(bagText(session->ProcPars(), L"FileNamePrefix"), L"B");
        if (c.profile.backgroundRemoval >= 0) {
            VARIANT level;
            ASSERT_EQ(session->EnhancementsForTest()[0]->Read(L"Level", &level, nullptr), S_OK);
            if (c.profile.backgroundRemoval == 0) {
                EXPECT_EQ(level.vt, VT_EMPTY);
            } else {
                EXPECT_EQ(level.vt, VT_I4);
                EXPECT_EQ(level.lVal, 3);
            }
        }
    }
    // Before a capability query the engine refuses the scan parameters: no bit.
    Session session;
    ASSERT_NE(session.s, nullptr);
    std::string text = Profile{}.xml();
    s2pcseam::tagS2PC_ConnectionInfo record;
    ASSERT_TRUE(session->SetScanProfile(text, 0, &record));
    EXPECT_LT(session->SetScanOption(), 0);
    EXPECT_EQ(session->ActionFlags(), 0);
}

TEST_F(PixopEngine, CapabilityAnswers)
{
    registerEngines();
    Session session;
    ASSERT_NE(session.s, nullptr);
    IKiln* kiln = session->Kiln();
    auto size = [&](VARIANT w, VARIANT h) {
        return VARIANT(ComPtr<IUnknown>(bag(kiln, {{L"W", w}, {L"H", h}}).get()));
    };
    auto caps = [&](const wchar_t* detected, VARIANT ad, VARIANT fb) {
        return VARIANT(
            ComPtr<IUnknown>(bag(kiln, {{L"PaperDetected", VARIANT(detected)}, {L"MaxSizeAD", ad}, {L"MaxSizeFB", fb}}).get()));
    };
    VARIANT pars(ComPtr<IUnknown>(bag(kiln, {{L"Resolution", VARIANT(L"300")}}).get()));
    VARIANT none;
    struct Case {
        const char* what;
        unsigned long hr;
        VARIANT caps;
        VARIANT pars;
        bool adf;
        long w, h;
    } cases[] = {
        {"feeder", 0, caps(L"true", size(L"8.5", L"14"), size(L"1", L"1")), pars, true, 8500, 14000},
        {"flatbed", 0, caps(L"False", size(L"8.5", L"14"), size(L"11.5", L"17.0009")), pars, false, 11500, 17000},
        {"S_FALSE changes nothing", 1, caps(L"TRUE", size(L"2", L"2"), size(L"2", L"2")), pars, true, 1, 2},
        {"no parameter bag", 0, caps(L"TRUE", size(L"2", L"2"), size(L"2", L"2")), none, true, 1, 2},
        {"a W that is a number", 0, caps(L"TRUE", size(1.5, L"2"), size(L"2", L"2")), pars, true, 1, 2},
        {"texts that are no numbers, or too large", 0, caps(L"TRUE", size(L"wide", L"1e300"), none), pars, true,
         0, 0},
        {"no area of the source", 0, caps(L"yes", size(L"2", L"2"), none), pars, false, 1, 2},
        {"an error instead of the bags", static_cast<unsigned long>(E_FAIL), VARIANT::fromError(E_FAIL), none,
         true, 1, 2},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        session->SetAdfForTest(true);
        session->SetMaxSizeForTest(1, 2);
        EXPECT_EQ(session->StartScan(0), S_OK); // resets the event
        EXPECT_EQ(session->WaitEvent(0), 258);
        EXPECT_EQ(session->OnGetCaps(c.hr, &c.caps, &c.pars, &none, &none), S_OK);
        EXPECT_EQ(session->WaitEvent(0), 0);
        EXPECT_EQ(session->Adf(), c.adf);
        EXPECT_EQ(session->MaxSizeW(), c.w);
        EXPECT_EQ(session->MaxSizeH(), c.h);
    }
    EXPECT_EQ(ThousandthsOfInch(L" 8.5"), 8500);
    EXPECT_EQ(ThousandthsOfInch(L"-0.0019"), -1);
    EXPECT_EQ(ThousandthsOfInch(L"8,5"), 8000);
    EXPECT_EQ(ThousandthsOfInch(L""), 0);
}

TEST_F(PixopEngine, SavedFilesAndTheJobsEnd)
{
    auto session = plat::com::makeObject<CPixop_I>();
    std::vector<std::wstring> results{L"earlier.jpg"};
    session->SetCaller(caller.handle());
    session->SetResultBuffer(&results);
    fs::path dir = qvrtest::currentHome().tmp() / "saved";
    fs::create_directories(dir);
    std::vector<std::wstring> files;
    for (const char* name : {"Scan.tif", "Scan(2).tif", "Scan(3).tif"}) {
        std::ofstream(dir / name) << "page";
        files.push_back(plat::fromUtf8((dir / name).string()));
    }
    session->OnPageDone(Kiln::Action_Scan, 1, BSTR(L"/raw/B_0001.tif"));
    session->OnPageDone(Kiln::Action_Proc, 1, BSTR(L"/proc/B_p0001.tif"));
    for (std::size_t i = 0; i < files.size(); ++i)
        session->OnPageDone(Kiln::Action_Save, static_cast<unsigned long>(i + 1), BSTR(files[i]));
    EXPECT_EQ(session->Files(), files);
    fs::remove(dir / "Scan(2).tif");
    VARIANT none;
    // A scanner fault ends the job like a success: the files that exist stay, in order.
    session->StartScan(0);
    EXPECT_EQ(session->OnCompleted(static_cast<unsigned long>(Kiln::E_KILN_VF_DOCUMENT_JAM), &none, &none, &none),
              S_OK);
    EXPECT_EQ(session->WaitEvent(0), 0);
    EXPECT_EQ(session->Files(), (std::vector<std::wstring>{files[0], files[2]}));

    // An event already set: the wait returns at once, leaving the queue alone.
    const int before = caller.others;
    plat::postMessage(caller.handle(), 0x8001, 0, 0);
    session->WaitForEngine();
    EXPECT_EQ(caller.others, before);
    EXPECT_EQ(session->FinishScanJob(), 1);
    EXPECT_EQ(results, (std::vector<std::wstring>{L"earlier.jpg", L"Scan.tif", L"Scan(3).tif"}));
    pump(100);
    EXPECT_EQ(caller.finished, 1);
    EXPECT_EQ(caller.others, before + 1);
}

TEST_F(PixopEngine, AJobEndingInEFailEndsTheWaitWithOneMessage)
{
    auto session = plat::com::makeObject<CPixop_I>();
    std::vector<std::wstring> results;
    session->SetCaller(caller.handle());
    session->SetResultBuffer(&results);
    session->OnPageDone(Kiln::Action_Save, 1, BSTR(L"/nowhere/Scan.pdf"));
    session->StartScan(0);
    // The engine's completion arrives while the owner waits.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            VARIANT none, error(L"##err_write_file##");
            EXPECT_EQ(session->OnCompleted(static_cast<unsigned long>(E_FAIL), &none, &none, &error), E_FAIL);
        },
        Qt::QueuedConnection);
    session->WaitForEngine();
    EXPECT_TRUE(session->Files().empty());
    session->FinishScanJob();
    pump(200);
    EXPECT_EQ(caller.finished, 1);
    EXPECT_TRUE(results.empty());
}

TEST_F(PixopEngine, TheSinkMapChecksTypes)
{
    auto session = plat::com::makeObject<CPixop_I>();
    ComPtr<IDispatch> sink;
    ASSERT_EQ(session->QueryInterface(DIID__IKilnEvents, sink.putVoid()), S_OK);
    UINT count = 7;
    EXPECT_EQ(sink->GetTypeInfoCount(&count), E_NOTIMPL);
    // OnPageDone(4, 1, path): rgvarg holds the last argument first.
    VARIANT args[3] = {VARIANT(L"/out/Scan.jpg"), VARIANT(LONG(1)), VARIANT(LONG(Kiln::Action_Save))};
    DISPPARAMS params{args, nullptr, 3, 0};
    VARIANT result;
    EXPECT_EQ(sink->Invoke(Kiln::DISPID_PAGE_DONE, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr,
                           nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(session->Files(), std::vector<std::wstring>{L"/out/Scan.jpg"});
    args[1] = VARIANT(1.0);
    UINT bad = 9;
    EXPECT_EQ(sink->Invoke(Kiln::DISPID_PAGE_DONE, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, &bad),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(bad, 1u);
    params.cArgs = 2;
    EXPECT_EQ(sink->Invoke(Kiln::DISPID_PAGE_DONE, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr,
                           nullptr),
              DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(sink->Invoke(7, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
}

namespace {

// How often a text occurs in another.
std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Whole jobs on SANE's test backend.
class PixopEngineJob : public PixopEngine {
protected:
    void SetUp() override
    {
        if (!qvrtest::SaneLab::available())
            GTEST_SKIP() << "SANE's test backend is not installed";
        PixopEngine::SetUp();
        lab = std::make_unique<qvrtest::SaneLab>();
        root = qvrtest::currentHome().tmp() / "job";
        for (const char* d : {"raw", "proc", "dest"})
            fs::create_directories(root / d);
    }
    void TearDown() override
    {
        for (const char* v : {"PICTOR_SANE_SHEETS", "PICTOR_SANE_TEST"})
            ::unsetenv(v);
    }
    // The scan processor's engine-session branch: 0 after the last step, 1 when a step failed (the
    // step's name in `failed`). The session is released either way.
    int runBranch(const Profile& profile, long* flags = nullptr)
    {
        CPixop_I* session = CPixop_I::Creator(true, nullptr);
        if (!session) {
            failed = "Creator";
            return 1;
        }
        auto step = [&](const char* name, long hr) {
            if (hr < 0)
                failed = name;
            return hr >= 0;
        };
        session->SetCaller(caller.handle());
        session->SetResultBuffer(&results);
        session->SetWorkingPath(plat::fromUtf8((root / "raw").string() + "/"),
                                plat::fromUtf8((root / "proc").string() + "/"),
                                plat::fromUtf8((root / "dest").string() + "/"));
        std::string text = profile.xml();
        s2pcseam::tagS2PC_ConnectionInfo record;
        std::strcpy(record.arcDeviceRegPath, "Software\\TavS2PC2\\0001");
        std::wstring key = plat::fromUtf8(record.arcDeviceRegPath);
        if (std::size_t first = key.find(L'\\'); first != std::wstring::npos && key[first + 1] != L'\\')
            key = std::regex_replace(key, std::wregex(L"\\\\"), L"\\\\");
        bool ok = session->SetScanProfile(text, 0, &record) || step("SetScanProfile", -1);
        ok = ok && step("SetAppKey", session->SetAppKey(key)) &&
             step("CheckLoadedPapaer", session->CheckLoadedPapaer()) &&
             step("GetCapability", session->GetCapability());
        if (ok)
            session->WaitForEngine();
        ok = ok && step("ClearAllParams", session->ClearAllParams()) &&
             step("CheckLoadedPapaer", session->CheckLoadedPapaer()) &&
             step("SetScanOption", session->SetScanOption()) &&
             step("SetEnhanceOption", session->SetEnhanceOption()) &&
             step("SetSaveOption", session->SetSaveOption());
        if (flags)
            *flags = session->ActionFlags();
        ok = ok && step("StartScan", session->StartScan());
        if (ok) {
            session->WaitForEngine();
            session->FinishScanJob();
        }
        session->Release();
        return ok ? 0 : 1;
    }
    // Waits for a second report a little while after the first.
    void settle() { pump(300); }
    // The files of a folder.
    static std::vector<std::string> filesIn(const fs::path& dir)
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<qvrtest::SaneLab> lab;
    fs::path root;
    std::vector<std::wstring> results;
    std::string failed;
};

} // namespace

TEST_F(PixopEngineJob, ThreeSheetsToSingleTiffsWithRotationAndBackgroundRemoval)
{
    registerEngines();
    ::setenv("PICTOR_SANE_SHEETS", "3", 1);
    Profile p;
    p.format = "FORMAT_S_TIFF";
    p.autoRotate = true;
    p.backgroundRemoval = 0;
    long flags = 0;
    ASSERT_EQ(runBranch(p, &flags), 0) << failed;
    settle();
    EXPECT_EQ(flags, 7);
    EXPECT_EQ(caller.finished, 1);
    ASSERT_EQ(results.size(), 3u);
    const std::wstring base = results[0].substr(0, results[0].size() - 4);
    EXPECT_TRUE(std::regex_match(plat::toUtf8(base), std::regex("B_[0-9]{8}_[0-9]{8,9}")));
    EXPECT_EQ(results[0], base + L".tif");
    EXPECT_EQ(results[1], base + L"(2).tif");
    EXPECT_EQ(results[2], base + L"(3).tif");
    for (const std::wstring& name : results) {
        std::string info = toolOutput("/usr/bin/tiffinfo", {(root / "dest" / plat::toUtf8(name)).string()});
        EXPECT_EQ(occurrences(info, "TIFF Directory"), 1u) << info;
    }
    EXPECT_EQ(filesIn(root / "dest").size(), 3u);
    EXPECT_TRUE(filesIn(root / "raw").empty()) << "the scans are deleted";
    EXPECT_TRUE(filesIn(root / "proc").empty()) << "the processed pages are deleted";
}

TEST_F(PixopEngineJob, ThreeSheetsToOnePdfWithoutEnhancements)
{
    registerEngines();
    ::setenv("PICTOR_SANE_SHEETS", "3", 1);
    Profile p;
    p.format = "FORMAT_PDF";
    long flags = 0;
    ASSERT_EQ(runBranch(p, &flags), 0) << failed;
    settle();
    EXPECT_EQ(flags, 5);
    EXPECT_EQ(caller.finished, 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].substr(results[0].size() - 4), L".pdf");
    std::string info = toolOutput("/usr/bin/pdfinfo", {(root / "dest" / plat::toUtf8(results[0])).string()});
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+3\\n"))) << info;
    EXPECT_TRUE(filesIn(root / "raw").empty());
}

TEST_F(PixopEngineJob, TextRecognitionGivesOneMultiPageTiff)
{
    registerEngines();
    ::setenv("PICTOR_SANE_SHEETS", "2", 1);
    Profile p;
    p.format = "FORMAT_JPEG";
    p.ocr = true;
    ASSERT_EQ(runBranch(p), 0) << failed;
    settle();
    EXPECT_EQ(caller.finished, 1);
    ASSERT_EQ(results.size(), 1u);
    std::string info = toolOutput("/usr/bin/tiffinfo", {(root / "dest" / plat::toUtf8(results[0])).string()});
    EXPECT_EQ(occurrences(info, "TIFF Directory"), 2u) << info;
}

TEST_F(PixopEngineJob, AJamOnTheSecondSheetEndsTheWaitWithOneMessage)
{
    registerEngines();
    ::setenv("PICTOR_SANE_SHEETS", "3", 1);
    ::setenv("PICTOR_SANE_TEST", "2:read-return-value=SANE_STATUS_JAMMED", 1);
    Profile p;
    p.format = "FORMAT_S_TIFF";
    ASSERT_EQ(runBranch(p), 0) << failed;
    settle();
    EXPECT_EQ(caller.finished, 1);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(filesIn(root / "raw").empty());
}

TEST_F(PixopEngineJob, AFailingSaveWithEFailEndsTheWaitWithOneMessage)
{
    // A copy of the library whose save template fails without naming an error.
    fs::path dir = qvrtest::currentHome().root() / "mill";
    fs::create_directories(dir);
    const fs::path built(QVR_IMAGEMILL);
    for (const char* name : {"ImageMill.so", "GetCaps.lua", "CheckPaper.lua", "Scan.lua", "Proc.lua"})
        fs::copy_file(built.parent_path() / name, dir / name);
    std::ofstream(dir / "Save.lua") << "--@@completion SaveEnd\nprint('SaveEnd:FAIL')\n";
    registerEngines((dir / "ImageMill.so").c_str());
    ::setenv("PICTOR_SANE_SHEETS", "1", 1);
    Profile p;
    p.format = "FORMAT_PNG";
    ASSERT_EQ(runBranch(p), 0) << failed;
    settle();
    EXPECT_EQ(caller.finished, 1);
    EXPECT_TRUE(results.empty());
}
