// The light scan session: its commands and decisions against a scripted image processor, and whole
// jobs on the real image processor, the stand-in engine and SANE's test backend.
#include "FakeEngine.h"
#include "qvrtest/pumpuntil.h"
#include "LPixop.h"
#include "ProgramFolder.h"

#include "controls/DialogHook.h"
#include "controls/QVRMessageBox.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/qtapp.h"
#include "qvrtest/sanelab.h"
#include "qvrtest/required.h"
#include "qvrtest/smallfs.h"
#include "PixopScripts.h"

#include <plat/clock.h>
#include <plat/library.h>
#include <plat/text.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using qvrtest::PumpUntil;
using fakeengine::Answer;

namespace {

// The scan processor's side: a window counting "SM_SCANNING_FINISHED", and how the last one said
// the scan went (1: it failed).
struct Caller {
    int finished = 0;
    plat::WPARAM failed = 0;
    plat::MessageWindow window{[this](UINT m, plat::WPARAM wParam, plat::LPARAM, plat::LRESULT&) {
        if (m == plat::registerWindowMessage(L"SM_SCANNING_FINISHED")) {
            ++finished;
            failed = wParam;
        }
        return true;
    }};
};


// A profile of the file type; the scan's settings, 75 dpi unless `basic` gives others, lead the
// profile's basic settings.
std::string Profile(const std::string& fileType, const std::string& basic = "<resolution>DPI_75</resolution>")
{
    return "<?xml version=\"1.0\"?><pcscansettings><ScanMethod Value=\"Light Pixop\"/><profiles>"
           "<profile name=\"P\"><basic>" + basic + "<format>" +
           // Without a selected type the reader answers an empty one.
           (fileType.empty() ? std::string("<type id=\"FORMAT_PDF\"/>") : "<type>" + fileType + "</type>") +
           "<prefix>Scan</prefix></format></basic></profile></profiles></pcscansettings>";
}

// One session as the scan processor sets it up, with the job's base name known: the profile's
// clock stands still while the session is made.
struct Job {
    Caller caller;
    std::vector<std::wstring> results;
    ComPtr<CLPixop> session;
    std::wstring base;
    plat::HWND window = 0;

    Job(const std::string& fileType, const fs::path& dest, const char* key = "Software\\TavS2PC2\\0001",
        const std::string& basic = "<resolution>DPI_75</resolution>")
    {
        caller.window.create();
        auto fake = std::make_shared<qvrtest::FakeClock>();
        auto saved = plat::setClock(fake);
        session = plat::com::makeObject<CLPixop>();
        SXMLProtocolHelper::SScanXmlProtocol_LPixop twin;
        plat::setClock(saved);
        std::string text = Profile(fileType, basic);
        twin.SetSource(text);
        base = twin.GetOutputFileName(0);
        window = session->create();
        tagS2PC_ConnectionInfo record{};
        std::strncpy(record.arcDeviceRegPath, key, sizeof record.arcDeviceRegPath - 1);
        EXPECT_TRUE(session->SetScanProfile(text, 0, &record));
        session->SetCaller(caller.window.handle());
        session->SetResultBuffer(&results);
        session->SetWorkingPath(plat::fromUtf8(dest.string()));
    }
    void Start() { plat::postMessage(window, plat::registerWindowMessage(L"Zelo Start detecting scanners"), 0, 0); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const std::wstring& r : results) {
            std::string n = plat::toUtf8(r);
            const std::string b = plat::toUtf8(base);
            out.push_back(n.rfind(b, 0) == 0 ? "B" + n.substr(b.size()) : n);
        }
        return out;
    }
};

