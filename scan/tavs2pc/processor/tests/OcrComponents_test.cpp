// Text recognition by each component: the pages of a script job prepared under the job's name,
// 1-bit pages left out, each engine's codes, long destinations through a temporary folder, a stuck
// recognition given up, and a drawn sentence recognised into the document by every component.
#include "OcrFixture.h"
#include "OcrPage.h"
#include "ProcessorFixtures.h"

#include "plat/path.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/qtapp.h"

#include <ZeloOCRWrapper/ZeloOCRWrapperLib.h>
#include <plat/clock.h>
#include <plat/com_dispatch.h>
#include <plat/library.h>
#include <plat/text.h>
#include <wrapKeshenOCR/wrapKeshenOCRLib.h>
#include <zeloocr/ZeloOCRLib.h>

#include <QImage>

#include <tiffio.h>

#include <imagecheck/ImageCheck.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

enum class Engine { Keshen, Zelo, Wrapper };

const char* EngineName(Engine e)
{
    return e == Engine::Keshen ? "Keshen" : e == Engine::Zelo ? "Zelo" : "Wrapper";
}

// What the fake components were given.
struct Seen {
    LONG format = -1, language = -1;
    std::wstring output;
    std::vector<std::wstring> sources;
    int starts = 0;
    bool stuck = false; // the recognition never gets past half way
    int released = 0;
};
Seen g_seen;

std::vector<std::wstring> Names(const SAFEARRAY* array)
{
    std::vector<std::wstring> out;
    for (const VARIANT& v : array->items())
        out.push_back(v.bstrVal.str());
    return out;
}

void WriteDocument(const std::wstring& path)
{
    std::ofstream(plat::toUtf8(path)) << "recognised";
}

template <class I> class Fake : public plat::com::ComObject<plat::com::DispatchImpl<I>> {
public:
    ~Fake() override { ++g_seen.released; }

private:
    HRESULT InvokeMember(const plat::com::MemberInfo&, const plat::com::DispatchArgs&, VARIANT*) override
    {
        return E_NOTIMPL;
    }
};

class FakeKeshen final : public Fake<IKeshenOCRWrapper> {
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIKeshenOCRWrapperInfo; }
    HRESULT InitOCR(LONG format, LONG language) override
    {
        g_seen.format = format;
        g_seen.language = language;
        return S_OK;
    }
    HRESULT StartOCR(LONG, SAFEARRAY** files) override
    {
        ++g_seen.starts;
        g_seen.sources = Names(*files);
        WriteDocument(g_seen.output);
        return S_OK;
    }
    HRESULT SetOutputFilename(const BSTR& name) override
    {
        g_seen.output = name.str();
        return S_OK;
    }
    HRESULT GetProgressPercent(LONG* percent) override
    {
        *percent = 100;
        return S_OK;
    }
    HRESULT CancelOCR() override { return S_OK; }
    HRESULT IsWordOutputSupported(unsigned char* s) override { return s ? (*s = 0, S_OK) : E_POINTER; }
};

class FakeZelo final : public Fake<IZeloOCR> {
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIZeloOCRInfo; }
    HRESULT InitIRIS(LONG format, LONG language) override
    {
        g_seen.format = format;
        g_seen.language = language;
        return S_OK;
    }
    HRESULT SetOutputFilename(const BSTR& name) override
    {
        g_seen.output = name.str();
        return S_OK;
    }
    HRESULT StartOCR(LONG, SAFEARRAY** files) override
    {
        ++g_seen.starts;
        g_seen.sources = Names(*files);
        if (!g_seen.stuck)
            WriteDocument(g_seen.output);
        return S_OK;
    }
    HRESULT GetProgress(LONG* progress) override
    {
        *progress = g_seen.stuck ? 50 : 100;
        return S_OK;
    }
};

