// Templates beside a copy of ImageMill.so: the paper check and a capability query run the files
// that lie beside the library the object came from.
#include "EngineTestSupport.h"
#include "EventSink.h"
#include "imagemill/ImageMillLib.h"

#include "plat/com_connection.h"
#include "plat/library.h"
#include "plat/path.h"
#include "plat/text.h"
#include "qvrtest/sanelab.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>("imagemill_engine_tests"), nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

} // namespace

TEST(Templates, BesideTheLibrary)
{
    app();
    static plat::SharedLibrary broker(QVR_PICTORBROKER);
    using InstallFn = HRESULT (*)(BOOL, const wchar_t*);
    ASSERT_EQ(broker.function<InstallFn>("DllInstall")(TRUE, L"user"), S_OK);
    scanframe::test::LibraryCopy copy(QVR_IMAGEMILL, "ImageMill.so");
    ComPtr<IKiln2> kiln = scanframe::test::createFrom<IKiln2>(copy.lib, CLSID_Kiln);
    ASSERT_TRUE(kiln);
    ASSERT_EQ(kiln->Initialize(), S_OK);
    ASSERT_EQ(kiln->SetAppKey(L"HKCU\\Scan"), S_OK);
    // No template beside the library: the check and the query fail instead of running another script.
    EXPECT_EQ(kiln->CheckPaperLoaded(), E_FAIL);
    EXPECT_EQ(kiln->Start(Kiln::Action_GetCaps), E_FAIL);

    std::ofstream(copy.dir / "CheckPaper.lua") << "--@@completion DONE\r\nprint('key ' .. ${AppKey})\r\n"
                                                  "print('Paper LOADED') print('DONE:OK')\r\n";
    EXPECT_EQ(kiln->CheckPaperLoaded(), S_OK);
    std::ofstream(copy.dir / "CheckPaper.lua")
        << "--@@completion DONE\nprint('Paper EMPTY') print('DONE:OK')\n";
    EXPECT_EQ(kiln->CheckPaperLoaded(), S_FALSE);

    std::ofstream(copy.dir / "GetCaps.lua") << "--@@completion DONE\nprint('#RES#Scanners#~1#Name#Model A')\n"
                                               "print('#RES#Pars#Resolution#300') print('DONE:OK')\n";
    auto sink = plat::com::makeObject<scanframe::test::EventSink>(DIID__IKilnEvents);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(kiln.as<IConnectionPointContainer>()->FindConnectionPoint(DIID__IKilnEvents, point.put()),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink.get(), &cookie), S_OK);
    ASSERT_EQ(kiln->Start(Kiln::Action_GetCaps), S_OK);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sink->calls(Kiln::DISPID_GET_CAPS).empty() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    auto got = sink->calls(Kiln::DISPID_GET_CAPS);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].args[4].lVal, S_OK);
    ComPtr<IPropertyBag> pars;
    ASSERT_EQ(kiln->GetScanParams(pars.put()), S_OK);
    VARIANT prefix;
    pars->Read(L"FileNamePrefix", &prefix, nullptr);
    EXPECT_EQ(prefix.bstrVal, L"tmp");
    // Idle again: a second query is accepted.
    EXPECT_EQ(kiln->Start(Kiln::Action_GetCaps), S_OK);
    until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sink->calls(Kiln::DISPID_GET_CAPS).size() < 2 && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(sink->calls(Kiln::DISPID_GET_CAPS).size(), 2u);
    point->Unadvise(cookie);
    EXPECT_EQ(kiln->Terminate(), S_OK);
}