// Jobs against the scripted image processor.
class LPixopCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvrtest::qtApp();
        fakeengine::script().reset();
        dest = qvrtest::currentHome().root() / "Scans";
        fs::create_directories(dest);
        DialogHook<QVRMessageBox>::Set([this](QVRMessageBox& box) {
            boxes.push_back(box.text().toStdString());
            return 1;
        });
    }
    void TearDown() override
    {
        DialogHook<QVRMessageBox>::Set({});
        CLPixop::SetAsyncTimeLimitForTest(300000);
    }
    // Answers for n pages: each fetched, the query answering TRUE until the last (when it is one).
    static void Pages(int n, bool last = true)
    {
        auto& s = fakeengine::script();
        for (int i = 0; i < n; ++i) {
            s.async[L"GetImageFile"].push_back({});
            s.async[L"QueryNextFile"].push_back({S_OK, i + 1 < n || !last ? L"TRUE\n" : L"FALSE\n", L""});
        }
    }
    static std::vector<std::wstring> Commands()
    {
        std::lock_guard<std::mutex> l(fakeengine::script().lock);
        return fakeengine::script().commands;
    }
    static bool Sent(const std::wstring& command)
    {
        for (const std::wstring& c : Commands())
            if (c == command)
                return true;
        return false;
    }
    // Whether a page was fetched into the folder (as the engine has it) under a name of the
    // session's own, with the extension.
    static bool FetchedInto(const std::wstring& folder, const std::wstring& ext)
    {
        const std::wstring head = L"dsm:GetImageFile('" + folder + L".s2pc-", tail = L"." + ext + L"')";
        for (const std::wstring& c : Commands())
            if (c.rfind(head, 0) == 0 && c.size() > head.size() + tail.size() &&
                c.compare(c.size() - tail.size(), tail.size(), tail) == 0)
                return true;
        return false;
    }

    plat::com::ClassRegistrar<fakeengine::Engine> registrar{CLSID_CZeloImageProcessor_CALDER};
    fs::path dest;
    std::vector<std::string> boxes;
};

} // namespace

TEST_F(LPixopCommands, NamesKeysAndFoldersInTheCommands)
{
    std::fstream(dest / "ignored");
    Pages(3);
    Job job("", dest);
    const std::string b = plat::toUtf8(job.base);
    // Taken names move the first page to (2), then (3); the second page's to _1(2).
    for (const std::string& taken : {b + ".jpg", b + "(2).jpg", b + "_001.jpg"})
        std::ofstream(dest / taken) << "old";
    job.Start();
    ASSERT_TRUE(PumpUntil([&] { return job.caller.finished == 1; }));
    EXPECT_EQ(job.Names(), (std::vector<std::string>{"B(3).jpg", "B_1(2).jpg", "B_002.jpg"}));
    const std::vector<std::wstring> c = Commands();
    ASSERT_GE(c.size(), 4u);
    EXPECT_EQ(c[0], L"dsm=OpenDSM2()");
    EXPECT_EQ(c[1], L"dsm:SetAppKey('Software\\\\TavS2PC2\\\\0001')");
    EXPECT_EQ(c[2], L"src=dsm:OpenSource(0,20000,300000)");
    EXPECT_EQ(c[3].rfind(L"dsm:GetImageFile('" + plat::fromUtf8(dest.string()) + L"/.s2pc-", 0), 0u)
        << plat::toUtf8(c[3]);
    EXPECT_EQ(c.back(), L"dsm:CloseDSM()");
    EXPECT_EQ(c[c.size() - 2], L"dsm:CloseSource()");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LPixopCommands, KeysAndFoldersAreQuotedForTheCommand)
{
    struct Case {
        const char* key;
        std::wstring sent;
    } cases[] = {
        {"Software\\TavS2PC2\\0001", L"dsm:SetAppKey('Software\\\\TavS2PC2\\\\0001')"},
        {"Software\\\\TavS2PC2\\\\0001", L"dsm:SetAppKey('Software\\\\TavS2PC2\\\\0001')"}, // kept as doubled
        {"NoBackslash", L"dsm:SetAppKey('NoBackslash')"},
        {"a');os.exit('", L"dsm:SetAppKey('a\\');os.exit(\\'')"},
    };
    for (const Case& c : cases) {
        fakeengine::script().reset();
        Pages(1);
        Job job("", dest / "it's", c.key);
        fs::remove_all(dest / "it's");
        fs::create_directories(dest / "it's");
        job.Start();
        ASSERT_TRUE(PumpUntil([&] { return job.caller.finished == 1; }));
        EXPECT_TRUE(Sent(c.sent)) << c.key;
        EXPECT_TRUE(FetchedInto(plat::fromUtf8(dest.string()) + L"/it\\'s/", L"jpg"));
        EXPECT_EQ(job.Names(), std::vector<std::string>{"B.jpg"});
    }
    // A folder that already ends with a separator gets a second one.
    fakeengine::script().reset();
    Pages(1);
    Job job("", dest.string() + "/");
    job.Start();
    ASSERT_TRUE(PumpUntil([&] { return job.caller.finished == 1; }));
    EXPECT_TRUE(FetchedInto(plat::fromUtf8(dest.string()) + L"//", L"jpg"));
}