class FakeWrapper final : public Fake<IZeloOCRWrapper_CALDER> {
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIZeloOCRWrapper_CALDERInfo; }
    HRESULT SetImageFile(const BSTR&) override { return S_OK; }
    HRESULT SetDocumentFile(const BSTR& name) override
    {
        g_seen.output = name.str();
        return S_OK;
    }
    HRESULT SetParameters(tagRCGN_PARAMS* p) override
    {
        g_seen.format = p->OutputFormat;
        g_seen.language = p->Language;
        return S_OK;
    }
    HRESULT SinglePageOCR() override { return E_NOTIMPL; }
    HRESULT MultiPageStartOCR(LONG count, BSTR* files, tagRCGN_WINDOW**, LONG*) override
    {
        ++g_seen.starts;
        g_seen.sources.clear();
        for (LONG i = 0; i < count; ++i)
            g_seen.sources.push_back(files[i].str());
        for (const std::wstring& s : g_seen.sources)
            EXPECT_TRUE(fs::exists(plat::toUtf8(s))) << plat::toUtf8(s);
        WriteDocument(g_seen.output);
        return S_OK;
    }
    HRESULT MultiPageQueryOCR(LONG* progress) override
    {
        *progress = 100;
        return S_OK;
    }
    HRESULT MultiPageCancelOCR() override { return S_OK; }
    HRESULT Open() override { return S_OK; }
    HRESULT Close() override { return S_OK; }
    HRESULT CalculateLayout(LONG, tagRCGN_WINDOW*, LONG*) override { return E_NOTIMPL; }
    HRESULT ApplyLayout(LONG, tagRCGN_WINDOW*) override { return S_OK; }
    HRESULT Open2(const BSTR&) override { return S_OK; }
    HRESULT SendCommand(const BSTR&) override { return S_OK; }
};

// The fake of one component registered while it lives.
struct FakeRegistration {
    explicit FakeRegistration(Engine e)
    {
        if (e == Engine::Keshen)
            keshen = std::make_unique<plat::com::ClassRegistrar<FakeKeshen>>(CLSID_KeshenOCRWrapper);
        else if (e == Engine::Zelo)
            zelo = std::make_unique<plat::com::ClassRegistrar<FakeZelo>>(CLSID_ZeloOCR);
        else
            wrapper = std::make_unique<plat::com::ClassRegistrar<FakeWrapper>>(CLSID_ZeloOCRWrapper_CALDER);
    }
    std::unique_ptr<plat::com::ClassRegistrar<FakeKeshen>> keshen;
    std::unique_ptr<plat::com::ClassRegistrar<FakeZelo>> zelo;
    std::unique_ptr<plat::com::ClassRegistrar<FakeWrapper>> wrapper;
};

// The real component's libraries (and the server the wrapper drives) registered while it lives.
class RealRegistration {
public:
    explicit RealRegistration(Engine e)
    {
        if (e == Engine::Keshen)
            Add(QVR_WRAPKESHENOCR);
        else if (e == Engine::Zelo)
            Add(QVR_ZELOOCR);
        else {
            Add(QVR_ZELOOCRWRAPPER);
            Add(QVR_OCRSERVER);
        }
    }
    ~RealRegistration()
    {
        for (const plat::SharedLibrary* lib : m_libraries)
            lib->function<HRESULT (*)()>("DllUnregisterServer")();
    }

private:
    void Add(const char* path)
    {
        // The libraries stay loaded: objects made from them may outlive the registration.
        static std::map<std::string, std::unique_ptr<plat::SharedLibrary>> loaded;
        auto& lib = loaded[path];
        if (!lib)
            lib = std::make_unique<plat::SharedLibrary>(path);
        ASSERT_EQ(lib->function<HRESULT (*)()>("DllRegisterServer")(), S_OK) << path;
        m_libraries.push_back(lib.get());
    }
    std::vector<const plat::SharedLibrary*> m_libraries;
};

// A 1-bit TIFF page.
void WriteMonoTiff(const fs::path& file)
{
    TIFF* tiff = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 64);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 8);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    unsigned char row[8] = {0xF0, 0, 0, 0, 0, 0, 0, 0x0F};
    for (std::uint32_t y = 0; y < 8; ++y)
        TIFFWriteScanline(tiff, row, y, 0);
    TIFFClose(tiff);
}