TEST(Templates, OursAskTheTestBackend)
{
    if (!qvrtest::SaneLab::available())
        GTEST_SKIP() << "SANE's test backend is not installed";
    app();
    qvrtest::SaneLab lab;
    ::setenv("PICTOR_SANE_SHEETS", "2", 1);
    static plat::SharedLibrary broker(QVR_PICTORBROKER);
    using InstallFn = HRESULT (*)(BOOL, const wchar_t*);
    ASSERT_EQ(broker.function<InstallFn>("DllInstall")(TRUE, L"user"), S_OK);
    scanframe::test::LibraryCopy copy(QVR_IMAGEMILL, "ImageMill.so");
    for (const char* name : {"GetCaps.lua", "CheckPaper.lua"})
        std::filesystem::copy_file(std::filesystem::path(QVR_IMAGEMILL_TEMPLATES) / name, copy.dir / name);
    ComPtr<IKiln2> kiln = scanframe::test::createFrom<IKiln2>(copy.lib, CLSID_Kiln);
    ASSERT_TRUE(kiln);
    ASSERT_EQ(kiln->Initialize(), S_OK);
    ASSERT_EQ(kiln->SetAppKey(L"HKCU\\Software\\TavS2PC2\\0001"), S_OK);
    EXPECT_EQ(kiln->CheckPaperLoaded(), S_OK);

    auto sink = plat::com::makeObject<scanframe::test::EventSink>(DIID__IKilnEvents);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(kiln.as<IConnectionPointContainer>()->FindConnectionPoint(DIID__IKilnEvents, point.put()),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink.get(), &cookie), S_OK);
    ASSERT_EQ(kiln->Start(Kiln::Action_GetCaps), S_OK);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (sink->calls(Kiln::DISPID_GET_CAPS).empty() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    auto got = sink->calls(Kiln::DISPID_GET_CAPS);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].args[4].lVal, S_OK);
    ComPtr<IPropertyBag> pars;
    ASSERT_EQ(kiln->GetScanParams(pars.put()), S_OK);
    VARIANT prefix, preview, resolution;
    pars->Read(L"FileNamePrefix", &prefix, nullptr);
    pars->Read(L"Preview", &preview, nullptr);
    pars->Read(L"Resolution", &resolution, nullptr);
    EXPECT_EQ(prefix.bstrVal, L"tmp");
    EXPECT_EQ(preview.bstrVal, L"false");
    EXPECT_EQ(resolution.bstrVal, L"300");
    point->Unadvise(cookie);
    EXPECT_EQ(kiln->Terminate(), S_OK);
    ::unsetenv("PICTOR_SANE_SHEETS");
}

namespace {

// A Kiln object from a copy of the library with all our templates beside it, connected to a sink,
// after a capability query on the test backend.
struct TemplateJob {
    scanframe::test::LibraryCopy copy{QVR_IMAGEMILL, "ImageMill.so"};
    ComPtr<IKiln2> kiln;
    ComPtr<scanframe::test::EventSink> sink = plat::com::makeObject<scanframe::test::EventSink>(DIID__IKilnEvents);
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    std::filesystem::path root = qvrtest::currentHome().root() / "job";