TEST_F(LPixopCommands, FileTypesGiveTheExtension)
{
    struct Case {
        const char* type;
        const wchar_t* ext;
    } cases[] = {{"FORMAT_M_PDF", L"pdf"}, {"FORMAT_S_TIFF", L"tiff"}, {"FORMAT_BMP", L"bmp"},
                 {"FORMAT_PNG", L"png"},   {"FORMAT_XPS", L"xps"},     {"raw", L"raw"},
                 {"", L"jpg"},             {"../../x", L"jpg"},        {"jpg')x", L"jpg"}};
    for (const Case& c : cases) {
        Job job(c.type, dest);
        job.session->GetOutputExtension();
        EXPECT_EQ(job.session->OutputExtension(), c.ext) << c.type;
    }
}

TEST_F(LPixopCommands, AFailedPageEndsTheScanWithThePagesWritten)
{
    struct Case {
        int failingPage;
        std::wstring error;
        std::vector<std::string> names;
        std::vector<std::string> boxes;
    } cases[] = {
        {1, L"##err_sf_no_document## no paper", {}, {}},
        {3, L"##err_sf_timeout## ##err_open_file##", {"B.jpg", "B_001.jpg"}, {}},
        {2, L"something broke", {"B.jpg"}, {"Scanner is on error"}},
        {2, L"##err_open_file##", {"B.jpg"},
         {"Cannot save file to destination folder.Access is denied.Please check Scan to PC settings."}},
    };
    for (const Case& c : cases) {
        fakeengine::script().reset();
        boxes.clear();
        Pages(c.failingPage - 1, false);
        fakeengine::script().async[L"GetImageFile"].push_back({E_FAIL, L"", c.error});
        // A late completion after the failure is ignored.
        const fs::path folder = dest / plat::toUtf8(c.error.substr(0, 8));
        fs::create_directories(folder);
        Job job("", folder);
        job.Start();
        ASSERT_TRUE(PumpUntil([&] { return job.caller.finished == 1; }));
        plat::postMessage(job.window, plat::registerWindowMessage(L"Zelo Event complete post message"), 0, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(job.caller.finished, 1);
        EXPECT_EQ(job.Names(), c.names) << c.failingPage;
        EXPECT_EQ(boxes, c.boxes) << c.failingPage;
        EXPECT_TRUE(Sent(L"cancel"));
        EXPECT_TRUE(Sent(L"dsm:CloseDSM()"));
    }
}

TEST_F(LPixopCommands, TheNextPageAnswerIsReadInAnyCase)
{
    auto& s = fakeengine::script();
    s.async[L"GetImageFile"] = {{}, {}};
    s.async[L"QueryNextFile"] = {{S_OK, L"more", L""}, {S_FALSE, L"QueryNextFile:false", L""}};
    Job job("FORMAT_JPEG", dest);
    job.Start();
    ASSERT_TRUE(PumpUntil([&] { return job.caller.finished == 1; }));
    EXPECT_EQ(job.Names(), (std::vector<std::string>{"B.jpg", "B_001.jpg"}));
}

TEST_F(LPixopCommands, OpeningStepsAndTheirAnswers)
{
    struct Case {
        const wchar_t* step;
        HRESULT answer;
        bool scans;
    } cases[] = {{L"OpenDSM", E_FAIL, false}, {L"OpenSource", S_FALSE, true}, {L"SetAppKey", E_PENDING, false}};
    for (const Case& c : cases) {
        fakeengine::script().reset();
        boxes.clear();
        Pages(1);
        fakeengine::script().sync[c.step] = {c.answer, L"", L"##err_sf_busy##"};
        Job job("", dest);
        job.Start();
        bool destroyed = PumpUntil([&] { return job.caller.finished == 1 || !plat::isWindow(job.window); }, 30);
        ASSERT_TRUE(destroyed);
        QCoreApplication::processEvents();
        EXPECT_EQ(job.caller.finished == 1, c.scans) << c.step;
        EXPECT_EQ(plat::isWindow(job.window), c.scans) << "a failed opening ends the session";
        // A failing step skips the later ones.
        EXPECT_EQ(Sent(L"src=dsm:OpenSource(0,20000,300000)"), std::wstring(c.step) == L"OpenSource") << c.step;
        EXPECT_TRUE(Sent(L"dsm:CloseSource()") && Sent(L"dsm:CloseDSM()")) << c.step;
        EXPECT_TRUE(boxes.empty()) << "the busy marker shows no box";
    }
    // OpenDSM failing sends neither the key nor the source.
    fakeengine::script().reset();
    fakeengine::script().sync[L"OpenDSM"] = {E_FAIL, L"", L""};
    Job job("", dest);
    job.Start();
    ASSERT_TRUE(PumpUntil([&] { return !plat::isWindow(job.window); }, 30));
    EXPECT_FALSE(Sent(L"dsm:SetAppKey('Software\\\\TavS2PC2\\\\0001')"));
    EXPECT_EQ(job.caller.finished, 0);
}

TEST_F(LPixopCommands, AnEngineThatStopsAnsweringEndsTheScanAfterTheTimeLimit)
{
    CLPixop::SetAsyncTimeLimitForTest(200);
    fakeengine::script().async[L"GetImageFile"].push_back({});
    // The query is never answered.
    Job job("", dest);
    job.Start();
    ASSERT_TRUE(PumpUntil([&] { return job.caller.finished == 1; }, 30));
    EXPECT_EQ(job.Names(), (std::vector<std::string>{"B.jpg"}));
    EXPECT_TRUE(Sent(L"dsm:CloseDSM()"));
}

TEST(LPixopErrors, MarkersInTheirOrder)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* key;
    } cases[] = {{L"##err_sf_no_permission##", L"PERMISSIONERR"},
                 {L"##err_sf_timeout## then ##err_open_file##", L""},
                 {L"##err_open_file##", L"FOLDERACCESSERR"},
                 {L"##err_sf_exceeded_account_quota##", L"QUOTAERR"},
                 {L"##err_sf_security_error##", L"SECURITYERR"},
                 {L"##err_sf_device_cancel##", L""},
                 {L"plain", L"UNKNOWNERR"}};
    for (const Case& c : cases)
        EXPECT_EQ(CLPixop::ErrorMessageKey(c.text), c.key) << plat::toUtf8(c.text);
}

