// The Zelo OCR wrapper: the scan processor's sequence against the OCR server over Tesseract, and
// transcripts of the commands a recording server is sent (creation by class id only, progress of a
// run, failing pages, a cancel, layouts, JPEG names, zones read back, a release during a run).
#include "EngineTestSupport.h"
#include "OcrPage.h"
#include "RecordingServer.h"

#include "ZeloOCRWrapper/ZeloOCRWrapperLib.h"
#include "plat/folders.h"
#include "plat/library.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using scanframe::test::createFrom;
using zelotest::serverScript;

namespace {

const plat::SharedLibrary& library()
{
    static plat::SharedLibrary lib(QVR_ZELOOCRWRAPPER);
    return lib;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::wstring wide(const fs::path& p)
{
    return plat::fromUtf8(p.string());
}

// Polls as the scan processor does: until a failure or more than 99.
std::pair<LONG, HRESULT> pollToEnd(IZeloOCRWrapper_CALDER* w)
{
    LONG progress = 0;
    HRESULT hr = S_OK;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < end) {
        hr = w->MultiPageQueryOCR(&progress);
        if (FAILED(hr) || progress > 99)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {progress, hr};
}

// Page paths as the BSTR array the interface takes.
std::vector<BSTR> pageNames(const std::vector<fs::path>& pages)
{
    std::vector<BSTR> names;
    for (const fs::path& p : pages)
        names.emplace_back(wide(p));
    return names;
}

std::vector<std::wstring> settingsAnd(LONG language, LONG format, bool layouts = false)
{
    return {L"[hide]",
            L"[interlearn](off)",
            L"[page_deskew](on)",
            L"[display_progress](off)",
            L"[disablewngwrongresol](on)",
            L"[language_ocr](" + std::to_wstring(language) + L")",
            layouts ? L"[pageanalysis](off)" : L"[pageanalysis](on)",
            L"[interlearn](off)",
            L"[new_document]",
            L"[fmttext](" + std::to_wstring(format) + L",1,0)"};
}

const std::vector<std::wstring> kSettings = {L"[hide]", L"[interlearn](off)", L"[page_deskew](on)",
                                             L"[display_progress](off)", L"[disablewngwrongresol](on)"};

// A wrapper opened on the recording server, its Open's commands forgotten.
class RecordedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        serverScript().reset();
        w_ = createFrom<IZeloOCRWrapper_CALDER>(library(), CLSID_ZeloOCRWrapper_CALDER);
        ASSERT_TRUE(w_);
        ASSERT_EQ(w_->Open(), S_OK);
        EXPECT_EQ(serverScript().taken(), kSettings);
        serverScript().reset();
    }
    void TearDown() override
    {
        w_ = nullptr;
        serverScript().reset();
    }
    std::vector<fs::path> pages(int n) const
    {
        std::vector<fs::path> out;
        for (int i = 0; i < n; ++i)
            out.push_back(dir_ / ("p" + std::to_string(i) + ".bmp"));
        return out;
    }

    plat::TraceCapture trace_;
    zelotest::RecordingServerRegistration server_;
    fs::path dir_ = qvrtest::currentHome().root();
    ComPtr<IZeloOCRWrapper_CALDER> w_;
};

} // namespace