    explicit TemplateJob(std::initializer_list<const char*> templates = {"GetCaps.lua", "CheckPaper.lua", "Scan.lua",
                                                                         "Preview.lua", "Proc.lua", "Stitch.lua",
                                                                         "Save.lua"})
    {
        for (const char* name : templates)
            std::filesystem::copy_file(std::filesystem::path(QVR_IMAGEMILL_TEMPLATES) / name, copy.dir / name);
        for (const char* d : {"scan", "proc", "out", "prev"})
            std::filesystem::create_directories(root / d);
        kiln = scanframe::test::createFrom<IKiln2>(copy.lib, CLSID_Kiln);
    }
    ~TemplateJob()
    {
        if (point)
            point->Unadvise(cookie);
        if (kiln)
            kiln->Terminate();
    }
    // Initialized, connected, capabilities asked for.
    bool ready()
    {
        if (!kiln || kiln->Initialize() != S_OK || kiln->SetAppKey(L"HKCU\\Software\\TavS2PC2\\0001") != S_OK ||
            kiln.as<IConnectionPointContainer>()->FindConnectionPoint(DIID__IKilnEvents, point.put()) != S_OK ||
            point->Advise(sink.get(), &cookie) != S_OK || kiln->Start(Kiln::Action_GetCaps) != S_OK)
            return false;
        return waitFor(Kiln::DISPID_GET_CAPS, 1);
    }
    // Runs the event loop until `count` events of the DISPID arrived.
    bool waitFor(DISPID id, std::size_t count, int seconds = 60)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (sink->calls(id).size() < count && std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return sink->calls(id).size() >= count;
    }
    // Scan parameters: grey pages at 75 dots per inch from the feeder into the scan folder.
    HRESULT setScan(bool preview = false)
    {
        ComPtr<IPropertyBag> pars;
        if (HRESULT hr = kiln->GetScanParams(pars.put()); FAILED(hr))
            return hr;
        const std::pair<const wchar_t*, VARIANT> values[] = {
            {L"Preview", VARIANT(LONG(preview ? 1 : 0))},
            {L"PreviewFolder", VARIANT(plat::toWide(root / "prev"))},
            {L"DestFolder", VARIANT(plat::toWide(root / "scan"))},
            {L"FileNamePrefix", VARIANT(L"S")},
            {L"PaperSource", VARIANT(L"ADF")},
            {L"ColorMode", VARIANT(L"TWPT_GRAY")},
            {L"Resolution", VARIANT(L"75")},
            {L"RectL", VARIANT(0.0)},
            {L"RectT", VARIANT(0.0)},
            {L"RectR", VARIANT(8.5)},
            {L"RectB", VARIANT(11.0)}};
        for (const auto& [name, value] : values) {
            VARIANT v = value;
            pars->Write(name, &v);
        }
        return kiln->SetScanParams(pars.get());
    }
    // The files of a folder, sorted.
    std::vector<std::string> files(const char* folder) const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(root / folder))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Whether the file begins with the bytes.
bool startsWith(const std::filesystem::path& file, const std::string& magic)
{
    std::ifstream in(file, std::ios::binary);
    std::string head(magic.size(), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    return head == magic;
}

} // namespace

TEST(Templates, ScanThenProcessThreeSheetsOnTheTestBackend)
{
    if (!qvrtest::SaneLab::available())
        GTEST_SKIP() << "SANE's test backend is not installed";
    app();
    qvrtest::SaneLab lab;
    ::setenv("PICTOR_SANE_SHEETS", "3", 1);
    static plat::SharedLibrary broker(QVR_PICTORBROKER);
    using InstallFn = HRESULT (*)(BOOL, const wchar_t*);
    ASSERT_EQ(broker.function<InstallFn>("DllInstall")(TRUE, L"user"), S_OK);
    TemplateJob job;
    ASSERT_TRUE(job.ready());
    ASSERT_EQ(job.setScan(), S_OK);
    ComPtr<IPropertyBag> proc, rotate, blank;
    ASSERT_EQ(job.kiln->CreatePropertyBag(proc.put()), S_OK);
    VARIANT dest(plat::toWide(job.root / "proc")), prefix(L"P");
    proc->Write(L"DestFolder", &dest);
    proc->Write(L"FileNamePrefix", &prefix);
    ASSERT_EQ(job.kiln->GetDefEnhParams(L"AutoRotate", rotate.put()), S_OK);
    ASSERT_EQ(job.kiln->GetDefEnhParams(L"IsBlankPage", blank.put()), S_OK);
    SAFEARRAY algorithms(VT_UNKNOWN);
    algorithms.append(VARIANT(ComPtr<IUnknown>(rotate.get())));
    algorithms.append(VARIANT(ComPtr<IUnknown>(blank.get())));
    const SAFEARRAY none(VT_BSTR);
    ASSERT_EQ(job.kiln->SetProcParams(&none, proc.get(), &algorithms), S_OK);
    ASSERT_EQ(job.kiln->Start(Kiln::Action_Scan | Kiln::Action_Proc), S_OK);
    ASSERT_TRUE(job.waitFor(Kiln::DISPID_COMPLETED, 1));
    auto done = job.sink->calls(Kiln::DISPID_PAGE_DONE);
    ASSERT_EQ(done.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The scan step's pages, then the processing step's, each counted from 1.
        EXPECT_EQ(done[i].args[2].lVal, Kiln::Action_Scan);
        EXPECT_EQ(done[i].args[1].lVal, static_cast<LONG>(i + 1));
        EXPECT_EQ(done[i + 3].args[2].lVal, Kiln::Action_Proc);
        EXPECT_EQ(done[i + 3].args[1].lVal, static_cast<LONG>(i + 1));
        EXPECT_TRUE(std::filesystem::exists(plat::toUtf8(done[i + 3].args[0].bstrVal.str())));
    }
    EXPECT_EQ(job.sink->calls(Kiln::DISPID_COMPLETED)[0].args[3].lVal, S_OK);
    EXPECT_TRUE(job.files("scan").empty()) << "the scans are deleted";
    EXPECT_EQ(job.files("proc").size(), 3u);
    ::unsetenv("PICTOR_SANE_SHEETS");
}

TEST(Templates, APreviewOfTheWholeArea)
{
    if (!qvrtest::SaneLab::available())
        GTEST_SKIP() << "SANE's test backend is not installed";
    app();
    qvrtest::SaneLab lab;
    static plat::SharedLibrary broker(QVR_PICTORBROKER);
    using InstallFn = HRESULT (*)(BOOL, const wchar_t*);
    ASSERT_EQ(broker.function<InstallFn>("DllInstall")(TRUE, L"user"), S_OK);
    TemplateJob job;
    ASSERT_TRUE(job.ready());
    ASSERT_EQ(job.setScan(true), S_OK);
    ASSERT_EQ(job.kiln->Start(Kiln::Action_Scan), S_OK);
    ASSERT_TRUE(job.waitFor(Kiln::DISPID_COMPLETED, 1));
    auto previews = job.sink->calls(Kiln::DISPID_PREVIEW);
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].args[1].lVal, 100);
    const std::wstring path = previews[0].args[0].bstrVal.str();
    EXPECT_EQ(path, plat::toWide(job.root / "prev") + L"/prev_100.jpg");
    EXPECT_TRUE(startsWith(job.root / "prev" / "prev_100.jpg", "\xFF\xD8"));
    EXPECT_TRUE(job.sink->calls(Kiln::DISPID_PAGE_DONE).empty());
}