// The real image processor registered for the user, over the stand-in engine whose backend's feeder
// holds three sheets.
bool InstallEngine()
{
    qvrtest::qtApp();
    static plat::SharedLibrary lib(QVR_ZELOPICENGINE);
    using InstallFn = HRESULT (*)(BOOL, const wchar_t*);
    ::setenv("PICTOR_SANE_SHEETS", "3", 1);
    return lib.function<InstallFn>("DllInstall")(TRUE, L"user") == S_OK;
}

TEST(LPixopJob, PagesFromTheFeederOfTheTestBackend)
{
    if (!qvrtest::SaneLab::available())
        GTEST_SKIP() << "SANE's test backend is not installed";
    qvrtest::SaneLab lab;
    ASSERT_TRUE(InstallEngine());
    const fs::path dest = qvrtest::currentHome().root() / "Scans";
    fs::create_directories(dest);
    {
        Job job("FORMAT_PNG", dest);
        job.Start();
        ASSERT_TRUE(PumpUntil([&] { return job.caller.finished == 1; }, 240));
        EXPECT_EQ(job.Names(), (std::vector<std::string>{"B.png", "B_001.png", "B_002.png"}));
        for (const std::wstring& name : job.results) {
            std::ifstream in(dest / plat::toUtf8(name), std::ios::binary);
            char magic[4] = {};
            in.read(magic, 4);
            EXPECT_EQ(std::string(magic, 4), "\x89PNG") << plat::toUtf8(name);
        }
    }
    // Multi-page profiles: the sheets make one document, as the script session's do.
    struct Case {
        const char* type;
        const char* name;
        const char* count; // the command that prints the document's page count
    } cases[] = {{"FORMAT_M_TIFF", "B.tiff", "tiffinfo '%s' 2>/dev/null | grep -c 'TIFF Directory'"},
                 {"FORMAT_TIFF", "B.tiff", "tiffinfo '%s' 2>/dev/null | grep -c 'TIFF Directory'"},
                 {"FORMAT_PDF", "B.pdf", "qpdf --show-npages '%s'"},
                 {"FORMAT_M_PDF", "B.pdf", "qpdf --show-npages '%s'"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const fs::path folder = dest / c.type;
        fs::create_directories(folder);
        Job job(c.type, folder);
        job.Start();
        ASSERT_TRUE(PumpUntil([&] { return job.caller.finished == 1; }, 240));
        ASSERT_EQ(job.Names(), std::vector<std::string>{c.name});
        std::size_t files = 0;
        for (auto& e : fs::directory_iterator(folder))
            files += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 1u) << "the sheets go once joined";
        char command[512];
        std::snprintf(command, sizeof command, c.count, (folder / plat::toUtf8(job.results[0])).c_str());
        std::string pages;
        if (FILE* out = ::popen(command, "r")) {
            char line[64] = {};
            if (std::fgets(line, sizeof line, out))
                pages = line;
            ::pclose(out);
        }
        EXPECT_EQ(pages, "3\n");
    }
    ::unsetenv("PICTOR_SANE_SHEETS");
}