// A small page of the given format, by Qt's writers (".png", ".jpg", ".bmp"), 1-bit when mono.
void WritePage(const fs::path& file, bool mono)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 8; x < 56; ++x)
        image.setPixel(x, 24, qRgb(20, 40, 60));
    if (mono)
        image = image.convertToFormat(QImage::Format_Mono);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()))) << file;
}

class OcrComponents : public OcrFixture {
protected:
    void SetUp() override
    {
        OcrFixture::SetUp();
        g_seen = {};
    }
    void TearDown() override
    {
        if (processor && !processor->ProcFilesPath().empty())
            processor->DeleteDir(processor->ProcFilesPath());
        processor.reset();
        OcrFixture::TearDown();
    }
    // A job whose session left these pages: a light job's in the save folder, a script job's in its
    // working folder (written by `write`).
    CS2PCScanProcessor& Job(s2pctest::Profile profile, const std::vector<std::wstring>& pages,
                            const std::function<void(const fs::path&)>& write)
    {
        if (profile.saveTo.empty())
            profile.saveTo = save.string();
        if (profile.ocr.empty())
            profile.ocr = "1";
        if (profile.ocrFormat.empty())
            profile.ocrFormat = "14";
        if (profile.ocrLanguage.empty())
            profile.ocrLanguage = "1";
        processor = plat::com::makeObject<CS2PCScanProcessor>();
        processor->create();
        tagS2PC_ConnectionInfo record{};
        std::string text = s2pctest::ProfileText(profile);
        EXPECT_TRUE(processor->SetScanProfile(text, 0, &record));
        fs::path folder = save;
        if (processor->ScanEngineType() == 0) {
            processor->InitWorkingPath();
            folder = plat::toUtf8(processor->ProcFilesPath());
        }
        write(folder);
        *processor->ResultFiles() = pages;
        return *processor;
    }
    // The destination folder's path of a name.
    std::wstring InSave(const std::wstring& name) const
    {
        return plat::fromUtf8(plat::toUtf8(processor->DestinationPath())) + L"/" + name;
    }

    ComPtr<CS2PCScanProcessor> processor;
};

std::vector<std::wstring> WithBase(const std::wstring& base, const std::vector<std::wstring>& tails)
{
    std::vector<std::wstring> out;
    for (const std::wstring& t : tails)
        out.push_back(base + t);
    return out;
}

// The job's name: the prepared first page's name up to its first ".".
std::wstring BaseOf(const std::vector<std::wstring>& names)
{
    return names.empty() ? std::wstring() : names.front().substr(0, names.front().find(L'.'));
}

} // namespace