TEST(Templates, SaveFormatsAfterAScan)
{
    if (!qvrtest::SaneLab::available())
        GTEST_SKIP() << "SANE's test backend is not installed";
    app();
    qvrtest::SaneLab lab;
    static plat::SharedLibrary broker(QVR_PICTORBROKER);
    using InstallFn = HRESULT (*)(BOOL, const wchar_t*);
    ASSERT_EQ(broker.function<InstallFn>("DllInstall")(TRUE, L"user"), S_OK);
    struct Case {
        const wchar_t* format;
        std::vector<std::string> files;
        std::string magic;
        HRESULT result;
    } cases[] = {
        {L"FF_BMP", {"Out(2).bmp", "Out.bmp"}, "BM", S_OK},
        {L"FF_JPEG", {"Out(2).jpg", "Out.jpg"}, "\xFF\xD8", S_OK},
        {L"FF_PNG", {"Out(2).png", "Out.png"}, "\x89PNG", S_OK},
        {L"FF_TIFF1P", {"Out(2).tif", "Out.tif"}, "II*", S_OK},
        {L"FF_TIFF", {"Out.tif"}, "II*", S_OK},
        {L"FF_PDF", {"Out.pdf"}, "%PDF", S_OK},
        {L"FF_J2K", {}, "", Kiln::E_KILN_SIE_UNSUPPORTED_IMAGE_FORMAT},
        {L"FF_XPS", {}, "", Kiln::E_KILN_SIE_UNSUPPORTED_IMAGE_FORMAT},
        {L"FF_EPUB", {}, "", Kiln::E_KILN_SIE_UNSUPPORTED_IMAGE_FORMAT},
    };
    TemplateJob job;
    ASSERT_TRUE(job.ready());
    std::size_t jobs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.format));
        ::setenv("PICTOR_SANE_SHEETS", "2", 1);
        std::filesystem::remove_all(job.root / "out");
        std::filesystem::create_directories(job.root / "out");
        ASSERT_EQ(job.setScan(), S_OK);
        ComPtr<IPropertyBag> save;
        ASSERT_EQ(job.kiln->CreatePropertyBag(save.put()), S_OK);
        VARIANT dest(plat::toWide(job.root / "out")), prefix(L"Out"), format(c.format), quality(LONG(75));
        save->Write(L"DestFolder", &dest);
        save->Write(L"FileNamePrefix", &prefix);
        save->Write(L"FileFormat", &format);
        save->Write(L"JpegCompression", &quality);
        const SAFEARRAY none(VT_BSTR);
        ASSERT_EQ(job.kiln->SetSaveParams(&none, save.get()), S_OK);
        ASSERT_EQ(job.kiln->Start(Kiln::Action_Scan | Kiln::Action_Save), S_OK);
        ASSERT_TRUE(job.waitFor(Kiln::DISPID_COMPLETED, ++jobs));
        EXPECT_EQ(job.sink->calls(Kiln::DISPID_COMPLETED).back().args[3].lVal, c.result);
        EXPECT_EQ(job.files("out"), c.files);
        for (const std::string& f : c.files)
            EXPECT_TRUE(startsWith(job.root / "out" / f, c.magic)) << f;
        EXPECT_TRUE(job.files("scan").empty());
    }
    ::unsetenv("PICTOR_SANE_SHEETS");
}