// Another save takes the document's name after it was found free (two sessions of one user under
// one base name): the document takes the next free name and the other save's file stays as it was.
TEST(LPixopJob, ANameTakenAfterItWasChosenIsNeverReplaced)
{
    if (!qvrtest::SaneLab::available())
        GTEST_SKIP() << "SANE's test backend is not installed";
    qvrtest::SaneLab lab;
    ASSERT_TRUE(InstallEngine());
    ::setenv("PICTOR_SANE_SHEETS", "2", 1);
    for (const char* type : {"FORMAT_PDF", "FORMAT_TIFF"}) {
        SCOPED_TRACE(type);
        const fs::path folder = qvrtest::currentHome().root() / type;
        fs::create_directories(folder);
        std::vector<std::wstring> taken;
        CLPixop::SetAfterNamingForTest([&](const std::wstring& name) {
            std::ofstream(folder / plat::toUtf8(name)) << "the other save's";
            taken.push_back(name);
        });
        Job job(type, folder);
        job.Start();
        const bool finished = PumpUntil([&] { return job.caller.finished == 1; }, 240);
        CLPixop::SetAfterNamingForTest(nullptr);
        ASSERT_TRUE(finished);
        const std::string ext = std::string(type) == "FORMAT_PDF" ? ".pdf" : ".tiff";
        EXPECT_EQ(job.Names(), std::vector<std::string>{"B(2)" + ext});
        ASSERT_EQ(taken.size(), 1u);
        std::ifstream in(folder / plat::toUtf8(taken[0]), std::ios::binary);
        const std::string other((std::istreambuf_iterator<char>(in)), {});
        EXPECT_TRUE(other == "the other save's") << "replaced: " << plat::toUtf8(taken[0]);
        std::size_t files = 0;
        for (auto& e : fs::directory_iterator(folder))
            files += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 2u) << "nothing left under a name of its own";
    }
    ::unsetenv("PICTOR_SANE_SHEETS");
}