TEST_F(OcrComponents, ThreeScriptPagesAreNamedForTheirComponent)
{
    struct Case {
        Engine engine;
        std::string imageType;
        std::vector<std::wstring> tails;
        std::string magic; // the prepared pages' first bytes; empty: copies of the pages
    };
    const Case cases[] = {
        {Engine::Keshen, "COLOR_TRUE", {L".jpg", L"_001.jpg", L"_002.jpg"}, "\xff\xd8\xff"},
        {Engine::Zelo, "COLOR_GRAY", {L".jpg", L"_001.jpg", L"_002.jpg"}, "\xff\xd8\xff"},
        {Engine::Zelo, "COLOR_MONO", {L".tiff", L"_002.tiff", L"_003.tiff"}, ""},
        {Engine::Wrapper, "COLOR_256", {L".bmp", L"_001.bmp", L"_002.bmp"}, "BM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(EngineName(c.engine)) + " " + c.imageType);
        g_seen = {};
        for (const auto& e : fs::directory_iterator(save))
            fs::remove(e.path());
        FakeRegistration fake(c.engine);
        auto& p = Job(
            {.deleteOnOcr = "0", .imageType = c.imageType, .keshen = c.engine == Engine::Keshen ? "1" : ""},
            {L"page1.png", L"page2.png", L"page3.png"}, [](const fs::path& folder) {
                for (const char* page : {"page1.png", "page2.png", "page3.png"})
                    WritePage(folder / page, false);
            });
        std::vector<std::wstring> out;
        p.DoOCR(out);
        ASSERT_EQ(g_seen.sources.size(), 3u);
        std::vector<std::wstring> names;
        for (const std::wstring& s : g_seen.sources)
            names.push_back(plat::toWide(fs::path(plat::toUtf8(s)).filename()));
        const std::wstring base = BaseOf(names);
        EXPECT_EQ(base.rfind(L"Scan_", 0), 0u) << plat::toUtf8(base);
        EXPECT_EQ(names, WithBase(base, c.tails));
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(g_seen.sources[i], InSave(names[i]));
            const std::string bytes = Read(save / plat::toPath(names[i]));
            if (c.magic.empty())
                EXPECT_EQ(bytes, Read(fs::path(plat::toUtf8(p.ProcFilesPath())) /
                                      ("page" + std::to_string(i + 1) + ".png")));
            else
                EXPECT_EQ(bytes.substr(0, c.magic.size()), c.magic);
        }
        // The component writes in the folder under a name of its own; the document then takes its name.
        EXPECT_EQ(fs::path(plat::toUtf8(g_seen.output)).parent_path(), save);
        EXPECT_EQ(out, std::vector<std::wstring>{base + L".txt"});
        EXPECT_EQ(Read(save / plat::toPath(base + L".txt")), "recognised");
        EXPECT_EQ(g_seen.released, 1) << "the component goes with the job's recognition";
        processor->DeleteDir(processor->ProcFilesPath());
    }
}

