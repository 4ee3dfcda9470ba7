// Text recognition of a light job's pages through the Keshen wrapper over Tesseract: the document
// that holds the page's sentence, the sources deleted as the profile asks, a failed recognition
// keeping the scan, and no recognition at all without the wrapper.
#include "OcrFixture.h"
#include "OcrPage.h"
#include "PageConversion.h"
#include "ProcessorFixtures.h"

#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/qtapp.h"

#include <plat/clock.h>
#include <wrapKeshenOCR/wrapKeshenOCRLib.h>

#include <atomic>

#include <sys/resource.h>
#include <tiffio.h>

#include <plat/library.h>
#include <plat/text.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class Ocr : public OcrFixture {
protected:
    static void RegisterKeshen()
    {
        static plat::SharedLibrary lib(QVR_WRAPKESHENOCR);
        using RegisterFn = HRESULT (*)();
        ASSERT_EQ(lib.function<RegisterFn>("DllRegisterServer")(), S_OK);
    }
    // A light job's processor whose session reported these pages.
    ComPtr<CS2PCScanProcessor> Job(const std::vector<std::wstring>& pages)
    {
        auto p = plat::com::makeObject<CS2PCScanProcessor>();
        p->create();
        tagS2PC_ConnectionInfo record{};
        std::string text = s2pctest::ProfileText({.saveTo = save.string(),
                                                  .ocr = "1",
                                                  .ocrLanguage = "1",
                                                  .ocrFormat = "14",
                                                  .deleteOnOcr = "1",
                                                  .scanMethod = "Light Pixop",
                                                  .keshen = "1"});
        EXPECT_TRUE(p->SetScanProfile(text, 0, &record));
        *p->ResultFiles() = pages;
        return p;
    }
};

// A Keshen wrapper whose recognition never gets past half way.
std::atomic<int> g_cancels{0};

class StuckKeshen final : public plat::com::ComObject<IKeshenOCRWrapper> {
public:
    HRESULT GetTypeInfoCount(UINT* n) override { return n ? (*n = 0, S_OK) : E_POINTER; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT InitOCR(LONG, LONG) override { return S_OK; }
    HRESULT StartOCR(LONG, SAFEARRAY**) override { return S_OK; }
    HRESULT SetOutputFilename(const BSTR&) override { return S_OK; }
    HRESULT GetProgressPercent(LONG* percent) override
    {
        *percent = 50;
        return S_OK;
    }
    HRESULT CancelOCR() override
    {
        ++g_cancels;
        return S_OK;
    }
    HRESULT IsWordOutputSupported(unsigned char* s) override { return s ? (*s = 0, S_OK) : E_POINTER; }
};

} // namespace

TEST_F(Ocr, AStuckRecognitionIsCancelledAfterTwoMinutesAndTheScanKept)
{
    plat::com::ClassRegistrar<StuckKeshen> keshen{CLSID_KeshenOCRWrapper};
    g_cancels = 0;
    std::ofstream(save / "Scan_1.png") << "page";
    auto p = Job({L"Scan_1.png"});
    auto clock = std::make_shared<qvrtest::FakeClock>();
    auto saved = plat::setClock(clock);
    const std::uint64_t began = clock->nowMs();
    std::vector<std::wstring> out;
    p->DoOCR(out);
    const std::uint64_t waited = clock->nowMs() - began;
    plat::setClock(saved);
    EXPECT_GE(waited, 120000u);
    EXPECT_EQ(g_cancels, 1);
    EXPECT_EQ(out, (std::vector<std::wstring>{L"Scan_1.png"}));
    EXPECT_TRUE(fs::exists(save / "Scan_1.png"));
}

TEST_F(Ocr, APagesSentenceEndsUpInTheDocumentAndTheSourceGoes)
{
    RegisterKeshen();
    ocrtest::drawPage(save / "Scan_1.png");
    auto p = Job({L"Scan_1.png"});
    std::vector<std::wstring> out;
    p->DoOCR(out);
    EXPECT_EQ(out, (std::vector<std::wstring>{L"Scan_1.txt"}));
    EXPECT_NE(Read(save / "Scan_1.txt").find("foxes"), std::string::npos) << Read(save / "Scan_1.txt");
    EXPECT_FALSE(fs::exists(save / "Scan_1.png")) << "deleteonocr";
}

TEST_F(Ocr, AFailedRecognitionKeepsTheScan)
{
    RegisterKeshen();
    std::ofstream(save / "Scan_1.png") << "not a picture";
    auto p = Job({L"Scan_1.png"});
    std::vector<std::wstring> out;
    p->DoOCR(out);
    EXPECT_EQ(out, (std::vector<std::wstring>{L"Scan_1.png"}));
    EXPECT_TRUE(fs::exists(save / "Scan_1.png"));
}

// The pages go on as the scan's images, and the user hears that no text was read.
TEST_F(Ocr, KeshenMarkedButAbsentHandsThePagesOnAndSaysSo)
{
    ocrtest::drawPage(save / "Scan_1.png");
    auto p = Job({L"Scan_1.png"});
    std::vector<std::wstring> out;
    p->DoOCR(out);
    EXPECT_EQ(out, std::vector<std::wstring>{L"Scan_1.png"});
    EXPECT_TRUE(fs::exists(save / "Scan_1.png"));
    EXPECT_EQ(
        plat::toUtf8(p->JobNote()),
        "The text could not be read (no text recognition is installed): the pages were saved as images.");
}

namespace {

// The process's peak resident memory so far, in MB.
long PeakMb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

// A page file of a few bytes declaring 20000 x 20000 colour pixels is refused before it is read, so
// the OCR's page conversion does not allocate for it (60000 x 60000 would end the program).
TEST(OcrPageConversion, APageDeclaringMoreThanItHoldsIsNotRead)
{
    const fs::path dir = fs::path(::testing::TempDir()) / ("ocr_pages_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path page = dir / "page.tif";
    TIFF* t = TIFFOpen(page.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 20000u);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 20000u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 20000u);
    char coded[4] = {static_cast<char>(0x80), 0, 0, 0};
    TIFFWriteRawStrip(t, 0, coded, sizeof coded);
    TIFFClose(t);
    const long before = PeakMb();
    EXPECT_FALSE(pageconv::SaveAsJpeg(page, dir / "page.jpg"));
    EXPECT_FALSE(pageconv::SaveAsBmp(page, dir / "page.bmp"));
    EXPECT_LT(PeakMb() - before, 512) << "the declared image was allocated";
    EXPECT_FALSE(fs::exists(dir / "page.jpg"));
    fs::remove_all(dir);
}