// Another save takes a single page's name after it was found free: the page takes the next free
// name and the other save's file stays as it was.
TEST(LPixopJob, ASinglePagesNameTakenAfterItWasChosenIsNeverReplaced)
{
    if (!qvrtest::SaneLab::available())
        GTEST_SKIP() << "SANE's test backend is not installed";
    qvrtest::SaneLab lab;
    ASSERT_TRUE(InstallEngine());
    ::setenv("PICTOR_SANE_SHEETS", "2", 1);
    const fs::path folder = qvrtest::currentHome().root() / "Singles";
    fs::create_directories(folder);
    std::vector<std::wstring> taken;
    CLPixop::SetAfterNamingForTest([&](const std::wstring& name) {
        std::ofstream(folder / plat::toUtf8(name)) << "the other save's";
        taken.push_back(name);
    });
    Job job("FORMAT_S_TIFF", folder);
    job.Start();
    const bool finished = PumpUntil([&] { return job.caller.finished == 1; }, 240);
    CLPixop::SetAfterNamingForTest(nullptr);
    ::unsetenv("PICTOR_SANE_SHEETS");
    ASSERT_TRUE(finished);
    EXPECT_EQ(job.Names(), (std::vector<std::string>{"B(2).tiff", "B_1(2).tiff"}));
    EXPECT_EQ(taken, (std::vector<std::wstring>{job.base + L".tiff", job.base + L"_001.tiff"}));
    for (const std::wstring& name : taken) {
        std::ifstream in(folder / plat::toUtf8(name), std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "the other save's")
            << "replaced: " << plat::toUtf8(name);
    }
    std::size_t files = 0;
    for (auto& e : fs::directory_iterator(folder))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 4u) << "nothing left under a name of its own";
}

// The profile's colour, resolution, size and sides are the scanner's: a duplex A5 page at 150 dpi in
// grey gives two pages of 874 by 1240 pixels of one sample, the device's feeder holding more.
TEST(LPixopJob, TheProfilesSettingsAreTheScanners)
{
    if (!qvrtest::SaneLab::available())
        GTEST_SKIP() << "SANE's test backend is not installed";
    qvrtest::SaneLab lab;
    ASSERT_TRUE(InstallEngine());
    ::unsetenv("PICTOR_SANE_SHEETS");
    const fs::path dest = qvrtest::currentHome().root() / "Scans";
    fs::create_directories(dest);
    Job job("FORMAT_S_TIFF", dest, "Software\\TavS2PC2\\0001",
            "<imagetype>COLOR_GRAY</imagetype><resolution>DPI_150</resolution>"
            "<scansize><type>SIZE_A5</type></scansize><duplex>DUPLEX_LONGEDGE</duplex>");
    job.Start();
    ASSERT_TRUE(PumpUntil([&] { return job.caller.finished == 1; }, 240));
    ASSERT_EQ(job.Names(), (std::vector<std::string>{"B.tiff", "B_001.tiff"}));
    for (const std::wstring& name : job.results) {
        const std::string file = (dest / plat::toUtf8(name)).string();
        std::string info;
        if (FILE* out = ::popen(("tiffinfo '" + file + "' 2>/dev/null").c_str(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, out))
                info += line;
            ::pclose(out);
        }
        unsigned width = 0, height = 0, samples = 0;
        const std::size_t at = info.find("Image Width:");
        ASSERT_NE(at, std::string::npos) << info;
        std::sscanf(info.c_str() + at, "Image Width: %u Image Length: %u", &width, &height);
        const std::size_t spp = info.find("Samples/Pixel:");
        ASSERT_NE(spp, std::string::npos) << info;
        std::sscanf(info.c_str() + spp, "Samples/Pixel: %u", &samples);
        // SANE rounds the area to its millimetre steps: a pixel or two.
        EXPECT_NEAR(width, 874, 2) << file;
        EXPECT_NEAR(height, 1240, 2) << file;
        EXPECT_EQ(samples, 1u) << file;
    }
}

// The bytes of one sheet file of the backend's page, from a scan of three with room, which is told as
// finished.
std::uintmax_t SheetBytes()
{
    const fs::path measured = qvrtest::currentHome().root() / "Measured";
    fs::create_directories(measured);
    Job job("FORMAT_S_TIFF", measured);
    job.Start();
    EXPECT_TRUE(PumpUntil([&] { return job.caller.finished == 1; }, 240));
    EXPECT_EQ(job.results.size(), 3u);
    EXPECT_EQ(job.caller.failed, 0u) << "a scan with room is finished";
    std::error_code ec;
    const std::uintmax_t bytes = job.results.empty() ? 0 : fs::file_size(measured / plat::toUtf8(job.results[0]), ec);
    if (ec || bytes == 0)
        ADD_FAILURE() << "no sheet to measure";
    return ec ? 0 : bytes;
}