// Another save takes a prepared page's name after it was chosen: the page takes the next free name
// and the other save's file stays as it was, whatever form the page is prepared in.
TEST_F(OcrComponents, ANameTakenAfterItWasChosenIsNeverReplaced)
{
    struct Case {
        Engine engine;
        std::string imageType;
        const char* page; // what the session left
        std::vector<std::wstring> tails;
    };
    const Case cases[] = {
        {Engine::Keshen, "COLOR_TRUE", "", {L"(2).jpg", L"_001(2).jpg"}},
        {Engine::Zelo, "COLOR_MONO", "", {L"(2).tiff", L"_002(2).tiff"}},
        {Engine::Wrapper, "COLOR_256", "", {L"(2).bmp", L"_001(2).bmp"}},
        {Engine::Keshen, "COLOR_TRUE", "no page", {L"(2).png", L"_001(2).png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(EngineName(c.engine)) + " " + c.imageType + " " + c.page);
        g_seen = {};
        for (const auto& e : fs::directory_iterator(save))
            fs::remove(e.path());
        std::vector<fs::path> taken;
        CS2PCScanProcessor::SetPlacingForTest([&](const fs::path& name) {
            std::ofstream(name) << "the other save's";
            taken.push_back(name);
        });
        FakeRegistration fake(c.engine);
        auto& p = Job(
            {.deleteOnOcr = "1", .imageType = c.imageType, .keshen = c.engine == Engine::Keshen ? "1" : ""},
            {L"page1.png", L"page2.png"}, [&](const fs::path& folder) {
                for (const char* page : {"page1.png", "page2.png"}) {
                    if (*c.page != '\0')
                        std::ofstream(folder / page) << c.page;
                    else
                        WritePage(folder / page, false);
                }
            });
        std::vector<std::wstring> out;
        p.DoOCR(out);
        CS2PCScanProcessor::SetPlacingForTest(nullptr);
        std::vector<std::wstring> names;
        for (const std::wstring& s : g_seen.sources)
            names.push_back(plat::toWide(fs::path(plat::toUtf8(s)).filename()));
        const std::wstring base = names.empty() ? L"" : names.front().substr(0, names.front().find(L'('));
        EXPECT_EQ(names, WithBase(base, c.tails));
        // The two pages and the document.
        ASSERT_EQ(taken.size(), 3u);
        EXPECT_EQ(out, std::vector<std::wstring>{base + L"(2).txt"});
        for (const fs::path& t : taken)
            EXPECT_EQ(Read(t), "the other save's") << "replaced: " << t;
        for (const auto& e : fs::directory_iterator(save))
            EXPECT_NE(e.path().filename().string().front(), '.')
                << "left under a name of its own: " << e.path();
        processor->DeleteDir(processor->ProcFilesPath());
    }
}

// The recognised document never replaces a file of its name, the user's from before the job or
// one another save took after the name was chosen: it takes the next free name, in every format and
// through the temporary folder of a long destination too, and leaves nothing under a name of its own.
TEST_F(OcrComponents, TheDocumentNeverReplacesAFileOfItsName)
{
    struct Case {
        Engine engine;
        std::string format, ext;
        bool taken; // taken after the name was chosen, else the user's from before
        bool deep;  // a destination longer than the components take
    };
    const Case cases[] = {
        {Engine::Keshen, "14", "txt", false, false},   {Engine::Keshen, "53", "pdf", true, false},
        {Engine::Keshen, "28", "rtf", true, false},    {Engine::Zelo, "34", "html", false, false},
        {Engine::Zelo, "47", "csv", true, false},      {Engine::Zelo, "43", "doc", true, true},
        {Engine::Wrapper, "302", "xls", false, false}, {Engine::Wrapper, "53", "pdf", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(EngineName(c.engine)) + " " + c.ext + (c.taken ? " taken" : " the user's") +
                     (c.deep ? " deep" : ""));
        g_seen = {};
        fs::remove_all(save);
        const fs::path folder = c.deep ? save / std::string(60, 'd') / std::string(60, 'e') : save;
        fs::create_directories(folder);
        const fs::path other = folder / ("Scan_7." + c.ext);
        if (!c.taken)
            std::ofstream(other) << "the user's";
        std::vector<fs::path> placing;
        CS2PCScanProcessor::SetPlacingForTest([&](const fs::path& name) {
            if (c.taken)
                std::ofstream(name) << "the other save's";
            placing.push_back(name);
        });
        FakeRegistration fake(c.engine);
        auto& p = Job({.saveTo = folder.string(),
                       .ocrFormat = c.format,
                       .deleteOnOcr = "1",
                       .scanMethod = "Light Pixop",
                       .keshen = c.engine == Engine::Keshen ? "1" : ""},
                      {L"Scan_7.png"}, [&](const fs::path&) { WritePage(folder / "Scan_7.png", false); });
        std::vector<std::wstring> out;
        p.DoOCR(out);
        CS2PCScanProcessor::SetPlacingForTest(nullptr);
        EXPECT_EQ(placing, std::vector<fs::path>{other});
        EXPECT_EQ(Read(other), c.taken ? "the other save's" : "the user's") << "replaced";
        const std::wstring placed = plat::toWide("Scan_7(2)." + c.ext);
        EXPECT_EQ(out, std::vector<std::wstring>{placed});
        EXPECT_EQ(Read(folder / plat::toPath(placed)), "recognised");
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.is_regular_file())
                left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"Scan_7(2)." + c.ext, "Scan_7." + c.ext}))
            << "the page goes (deleteonocr) and nothing is left under a name of its own";
    }
}