TEST_F(RecordedTest, ARunsProgressCommandsAndJpegNames)
{
    EXPECT_TRUE(trace_.contains("CLSIDFromProgID(wcsProgID=QvrOcrServer.Commands.1) Failed!"));
    EXPECT_TRUE(trace_.contains("CLSIDFromProgID(wcsProgID=QvrOcrServer.Commands) Failed!"));
    LONG progress = -1;
    EXPECT_EQ(w_->MultiPageQueryOCR(&progress), S_OK);
    EXPECT_EQ(progress, 100);

    std::vector<LONG> seen;
    IZeloOCRWrapper_CALDER* raw = w_.get();
    serverScript().onCommand = [&seen, raw](const std::wstring& c) {
        if (c.rfind(L"[saveimg_current]", 0) == 0 || c.rfind(L"[input]", 0) == 0) {
            LONG p = 0;
            raw->MultiPageQueryOCR(&p);
            seen.push_back(p);
        }
    };
    tagRCGN_PARAMS params{16, 15, 0, 1};
    ASSERT_EQ(w_->SetParameters(&params), S_OK);
    ASSERT_EQ(w_->SetDocumentFile(BSTR(wide(dir_ / "out/scan.pdf"))), S_OK);
    std::vector<BSTR> names = pageNames(pages(3));
    ASSERT_EQ(w_->MultiPageStartOCR(3, names.data(), nullptr, nullptr), S_OK);
    EXPECT_EQ(pollToEnd(w_.get()), std::make_pair(LONG{100}, S_OK));
    EXPECT_EQ(seen, (std::vector<LONG>{0, 16, 33, 50, 66, 83}));

    std::vector<std::wstring> expected = settingsAnd(0, 15);
    for (int i = 0; i < 3; ++i) {
        expected.push_back(L"[input](" + wide(pages(3)[i]) + L")");
        expected.push_back(L"[scan_multipage]");
        expected.push_back(L"[saveimg_current](" + wide(dir_ / "out") + L"/scan_00" + std::to_wstring(i) +
                           L".jpg,10)");
    }
    expected.push_back(L"[output](" + wide(dir_ / "out/scan.pdf") + L",new)");
    expected.push_back(L"[ocr]");
    EXPECT_EQ(serverScript().taken(), expected);

    // A run of no pages still asks for the document.
    serverScript().reset();
    ASSERT_EQ(w_->MultiPageStartOCR(0, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(pollToEnd(w_.get()), std::make_pair(LONG{100}, S_OK));
    expected = settingsAnd(0, 15);
    expected.push_back(L"[output](" + wide(dir_ / "out/scan.pdf") + L",new)");
    expected.push_back(L"[ocr]");
    EXPECT_EQ(serverScript().taken(), expected);
}

TEST_F(RecordedTest, AFailingPageShowsWhileTheRunGoesOnAndStaysTheResult)
{
    const std::vector<fs::path> three = pages(3);
    const std::wstring second = L"[input](" + wide(three[1]) + L")";
    std::vector<std::pair<LONG, HRESULT>> seen;
    IZeloOCRWrapper_CALDER* raw = w_.get();
    serverScript().answer = [second](const std::wstring& c) {
        return c == second ? std::make_pair(DISP_E_EXCEPTION, false) : std::make_pair(S_OK, true);
    };
    serverScript().onCommand = [&seen, raw,
                                third = L"[input](" + wide(three[2]) + L")"](const std::wstring& c) {
        if (c == third) {
            LONG p = 0;
            const HRESULT hr = raw->MultiPageQueryOCR(&p);
            seen.emplace_back(p, hr);
        }
    };
    tagRCGN_PARAMS params{16, 3, 0, 0};
    ASSERT_EQ(w_->SetParameters(&params), S_OK);
    ASSERT_EQ(w_->SetDocumentFile(BSTR(wide(dir_ / "failing.txt"))), S_OK);
    std::vector<BSTR> names = pageNames(three);
    ASSERT_EQ(w_->MultiPageStartOCR(3, names.data(), nullptr, nullptr), S_OK);
    const auto end = pollToEnd(w_.get());
    EXPECT_EQ(end.second, DISP_E_EXCEPTION);
    // The run goes on past the failure: polled on to its end before the cancel, which would cut it.
    LONG progress = end.first;
    for (int i = 0; i < 12000 && progress <= 99; ++i) {
        EXPECT_EQ(w_->MultiPageQueryOCR(&progress), DISP_E_EXCEPTION);
        if (progress <= 99)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    progress = 0;
    EXPECT_EQ(w_->MultiPageCancelOCR(), S_OK);
    EXPECT_EQ(w_->MultiPageQueryOCR(&progress), DISP_E_EXCEPTION);
    EXPECT_EQ(progress, 100);
    EXPECT_EQ(seen, (std::vector<std::pair<LONG, HRESULT>>{{66, DISP_E_EXCEPTION}}));
    const std::vector<std::wstring> taken = serverScript().taken();
    EXPECT_EQ(taken.back(), L"[scan_multipage]");
    EXPECT_EQ(std::count(taken.begin(), taken.end(), L"[scan_multipage]"), 3);

    // A command the server answers with success but does not do is no success either.
    serverScript().reset();
    serverScript().answer = [](const std::wstring& c) { return std::make_pair(S_OK, c != L"[ocr]"); };
    ASSERT_EQ(w_->MultiPageStartOCR(1, names.data(), nullptr, nullptr), S_OK);
    EXPECT_EQ(pollToEnd(w_.get()), std::make_pair(LONG{100}, E_FAIL));
}

TEST_F(RecordedTest, SingleCommandsAndTheirResults)
{
    struct Case {
        HRESULT hr;
        bool done;
        HRESULT expected;
    };
    for (const Case& c : {Case{S_OK, true, S_OK}, Case{RPC_E_WRONG_THREAD, false, RPC_E_WRONG_THREAD},
                          Case{S_OK, false, E_FAIL}, Case{DISP_E_EXCEPTION, false, DISP_E_EXCEPTION}}) {
        serverScript().answer = [c](const std::wstring&) { return std::make_pair(c.hr, c.done); };
        EXPECT_EQ(w_->SendCommand(BSTR(L"[ocr]")), c.expected) << std::hex << c.hr;
    }
    serverScript().answer = nullptr;
    // Longer than a command may be: refused, not sent cut.
    serverScript().reset();
    EXPECT_EQ(w_->SendCommand(BSTR(L"[input](" + std::wstring(9000, L'a') + L")")), E_INVALIDARG);
    EXPECT_TRUE(serverScript().taken().empty());

    EXPECT_EQ(w_->Close(), S_OK);
    LONG progress = 0;
    for (HRESULT hr : {w_->SetImageFile(BSTR(L"x")), w_->SinglePageOCR(), w_->MultiPageQueryOCR(&progress),
                       w_->MultiPageCancelOCR(), w_->SendCommand(BSTR(L"[ocr]")), w_->Open2(BSTR(L""))})
        EXPECT_EQ(hr, E_FAIL);
    EXPECT_TRUE(trace_.contains("CZeloOCRWrapper::SendCommand: m_Opened is false"));
}

TEST_F(RecordedTest, LayoutsGoOutAsZoneFilesAndJpegNamesFollowTheDocument)
{
    tagRCGN_WINDOW windows[3] = {{24, 1, 10, 20, 30, 40}, {24, 0, 1, 1, 1, 1}, {24, 3, 50, 60, 70, 80}};
    ASSERT_EQ(w_->ApplyLayout(3, windows), S_OK);
    tagRCGN_PARAMS params{16, 2, 0, 1};
    ASSERT_EQ(w_->SetParameters(&params), S_OK);
    ASSERT_EQ(w_->SetImageFile(BSTR(wide(dir_ / "page.bmp"))), S_OK);
    struct Case {
        const char* document;
        const char* jpeg;
    };
    for (const Case& c : {Case{"out/scan.rtf", "out/scan.jpg"}, Case{"out.d/scan", "out.d/scan.jpg"}}) {
        serverScript().reset();
        ASSERT_EQ(w_->SetDocumentFile(BSTR(wide(dir_ / c.document))), S_OK);
        ASSERT_EQ(w_->SinglePageOCR(), S_OK);
        const std::vector<std::wstring> taken = serverScript().taken();
        ASSERT_EQ(taken.size(), 11u);
        EXPECT_EQ(taken[1], L"[pageanalysis](off)");
        EXPECT_EQ(taken[7].rfind(L"[layout](" + wide(plat::tempDir()) + L"/wdw", 0), 0u);
        EXPECT_FALSE(fs::exists(plat::toUtf8(taken[7].substr(9, taken[7].size() - 10))));
        EXPECT_EQ(taken[8], L"[output](" + wide(dir_ / c.document) + L",NEW)");
        EXPECT_EQ(taken[10], L"[saveimg_current](" + wide(dir_ / c.jpeg) + L",10)");
    }
    std::lock_guard l(serverScript().lock);
    ASSERT_EQ(serverScript().layouts.size(), 1u);
    EXPECT_EQ(serverScript().layouts[0],
              "WDW ASCII 3\r\n TEXT 2 1\r\n  10 20\r\n  30 40\r\n TABLE 2 3\r\n  50 60\r\n  70 80\r\n");
}

TEST_F(RecordedTest, ZonesTheServerFoundAreReadBackUpToTheRoomGiven)
{
    struct Case {
        std::string file;
        LONG size;
        HRESULT hr;
        std::vector<LONG> types;
    };
    const std::string five =
        "WDW ASCII 5\r\n TEXT 2 1\r\n  1 2\r\n  3 4\r\n GRAPHIC 2 2\r\n  5 6\r\n  7 8\r\n"
        " TABLE 2 3\r\n  9 10\r\n  11 12\r\n TEXT 2 4\r\n  0 0\r\n  1 1\r\n TEXT 2 5\r\n  0 0\r\n  1 1\r\n";
    const std::vector<Case> cases = {
        {five, 3, S_OK, {1, 2, 3}},
        {"WDW ASCII 2\r\n GRAPHIC 2 1\r\n  10 20\r\n  300 400\r\n", 3, S_OK, {2, 0, 0}},
        {"ZONES 1\r\n TEXT 2 1\r\n  1 1\r\n  1 1\r\n", 3, E_FAIL, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        serverScript().zoneText = c.file;
        tagRCGN_WINDOW out[3] = {{0, 9, 9, 9, 9, 9}, {0, 9, 9, 9, 9, 9}, {0, 9, 9, 9, 9, 9}};
        LONG count = -1;
        EXPECT_EQ(w_->CalculateLayout(c.size, out, &count), c.hr);
        std::vector<LONG> types;
        for (const tagRCGN_WINDOW& w : out)
            types.push_back(w.Type);
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(count,
                  static_cast<LONG>(std::count_if(types.begin(), types.end(), [](LONG t) { return t; })));
    }
    serverScript().zoneText = cases[1].file;
    tagRCGN_WINDOW one[1] = {};
    LONG count = 0;
    ASSERT_EQ(w_->CalculateLayout(1, one, &count), S_OK);
    EXPECT_EQ(one[0].SizeOf, 24);
    EXPECT_EQ(std::vector<LONG>({one[0].Left, one[0].Top, one[0].Width, one[0].Height}),
              std::vector<LONG>({10, 20, 300, 400}));
    const std::vector<std::wstring> taken = serverScript().taken();
    EXPECT_EQ(taken[taken.size() - 2], L"[do_zones]");
}

TEST_F(RecordedTest, ACancelBeforeTheFirstPageAndAReleaseDuringARun)
{
    std::atomic<bool> release{false};
    serverScript().onCommand = [&release](const std::wstring& c) {
        if (c == L"[hide]")
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    tagRCGN_PARAMS params{16, 3, 0, 0};
    ASSERT_EQ(w_->SetParameters(&params), S_OK);
    const fs::path document = dir_ / "cancelled.txt";
    std::ofstream(document) << "old";
    ASSERT_EQ(w_->SetDocumentFile(BSTR(wide(document))), S_OK);
    std::vector<BSTR> names = pageNames(pages(3));
    ASSERT_EQ(w_->MultiPageStartOCR(3, names.data(), nullptr, nullptr), S_OK);
    std::thread releaser([&release] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        release = true;
    });
    EXPECT_EQ(w_->MultiPageCancelOCR(), S_OK);
    releaser.join();
    EXPECT_EQ(serverScript().taken(), settingsAnd(0, 3));
    EXPECT_FALSE(fs::exists(document));
    LONG progress = 0;
    EXPECT_EQ(w_->MultiPageQueryOCR(&progress), S_OK);
    EXPECT_EQ(progress, 100);

    // Released while its run goes on: the object stops the run and waits for it.
    serverScript().reset();
    serverScript().onCommand = [](const std::wstring&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    ASSERT_EQ(w_->MultiPageStartOCR(3, names.data(), nullptr, nullptr), S_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    w_ = nullptr;
    const std::vector<std::wstring> taken = serverScript().taken();
    EXPECT_EQ(std::count(taken.begin(), taken.end(), L"[ocr]"), 0);
    EXPECT_FALSE(fs::exists(document));
}

TEST(ZeloOCRServer, TheScanProcessorsSequenceOverThreeBitmapPages)
{
    const fs::path dir = qvrtest::currentHome().root();
    plat::SharedLibrary server(QVR_OCRSERVER);
    ASSERT_TRUE(server);
    using RegisterFn = HRESULT (*)();
    ASSERT_EQ(server.function<RegisterFn>("DllRegisterServer")(), S_OK);
    const std::vector<std::vector<std::string>> lines = {{"Quarterly invoice summary"},
                                                         {"Brown foxes jumping quickly"},
                                                         {"Scanner delivered seventeen pages"}};
    std::vector<fs::path> pages;
    for (int i = 0; i < 3; ++i) {
        pages.push_back(dir / ("page" + std::to_string(i) + ".bmp"));
        ocrtest::drawPage(pages.back(), lines[i]);
    }
    std::vector<BSTR> names = pageNames(pages);
    struct Case {
        LONG format;
        const char* document;
    };
    for (const Case& c : {Case{15, "scan.pdf"}, Case{3, "scan.txt"}}) {
        SCOPED_TRACE(c.document);
        auto w = createFrom<IZeloOCRWrapper_CALDER>(library(), CLSID_ZeloOCRWrapper_CALDER);
        ASSERT_TRUE(w);
        ASSERT_EQ(w->Open(), S_OK);
        tagRCGN_PARAMS params{16, c.format, 0, 0};
        ASSERT_EQ(w->SetParameters(&params), S_OK);
        ASSERT_EQ(w->SetDocumentFile(BSTR(wide(dir / c.document))), S_OK);
        ASSERT_EQ(w->MultiPageStartOCR(3, names.data(), nullptr, nullptr), S_OK);
        EXPECT_EQ(pollToEnd(w.get()), std::make_pair(LONG{100}, S_OK));
        EXPECT_EQ(w->Close(), S_OK);
        std::string text = readFile(dir / c.document);
        if (c.format == 15) {
            const fs::path out = dir / "pdftotext.txt";
            ASSERT_EQ(std::system(
                          ("pdftotext '" + (dir / c.document).string() + "' '" + out.string() + "'").c_str()),
                      0);
            text = readFile(out);
        }
        for (const char* word : {"invoice", "foxes", "seventeen"})
            EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
    }

    // One page limited to the zone of its first line, its image saved as JPEG; a Word document refused.
    auto w = createFrom<IZeloOCRWrapper_CALDER>(library(), CLSID_ZeloOCRWrapper_CALDER);
    ASSERT_EQ(w->Open(), S_OK);
    const fs::path page = dir / "three.png";
    ocrtest::drawPage(page);
    ASSERT_EQ(w->SetImageFile(BSTR(wide(page))), S_OK);
    tagRCGN_WINDOW found[8] = {};
    LONG count = 0;
    ASSERT_EQ(w->CalculateLayout(8, found, &count), S_OK);
    ASSERT_GE(count, 1);
    EXPECT_EQ(found[0].Type, RCGN_ZONE_TEXT);
    tagRCGN_WINDOW firstLine{24, RCGN_ZONE_TEXT, 200, 250, 2200, 200};
    ASSERT_EQ(w->ApplyLayout(1, &firstLine), S_OK);
    tagRCGN_PARAMS params{16, 3, 0, 1};
    ASSERT_EQ(w->SetParameters(&params), S_OK);
    ASSERT_EQ(w->SetDocumentFile(BSTR(wide(dir / "zone.txt"))), S_OK);
    ASSERT_EQ(w->SinglePageOCR(), S_OK);
    const std::string text = readFile(dir / "zone.txt");
    EXPECT_NE(text.find("invoice"), std::string::npos) << text;
    EXPECT_EQ(text.find("seventeen"), std::string::npos) << text;
    EXPECT_EQ(readFile(dir / "zone.jpg").substr(0, 2), "\xFF\xD8");
    ASSERT_EQ(w->SetDocumentFile(BSTR(wide(dir / "zone.doc"))), S_OK);
    EXPECT_EQ(w->SinglePageOCR(), E_FAIL);
    EXPECT_FALSE(fs::exists(dir / "zone.doc"));
}

TEST(ZeloOCRWrapperModule, ItsRegisteredRowsAndNoAggregation)
{
    using RegisterFn = HRESULT (*)();
    ASSERT_EQ(library().function<RegisterFn>("DllRegisterServer")(), S_OK);
    for (const wchar_t* progId : {L"Halvory.ZeloOCRWrapper_CALDER", L"Halvory.ZeloOCRWrapper_CALDER.1"}) {
        CLSID found{};
        EXPECT_EQ(CLSIDFromProgID(progId, &found), S_OK);
        EXPECT_EQ(found, CLSID_ZeloOCRWrapper_CALDER);
    }
    const std::wstring key = L"CLSID\\" + plat::com::formatGuid(CLSID_ZeloOCRWrapper_CALDER);
    plat::RegKey cls, server;
    ASSERT_EQ(cls.open(HKEY_CLASSES_ROOT, key, KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(cls.getString(L""), L"ZeloOCRWrapper_CALDER Class");
    ASSERT_EQ(server.open(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(server.getString(L"ThreadingModel"), L"Apartment");
    ComPtr<IZeloOCRWrapper_CALDER> created;
    ASSERT_EQ(CoCreateInstance(CLSID_ZeloOCRWrapper_CALDER, nullptr, CLSCTX_SERVER, created), S_OK);
    ComPtr<IUnknown> inner;
    EXPECT_EQ(CoCreateInstance(CLSID_ZeloOCRWrapper_CALDER, created.get(), CLSCTX_SERVER, IID_IUnknown,
                               inner.putVoid()),
              CLASS_E_NOAGGREGATION);
    LONG progress = 0;
    EXPECT_EQ(created->MultiPageQueryOCR(&progress), E_FAIL);
}