// A joined format on a disk without room, full from the start or with room for the sheets but not
// for the document, and a page format on a disk that fills after a page: no finished scan, the user
// told of the full disk, and no damaged file left.
TEST(LPixopJob, AFullDiskIsNoFinishedScan)
{
    if (!qvrtest::SaneLab::available())
        GTEST_SKIP() << "SANE's test backend is not installed";
    qvrtest::SaneLab lab;
    ASSERT_TRUE(InstallEngine());
    std::vector<std::string> boxes;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox& box) {
        boxes.push_back(box.text().toStdString());
        return 1;
    });
    // The room three sheets take.
    std::uintmax_t sheet = 0;
    ASSERT_NO_FATAL_FAILURE(sheet = SheetBytes());
    for (const char* type : {"FORMAT_TIFF", "FORMAT_PDF"}) {
        for (const bool fromTheStart : {true, false}) {
            SCOPED_TRACE(std::string(type) + (fromTheStart ? ", full" : ", room for the sheets"));
            const fs::path folder = qvrtest::currentHome().root() / "Small";
            qvrtest::SmallFolder small(folder, fromTheStart ? 65536 : 3 * sheet + 16384);
            if (!small.mounted())
                QVRTEST_SKIP_UNLESS_CI(small.why());
            if (fromTheStart) {
                ASSERT_TRUE(small.fill());
            }
            boxes.clear();
            Job job(type, folder);
            job.Start();
            ASSERT_TRUE(PumpUntil([&] { return job.caller.finished == 1; }, 240));
            EXPECT_TRUE(job.results.empty()) << "a scan that is not whole is no finished scan";
            EXPECT_EQ(job.caller.failed, 1u);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find("The disk is full"), std::string::npos) << boxes[0];
            for (auto& e : fs::directory_iterator(folder)) {
                if (e.path().filename() != ".filler") {
                    EXPECT_TRUE(pixop::SheetReadsWhole(e.path())) << "a damaged file stays: " << e.path();
                }
            }
        }
    }
    // A page format on a disk that fills after the first page: the page written stays whole, and
    // the scan is told to the processor as failed, so that no success is told for it.
    {
        SCOPED_TRACE("FORMAT_S_TIFF, room for one page");
        const fs::path folder = qvrtest::currentHome().root() / "Small";
        qvrtest::SmallFolder small(folder, sheet + sheet / 2 + 16384);
        if (!small.mounted()) {
            QVRTEST_SKIP_UNLESS_CI(small.why());
        }
        boxes.clear();
        Job job("FORMAT_S_TIFF", folder);
        job.Start();
        ASSERT_TRUE(PumpUntil([&] { return job.caller.finished == 1; }, 240));
        EXPECT_EQ(job.caller.failed, 1u) << "the scan that filled the disk is told as failed";
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("The disk is full"), std::string::npos) << boxes[0];
        ASSERT_EQ(job.Names(), std::vector<std::string>{"B.tiff"});
        EXPECT_TRUE(pixop::SheetReadsWhole(folder / plat::toUtf8(job.results[0])));
        for (auto& e : fs::directory_iterator(folder)) {
            if (e.path().filename() != ".filler") {
                EXPECT_TRUE(pixop::SheetReadsWhole(e.path())) << "a damaged file stays: " << e.path();
            }
        }
    }
    DialogHook<QVRMessageBox>::Set({});
    ::unsetenv("PICTOR_SANE_SHEETS");
}

// Without a display and a test hook, a box nobody can answer is not shown: the session goes on.
TEST(LPixopErrors, WithoutADisplayTheBoxDoesNotHoldTheProgram)
{
    qvrtest::qtApp();
    bool closedByTheTest = false;
    QTimer::singleShot(5000, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            closedByTheTest = true;
            modal->close();
        }
    });
    auto session = plat::com::makeObject<CLPixop>();
    session->ShowUserErrorMsg(L"##err_open_file##");
    EXPECT_FALSE(closedByTheTest) << "the box waited for an answer";
}