TEST_F(OcrComponents, OneBitPagesAreLeftOutAndTheOthersKeepTheirNumbers)
{
    struct Case {
        Engine engine;
        std::vector<std::wstring> pages;
        std::vector<std::wstring> tails; // what the component gets; none: no recognition
    };
    const std::vector<std::wstring> mixed = {L"gray.png", L"mono.png", L"mono.tif", L"mono.bmp",
                                             L"colour.jpg"};
    const std::vector<std::wstring> monoOnly = {L"mono.png", L"mono.tif"};
    const Case cases[] = {
        {Engine::Zelo, mixed, {L".jpg", L"_004.jpg"}},
        {Engine::Wrapper, mixed, {L".bmp", L"_004.bmp"}},
        {Engine::Keshen, mixed, {L".jpg", L"_001.jpg", L"_002.jpg", L"_003.jpg", L"_004.jpg"}},
        {Engine::Wrapper, monoOnly, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EngineName(c.engine));
        g_seen = {};
        FakeRegistration fake(c.engine);
        auto& p = Job(
            {.deleteOnOcr = "1", .imageType = "COLOR_GRAY", .keshen = c.engine == Engine::Keshen ? "1" : ""},
            c.pages, [](const fs::path& folder) {
                WritePage(folder / "gray.png", false);
                WritePage(folder / "mono.png", true);
                WriteMonoTiff(folder / "mono.tif");
                WritePage(folder / "mono.bmp", true);
                WritePage(folder / "colour.jpg", false);
            });
        std::vector<std::wstring> out;
        p.DoOCR(out);
        std::vector<std::wstring> names;
        for (const std::wstring& s : g_seen.sources)
            names.push_back(plat::toWide(fs::path(plat::toUtf8(s)).filename()));
        EXPECT_EQ(names, WithBase(BaseOf(names), c.tails));
        if (c.tails.empty()) {
            EXPECT_EQ(g_seen.starts, 0);
            // The pages are saved as images all the same, and the user hears why.
            ASSERT_EQ(out.size(), c.pages.size());
            for (const std::wstring& n : out)
                EXPECT_EQ(imagecheck::ReadDeclared(save / plat::toPath(n)).kind, imagecheck::Kind::Jpeg)
                    << plat::toUtf8(n);
            EXPECT_NE(p.JobNote().find(L"The text could not be read"), std::wstring::npos);
        } else {
            EXPECT_EQ(out, std::vector<std::wstring>{BaseOf(names) + L".txt"});
            for (const std::wstring& n : names)
                EXPECT_FALSE(fs::exists(save / plat::toPath(n))) << "deleteonocr";
        }
        processor->DeleteDir(processor->ProcFilesPath());
    }
}

TEST_F(OcrComponents, EachComponentGetsItsOwnCodes)
{
    struct Case {
        std::vector<Engine> registered;
        bool keshenMarked;
        std::string format, language;
        LONG wantFormat, wantLanguage;
        Engine used;
    };
    const Case cases[] = {
        {{Engine::Wrapper}, false, "14", "37", 27, 37, Engine::Wrapper},
        {{Engine::Wrapper}, false, "47", "57", 89, 57, Engine::Wrapper},
        {{Engine::Wrapper}, false, "14", "1", 14, 1, Engine::Wrapper},
        {{Engine::Zelo, Engine::Wrapper}, false, "14", "37", 3, 47, Engine::Zelo},
        {{Engine::Keshen, Engine::Zelo}, true, "48", "26", 0, 0, Engine::Keshen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format + "/" + c.language);
        g_seen = {};
        std::vector<std::unique_ptr<FakeRegistration>> fakes;
        for (Engine e : c.registered)
            fakes.push_back(std::make_unique<FakeRegistration>(e));
        auto& p =
            Job({.ocrLanguage = c.language,
                 .ocrFormat = c.format,
                 .scanMethod = "Light Pixop",
                 .keshen = c.keshenMarked ? "1" : ""},
                {L"Scan_7.png"}, [](const fs::path& folder) { WritePage(folder / "Scan_7.png", false); });
        std::vector<std::wstring> out;
        p.DoOCR(out);
        EXPECT_EQ(g_seen.format, c.wantFormat);
        EXPECT_EQ(g_seen.language, c.wantLanguage);
        EXPECT_EQ(g_seen.starts, 1);
        EXPECT_EQ(g_seen.sources, std::vector<std::wstring>{InSave(L"Scan_7.png")});
        // Each fake counts its releases: only the one in use was kept past the choice.
        EXPECT_EQ(g_seen.released, static_cast<int>(c.registered.size()));
    }
}