TEST(Templates, StitchPutsTheScannedPagesOneUnderAnother)
{
    if (!qvrtest::SaneLab::available())
        GTEST_SKIP() << "SANE's test backend is not installed";
    app();
    qvrtest::SaneLab lab;
    ::setenv("PICTOR_SANE_SHEETS", "2", 1);
    static plat::SharedLibrary broker(QVR_PICTORBROKER);
    using InstallFn = HRESULT (*)(BOOL, const wchar_t*);
    ASSERT_EQ(broker.function<InstallFn>("DllInstall")(TRUE, L"user"), S_OK);
    TemplateJob job;
    ASSERT_TRUE(job.ready());
    ASSERT_EQ(job.setScan(), S_OK);
    const SAFEARRAY none(VT_BSTR);
    ComPtr<IPropertyBag> stitch;
    ASSERT_EQ(job.kiln->CreatePropertyBag(stitch.put()), S_OK);
    VARIANT dest(plat::toWide(job.root / "out")), prefix(L"Long");
    stitch->Write(L"DestFolder", &dest);
    stitch->Write(L"FileNamePrefix", &prefix);
    ASSERT_EQ(job.kiln->SetStitchParams(&none, stitch.get()), S_OK);
    ASSERT_EQ(job.kiln->Start(Kiln::Action_Scan | Kiln::Action_Stitch), S_OK);
    ASSERT_TRUE(job.waitFor(Kiln::DISPID_COMPLETED, 1));
    EXPECT_EQ(job.sink->calls(Kiln::DISPID_COMPLETED)[0].args[3].lVal, S_OK);
    auto info = job.sink->calls(Kiln::DISPID_INFO);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].args[1].lVal, Kiln::Action_Stitch);
    EXPECT_EQ(info[0].args[0].bstrVal, L"2 pages stitched");
    auto done = job.sink->calls(Kiln::DISPID_PAGE_DONE);
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[2].args[2].lVal, Kiln::Action_Stitch);
    const std::string picture = plat::toUtf8(done[2].args[0].bstrVal.str());
    l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, cmap = 0;
    ASSERT_EQ(pixReadHeader(picture.c_str(), &format, &w, &h, &bps, &spp, &cmap), 0) << picture;
    // Two pages of 8.5 by 11 inches at 75 dots per inch.
    EXPECT_NEAR(w, 638, 2);
    EXPECT_NEAR(h, 2 * 825, 4);
    EXPECT_TRUE(job.files("scan").empty()) << "the pages are deleted, the picture stays";
    EXPECT_TRUE(std::filesystem::exists(picture));
    ::unsetenv("PICTOR_SANE_SHEETS");
}

TEST(Templates, AMissingScanTemplateDoesNotRunThePreviewInstead)
{
    if (!qvrtest::SaneLab::available())
        GTEST_SKIP() << "SANE's test backend is not installed";
    app();
    qvrtest::SaneLab lab;
    static plat::SharedLibrary broker(QVR_PICTORBROKER);
    using InstallFn = HRESULT (*)(BOOL, const wchar_t*);
    ASSERT_EQ(broker.function<InstallFn>("DllInstall")(TRUE, L"user"), S_OK);
    TemplateJob job({"GetCaps.lua", "Preview.lua"});
    ASSERT_TRUE(job.ready());
    ASSERT_EQ(job.setScan(true), S_OK);
    ASSERT_EQ(job.setScan(false), S_OK);
    EXPECT_EQ(job.kiln->Start(Kiln::Action_Scan), E_INVALIDARG);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_TRUE(job.sink->calls(Kiln::DISPID_PREVIEW).empty());
    EXPECT_TRUE(job.files("prev").empty());
}