TEST_F(OcrComponents, ALongDestinationIsWrittenThroughATemporaryFolder)
{
    const fs::path deep = save / std::string(60, 'd') / std::string(60, 'e');
    fs::create_directories(deep);
    for (Engine e : {Engine::Zelo, Engine::Wrapper}) {
        SCOPED_TRACE(EngineName(e));
        g_seen = {};
        FakeRegistration fake(e);
        auto& p = Job({.saveTo = deep.string(), .deleteOnOcr = "0", .scanMethod = "Light Pixop"},
                      {L"Scan_9.png"}, [&](const fs::path&) { WritePage(deep / "Scan_9.png", false); });
        ASSERT_GT(plat::toUtf8(InSave(L"Scan_9.txt")).size(), 127u);
        std::vector<std::wstring> out;
        p.DoOCR(out);
        const fs::path written = plat::toUtf8(g_seen.output);
        EXPECT_EQ(written.extension(), ".txt");
        EXPECT_NE(written.parent_path(), deep);
        EXPECT_FALSE(fs::exists(written.parent_path())) << "the temporary folder goes";
        EXPECT_EQ(Read(deep / "Scan_9.txt"), "recognised");
        EXPECT_EQ(out, std::vector<std::wstring>{L"Scan_9.txt"});
        EXPECT_TRUE(fs::exists(deep / "Scan_9.png"));
        if (e == Engine::Wrapper) {
            ASSERT_EQ(g_seen.sources.size(), 1u);
            EXPECT_EQ(fs::path(plat::toUtf8(g_seen.sources[0])).parent_path(), written.parent_path())
                << "the wrapper reads copies in the temporary folder";
        }
        fs::remove(deep / "Scan_9.txt");
    }
}

TEST_F(OcrComponents, AStuckZeloRecognitionIsGivenUpAfterTwoMinutesAndTheScanKept)
{
    FakeRegistration fake(Engine::Zelo);
    g_seen.stuck = true;
    auto& p = Job({.deleteOnOcr = "1", .scanMethod = "Light Pixop"}, {L"Scan_1.png"},
                  [](const fs::path& folder) { WritePage(folder / "Scan_1.png", false); });
    auto clock = std::make_shared<qvrtest::FakeClock>();
    auto saved = plat::setClock(clock);
    const std::uint64_t began = clock->nowMs();
    std::vector<std::wstring> out;
    p.DoOCR(out);
    const std::uint64_t waited = clock->nowMs() - began;
    plat::setClock(saved);
    EXPECT_GE(waited, 120000u);
    EXPECT_EQ(g_seen.released, 1) << "released, which stops its recognition";
    EXPECT_EQ(out, std::vector<std::wstring>{L"Scan_1.png"});
    EXPECT_TRUE(fs::exists(save / "Scan_1.png"));
}

TEST_F(OcrComponents, ADrawnSentenceIsRecognisedIntoTheDocumentByEachComponent)
{
    if (!fs::exists("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata"))
        GTEST_SKIP() << "no English recognition data";
    // Profile language 5 is one the OCR server of the wrapper reads as English; 1 is English for the
    // other two.
    for (Engine e : {Engine::Keshen, Engine::Zelo, Engine::Wrapper}) {
        SCOPED_TRACE(EngineName(e));
        for (const auto& entry : fs::directory_iterator(save))
            fs::remove(entry.path());
        RealRegistration real(e);
        auto& p =
            Job({.ocrLanguage = e == Engine::Wrapper ? "5" : "1",
                 .deleteOnOcr = "1",
                 .imageType = "COLOR_GRAY",
                 .keshen = e == Engine::Keshen ? "1" : ""},
                {L"page1.png"}, [](const fs::path& folder) { ocrtest::drawPage(folder / "page1.png"); });
        std::vector<std::wstring> out;
        p.DoOCR(out);
        ASSERT_EQ(out.size(), 1u);
        const fs::path document = save / plat::toUtf8(out[0]);
        EXPECT_EQ(document.extension(), ".txt");
        EXPECT_NE(Read(document).find("foxes"), std::string::npos) << Read(document);
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(save))
            ++files;
        EXPECT_EQ(files, 1u) << "deleteonocr leaves the document alone";
        processor->DeleteDir(processor->ProcFilesPath());
    }
}

TEST_F(OcrComponents, AFailedRecognitionKeepsTheScanWithEveryComponent)
{
    for (Engine e : {Engine::Zelo, Engine::Wrapper}) {
        SCOPED_TRACE(EngineName(e));
        RealRegistration real(e);
        auto& p = Job({.ocrLanguage = e == Engine::Wrapper ? "5" : "1",
                       .deleteOnOcr = "1",
                       .scanMethod = "Light Pixop"},
                      {L"Scan_2.png"},
                      [](const fs::path& folder) { std::ofstream(folder / "Scan_2.png") << "no page"; });
        std::vector<std::wstring> out;
        p.DoOCR(out);
        EXPECT_EQ(out, std::vector<std::wstring>{L"Scan_2.png"});
        EXPECT_TRUE(fs::exists(save / "Scan_2.png"));
    }
}

TEST_F(OcrComponents, AScriptPageThatCannotBeConvertedGoesOnAsItIs)
{
    for (Engine e : {Engine::Keshen, Engine::Wrapper}) {
        SCOPED_TRACE(EngineName(e));
        for (const auto& entry : fs::directory_iterator(save))
            fs::remove(entry.path());
        RealRegistration real(e);
        auto& p = Job({.ocrLanguage = e == Engine::Wrapper ? "5" : "1",
                       .deleteOnOcr = "1",
                       .imageType = "COLOR_TRUE",
                       .keshen = e == Engine::Keshen ? "1" : ""},
                      {L"page1.png"}, [](const fs::path& folder) { std::ofstream(folder / "page1.png") << "no page"; });
        std::vector<std::wstring> out;
        p.DoOCR(out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out.front().substr(out.front().size() - 4), L".png") << plat::toUtf8(out.front());
        EXPECT_EQ(Read(save / plat::toPath(out.front())), "no page")
            << "the page itself reaches the destination";
        processor->DeleteDir(processor->ProcFilesPath());
    }
}

TEST_F(OcrComponents, TheZeloComponentRefusesCodesItCannotServeAndStopsWhenReleased)
{
    if (!fs::exists("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata"))
        GTEST_SKIP() << "no English recognition data";
    RealRegistration real(Engine::Zelo);
    ComPtr<IZeloOCR> ocr;
    ASSERT_EQ(CoCreateInstance(CLSID_ZeloOCR, nullptr, CLSCTX_ALL, ocr), S_OK);
    struct Codes {
        LONG format, language;
        HRESULT want;
    };
    // A word-processor format, a language without a Tesseract name, then text in English.
    for (const Codes& c : {Codes{8, 0, E_INVALIDARG}, Codes{3, 114, E_INVALIDARG}, Codes{3, 0, S_OK}})
        EXPECT_EQ(ocr->InitIRIS(c.format, c.language), c.want) << c.format << "/" << c.language;

    // Thirty pages: far longer than the release takes to come.
    ocrtest::drawPage(save / "a.png");
    SAFEARRAY pages(VT_BSTR);
    for (int i = 0; i < 30; ++i)
        pages.append(VARIANT(BSTR(plat::fromUtf8((save / "a.png").string()))));
    ASSERT_EQ(ocr->SetOutputFilename(BSTR(plat::fromUtf8((save / "out.txt").string()))), S_OK);
    SAFEARRAY* array = &pages;
    ASSERT_EQ(ocr->StartOCR(30, &array), S_OK);
    LONG progress = -1;
    EXPECT_EQ(ocr->GetProgress(&progress), S_OK);
    EXPECT_LT(progress, 100);
    ocr.reset();
    EXPECT_FALSE(fs::exists(save / "out.txt")) << "a stopped run writes no document";
}
