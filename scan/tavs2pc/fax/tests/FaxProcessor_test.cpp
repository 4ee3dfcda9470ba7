// The fax-to-PC processor against the fax library and conversion library stand-ins: a job of
// pages becomes a PDF or TIFF at the name the settings choose, is reported and acted on, and the
// run ends; the names the device sends stay inside the save folder and nothing is lost or replaced.
#include "../../common/tests/LinkShim.h"
#include "FaxPageFile.h"
#include "FaxProcessor.h"
#include "FaxTestSupport.h"
#include "ProgramFolder.h"
#include "plat/folders.h"
#include "plat/path.h"

#include <plat/clock.h>
#include <plat/registry.h>
#include <plat/text.h>
#include <qvrtest/fakeclock.h>
#include <qvrtest/pipepeer.h>
#include <qvrtest/required.h>
#include <qvrtest/smallfs.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <tiffio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void WriteFile(const fs::path& p, const std::string& text, bool program = false)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    if (program)
        fs::permissions(p, fs::perms::owner_all);
}

// Waits for a file a started program writes (a safety net only).
bool WaitFor(const fs::path& p)
{
    for (int i = 0; i < 600; ++i) {
        if (fs::exists(p) && !ReadAll(p).empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

struct Settings {
    std::string format = "FORMAT_PDF", prefix = "Fax", saveto, decoration = "0", notify = "1", toemail = "0",
                application = "0", list;
    std::string Text() const
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><pcfaxsettings><saveto>" + saveto +
               "</saveto><format><type>" + format + "</type><prefix>" + prefix + "</prefix><decoration>" +
               decoration + "</decoration></format><actionaftersaving><notify>" + notify + "</notify><toemail>" +
               toemail + "</toemail><application>" + application + "</application></actionaftersaving>" + list +
               "</pcfaxsettings>";
    }
};

struct Reported {
    std::wstring path;
    std::string sender;
    int pages = 0;
};

// The pages qpdf finds in the document.
int PdfPages(const fs::path& p);

struct FaxProcessor : ::testing::Test {
    fs::path dir, save;
    std::vector<Reported> reports;
    // Two faxes of one second, of 2 and 3 pages, stored whole under two names.
    void TwoFaxesOfOneName()
    {
        for (int pages : {2, 3}) {
            Job("pages=" + std::to_string(pages) + "\n");
            ASSERT_TRUE(Run(Default()));
        }
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(PdfPages(Expected("Fax_2013Y-04M-05D_06h_07m_08s.pdf")), 2);
        EXPECT_EQ(PdfPages(Expected("Fax_2013Y-04M-05D_06h_07m_08s_2.pdf")), 3);
    }
    std::vector<std::wstring> mailed, notified, notices;
    bool quit = false;

    void SetUp() override
    {
        dir = fs::path(::testing::TempDir()) /
              ("fax2pc_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        save = dir / "Faxes";
        fs::create_directories(dir / "tmp");
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("QVR_MACHINE_CONFIG_DIR", (dir / "etc").c_str(), 1);
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        ::setenv("QVR_FAXDESK_JOB", (dir / "job.txt").c_str(), 1);
        ::setenv("QVR_FAXDESK_LOG", (dir / "calls.txt").c_str(), 1);
        // Recording openers in place of the desktop's.
        WriteFile(dir / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + (dir / "opened").string() +
                                                "\"\nexit $(cat \"" + (dir / "opener-exit").string() + "\" 2>/dev/null || echo 0)\n",
                  true);
        for (const char* name : {"viewer", "launcher", "editor"})
            WriteFile(dir / "bin" / name,
                      "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + (dir / name).string() + ".args\"\n", true);
        const char* path = std::getenv("PATH");
        ::setenv("PATH", ((dir / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
        s2pc::SetProgramFolder(FAX2PC_LIBRARIES);
        FaxActions() = FaxJobActions{
            [this](const struct FaxJobInfo& job, const std::wstring& p, const std::string&) {
                reports.push_back({p, std::string(job.TrsmPhoneNumString), job.TotalPageCnt});
            },
            [this](const std::wstring& p) { mailed.push_back(p); },
            [this](plat::HWND, const std::wstring& folder, const std::wstring& text) {
                notified.push_back(folder);
                notices.push_back(text);
            },
            [this] { quit = true; }};
    }
    void TearDown() override
    {
        FaxActions() = FaxJobActions{};
        s2pc::SetProgramFolder({});
        fs::remove_all(dir);
    }

    void Job(const std::string& text) { WriteFile(dir / "job.txt", text); }

    // One job from the start message to the end of the run; false when it did not end.
    bool Run(const Settings& s, const char* address = "192.0.2.7")
    {
        quit = false;
        auto processor = plat::com::makeObject<CF2RADorProcessor>();
        if (!processor->create())
            return false;
        tagS2PC_ConnectionInfo record{};
        strncpy(record.arcIPAddress, address, sizeof record.arcIPAddress - 1);
        strncpy(record.arcModelName, "MFC-7", sizeof record.arcModelName - 1);
        if (!processor->SetScanProfile(s.Text(), &record))
            return false;
        plat::postMessage(processor->handle(), CF2RADorProcessor::StartMessage(), 0, 0);
        for (int i = 0; i < 1200 && !quit; ++i)
            plat::pumpMessages(50);
        return quit && !plat::isWindow(processor->handle());
    }

    Settings Default()
    {
        Settings s;
        s.saveto = save.string();
        return s;
    }
    fs::path Expected(const std::string& name) const { return save / name; }
    fs::path Work() const { return dir / "data" / "S2PC"; }
};

int TiffPages(const fs::path& p)
{
    TIFF* t = TIFFOpen(p.c_str(), "r");
    if (!t)
        return -1;
    int n = 0;
    do {
        uint16_t c = 0;
        TIFFGetField(t, TIFFTAG_COMPRESSION, &c);
        n += c == COMPRESSION_CCITTFAX4;
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return n;
}

int PdfPages(const fs::path& p)
{
    QPDF doc;
    doc.processFile(p.c_str());
    return static_cast<int>(QPDFPageDocumentHelper(doc).getAllPages().size());
}

// The folders "fax2pc-kept-<ms>" of the working folder and the files in them.
// The page files of the kept folders; the fax's list entry kept beside them is not one.
std::vector<std::string> KeptFiles(const fs::path& work)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(work, ec))
        if (e.path().filename().string().rfind("fax2pc-kept-", 0) == 0)
            for (auto& f : fs::directory_iterator(e.path()))
                if (f.path().filename() != "fax2pc.dat")
                    files.push_back(f.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(FaxProcessor, ThreePagesBecomeOnePdfOfCcittImages)
{
    Job("pages=3\nsender=0123\n");
    Settings s = Default();
    s.toemail = "1";
    ASSERT_TRUE(Run(s));
    const fs::path pdf = Expected("Fax_2013Y-04M-05D_06h_07m_08s.pdf");
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(std::system(("qpdf --check '" + pdf.string() + "' >/dev/null").c_str()), 0);
    QPDF doc;
    doc.processFile(pdf.c_str());
    auto pages = QPDFPageDocumentHelper(doc).getAllPages();
    ASSERT_EQ(pages.size(), 3u);
    for (auto& page : pages)
        EXPECT_EQ(page.getObjectHandle().getKey("/Resources").getKey("/XObject").getKey("/Im0").getDict()
                      .getKey("/Filter").getName(),
                  "/CCITTFaxDecode");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].path, plat::toWide(pdf));
    EXPECT_EQ(reports[0].pages, 3);
    EXPECT_EQ(mailed, std::vector<std::wstring>{plat::toWide(pdf)});
    EXPECT_EQ(notified, std::vector<std::wstring>{plat::toWide(save) + L"/"});
    EXPECT_FALSE(fs::exists(Work() / "fax2pc")) << "the pages go";
    EXPECT_EQ(fs::file_size(Work() / "fax2pc.dat"), 0u) << "the list is emptied";
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "no temporary file stays";
    EXPECT_FALSE(g_bFaxToPCRunning);
    EXPECT_NE(ReadAll(dir / "calls.txt").find("GetJobInfomation 0 0 MFC-7 192.0.2.7"), std::string::npos);
}

TEST_F(FaxProcessor, ThreePagesBecomeOneTiffInTheSendersFolder)
{
    Job("pages=3\nsender=  0123 456 \n");
    Settings s = Default();
    s.format = "FORMAT_TIFF";
    s.decoration = "2";
    ASSERT_TRUE(Run(s));
    const fs::path tiff = Expected("0123 456/0123 456_Fax_2013Y-04M-05D_06h_07m_08s.tiff");
    EXPECT_EQ(TiffPages(tiff), 3);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].path, plat::toWide(tiff));
}

// Settings and job texts each giving one stored document (its path below the save folder, the
// page count and the reported sender), or none.
TEST_F(FaxProcessor, NamesPagesAndFormats)
{
    struct Case {
        const char* what;
        std::string job, format, decoration, saveSuffix;
        std::string file; // empty: no document
        int pages;
        std::string sender;
    } cases[] = {
        {"no key 1", "pages=0\n", "FORMAT_PDF", "0", "", "", 0, ""},
        {"fail ends the list", "pages=3\nname.2=fail\n", "FORMAT_PDF", "0", "",
         "Fax_2013Y-04M-05D_06h_07m_08s.pdf", 1, ""},
        {"multi-page TIFF", "pages=2\n", "FORMAT_M_TIFF", "0", "", "Fax_2013Y-04M-05D_06h_07m_08s.tiff", 2, ""},
        {"unknown format keeps the fax", "pages=2\n", "FORMAT_JPEG", "0", "",
         "Fax_2013Y-04M-05D_06h_07m_08s.tiff", 2, ""},
        {"blank sender", "pages=1\nsender=   \n", "FORMAT_PDF", "2", "",
         "XX-XX-XXX-XXXX/XX-XX-XXX-XXXX_Fax_2013Y-04M-05D_06h_07m_08s.pdf", 1, "XX-XX-XXX-XXXX"},
        {"save folder ends in /", "pages=1\n", "FORMAT_PDF", "0", "/", "Fax_2013Y-04M-05D_06h_07m_08s.pdf", 1, ""},
        {"date folder", "pages=1\n", "FORMAT_PDF", "1", "",
         "2013Y-04M-05D/2013Y-04M-05D_Fax_2013Y-04M-05D_06h_07m_08s.pdf", 1, ""},
        {"sender leaving the folder", "pages=1\nsender=../../x\n", "FORMAT_PDF", "2", "",
         ".._.._x/.._.._x_Fax_2013Y-04M-05D_06h_07m_08s.pdf", 1, "../../x"},
        {"sender of dots", "pages=1\nsender=..\n", "FORMAT_PDF", "2", "", "_/__Fax_2013Y-04M-05D_06h_07m_08s.pdf", 1,
         ".."},
        {"date and time leaving the folder", "pages=1\ndate=..\ntime=/../t\n", "FORMAT_PDF", "1", "",
         "_/__Fax____.._t.pdf", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(save);
        reports.clear();
        Job(c.job);
        Settings s = Default();
        s.format = c.format;
        s.decoration = c.decoration;
        s.saveto += c.saveSuffix;
        s.notify = "0";
        ASSERT_TRUE(Run(s));
        if (c.file.empty()) {
            EXPECT_TRUE(!fs::exists(save) || fs::is_empty(save));
            EXPECT_TRUE(reports.empty()) << "no report of a missing file";
            continue;
        }
        const fs::path file = Expected(c.file);
        ASSERT_TRUE(fs::exists(file)) << file << " " << (reports.empty() ? std::string("none") : plat::toUtf8(reports[0].path));
        const int pages = file.extension() == ".pdf" ? [&] {
            QPDF doc;
            doc.processFile(file.c_str());
            return static_cast<int>(QPDFPageDocumentHelper(doc).getAllPages().size());
        }()
                                                     : TiffPages(file);
        EXPECT_EQ(pages, c.pages);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].path, plat::toWide(file));
        EXPECT_EQ(reports[0].pages, c.pages);
        if (!c.sender.empty()) {
            EXPECT_EQ(reports[0].sender, c.sender) << "the report keeps the device's text";
        }
        std::size_t inside = 0;
        for (auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file() && e.path().extension() != ".txt" && e.path().parent_path() != dir / "bin" &&
                e.path().string().rfind(Work().string(), 0) != 0)
                inside += e.path().string().rfind(save.string(), 0) == 0 ? 0 : 1;
        EXPECT_EQ(inside, 0u) << "nothing written outside the save folder";
    }
}

TEST_F(FaxProcessor, TwoFaxesOfOneSecondKeepBoth)
{
    Job("pages=1\n");
    ASSERT_TRUE(Run(Default()));
    Job("pages=2\n");
    ASSERT_TRUE(Run(Default()));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].path, plat::toWide(Expected("Fax_2013Y-04M-05D_06h_07m_08s.pdf")));
    EXPECT_EQ(reports[1].path, plat::toWide(Expected("Fax_2013Y-04M-05D_06h_07m_08s_2.pdf")));
    QPDF first;
    first.processFile(Expected("Fax_2013Y-04M-05D_06h_07m_08s.pdf").c_str());
    EXPECT_EQ(QPDFPageDocumentHelper(first).getAllPages().size(), 1u) << "the first fax is not replaced";
}

TEST_F(FaxProcessor, ASecondJobIsRefusedWhileOneRuns)
{
    Job("pages=2\n");
    auto first = plat::com::makeObject<CF2RADorProcessor>();
    ASSERT_NE(first->create(), 0u);
    tagS2PC_ConnectionInfo record{};
    strcpy(record.arcIPAddress, "192.0.2.7");
    ASSERT_TRUE(first->SetScanProfile(Default().Text(), &record));
    plat::sendMessage(first->handle(), CF2RADorProcessor::StartMessage(), 0, 0);
    ASSERT_TRUE(g_bFaxToPCRunning);

    auto second = plat::com::makeObject<CF2RADorProcessor>();
    ASSERT_NE(second->create(), 0u);
    EXPECT_FALSE(second->SetScanProfile(Default().Text(), &record));
    second->destroy();

    for (int i = 0; i < 1200 && !quit; ++i)
        plat::pumpMessages(50);
    ASSERT_TRUE(quit);
    ASSERT_EQ(reports.size(), 1u) << "the running job is not disturbed";
    EXPECT_FALSE(g_bFaxToPCRunning);
}

TEST_F(FaxProcessor, FailuresKeepThePagesAndEndTheRun)
{
    // No conversion library beside the program: the pages stay under a name the next job keeps.
    fs::create_directories(dir / "prog");
    fs::create_symlink(fs::path(FAX2PC_LIBRARIES) / "FaxDesk.so", dir / "prog" / "FaxDesk.so");
    s2pc::SetProgramFolder(dir / "prog");
    Job("pages=2\n");
    ASSERT_TRUE(Run(Default()));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(KeptFiles(Work()).size(), 2u);
    EXPECT_FALSE(g_bFaxToPCRunning);

    // No save folder: nothing lands at the root, the pages stay.
    s2pc::SetProgramFolder(FAX2PC_LIBRARIES);
    Settings none = Default();
    none.saveto = "";
    ASSERT_TRUE(Run(none));
    EXPECT_TRUE(reports.empty());
    int keptFolders = 0;
    for (auto& e : fs::directory_iterator(Work()))
        keptFolders += e.path().filename().string().rfind("fax2pc-kept-", 0) == 0;
    EXPECT_EQ(keptFolders, 2);

    // Mail without a mail account and a report without a fax server: nothing sent, the job ends.
    Job("pages=1\n");
    Settings mail = Default();
    mail.toemail = "1";
    mail.notify = "0";
    FaxActions().mail = ProgramFaxActions().mail;
    FaxActions().report = ProgramFaxActions().report;
    ASSERT_TRUE(Run(mail));
    EXPECT_TRUE(fs::exists(Expected("Fax_2013Y-04M-05D_06h_07m_08s.pdf")));

    // No job waiting: the run ends without reception.
    s2pc::SetProgramFolder(FAX2PC_LIBRARIES);
    Job("answer=0\n");
    ASSERT_TRUE(Run(Default()));
    const std::string calls = ReadAll(dir / "calls.txt");
    std::size_t received = 0;
    for (std::size_t at = 0; (at = calls.find("StartFax_ThreadMode", at)) != std::string::npos; ++at)
        ++received;
    EXPECT_EQ(received, 3u) << "the last run received nothing";
}

// Received page files that are damaged, larger than any fax page or hold more than one page: the
// good pages are stored, the user hears which were not, and those stay kept aside.
TEST_F(FaxProcessor, DamagedAndOversizedPagesLeaveTheGoodOnesStored)
{
    struct Case {
        const char* what;
        std::string job, format;
        int pages; // in the document; 0: none stored
        std::vector<std::string> kept;
        const wchar_t* notice;
    } cases[] = {
        {"a damaged page", "pages=3\nkind.2=damaged\n", "FORMAT_PDF", 2, {"page0002.tif"}, L"Pages not stored: 2"},
        {"a damaged page in a TIFF", "pages=3\nkind.2=damaged\n", "FORMAT_TIFF", 2, {"page0002.tif"},
         L"Pages not stored: 2"},
        {"a page declaring 10^6 x 10^6 pixels", "pages=2\nkind.1=huge\n", "FORMAT_PDF", 1, {"page0001.tif"},
         L"Pages not stored: 1"},
        {"a file of three pages", "pages=2\nkind.1=three\n", "FORMAT_PDF", 4, {}, nullptr},
        {"a file of three pages in a TIFF", "pages=2\nkind.2=three\n", "FORMAT_TIFF", 4, {}, nullptr},
        {"every page damaged", "pages=2\nkind.1=damaged\nkind.2=huge\n", "FORMAT_PDF", 0,
         {"page0001.tif", "page0002.tif"}, L"The received fax could not be stored.\nPages not stored: 1, 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(save);
        std::error_code ec;
        for (auto& e : fs::directory_iterator(Work(), ec))
            if (e.path().filename().string().rfind("fax2pc-kept-", 0) == 0)
                fs::remove_all(e.path());
        reports.clear();
        notified.clear();
        notices.clear();
        Job(c.job);
        Settings s = Default();
        s.format = c.format;
        s.notify = "0";
        ASSERT_TRUE(Run(s));
        const fs::path file = Expected(std::string("Fax_2013Y-04M-05D_06h_07m_08s") + (c.format == "FORMAT_PDF" ? ".pdf" : ".tiff"));
        if (c.pages == 0) {
            EXPECT_FALSE(fs::exists(file));
            EXPECT_TRUE(reports.empty());
        } else {
            ASSERT_TRUE(fs::exists(file));
            EXPECT_EQ(c.format == "FORMAT_PDF" ? PdfPages(file) : TiffPages(file), c.pages);
            if (c.format == "FORMAT_PDF") {
                EXPECT_EQ(std::system(("qpdf --check '" + file.string() + "' >/dev/null").c_str()), 0);
            }
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].pages, c.pages) << "the pages in the document are reported";
        }
        EXPECT_EQ(KeptFiles(Work()), c.kept) << "the pages not stored stay";
        if (c.notice) {
            ASSERT_EQ(notices.size(), 1u) << "told whatever the notify option";
            EXPECT_NE(notices[0].find(c.notice), std::wstring::npos) << plat::toUtf8(notices[0]);
            // Where they are; said to be kept where one of them reads whole.
            EXPECT_NE(notices[0].find(
                          (c.pages > 0 ? L"The pages received are kept in " : L"what came of them is in ") +
                          plat::toWide(Work()) + L"/fax2pc-kept-"),
                      std::wstring::npos)
                << plat::toUtf8(notices[0]);
        } else {
            EXPECT_TRUE(notices.empty());
        }
        EXPECT_FALSE(fs::exists(Work() / "fax2pc")) << "the page folder is cleaned";
    }
}

// A document that is not whole is no stored fax: with the temporary folder full, with a conversion
// library that answers success over an empty document, and with a save folder on another file
// system without room for it. The pages stay, the user is told, and nothing stands at the fax's name.
TEST_F(FaxProcessor, ADocumentNotWholeKeepsThePagesAndTells)
{
    struct Case {
        const char* what;
        std::string format;
        enum { FullTemp, EmptyFilter, SmallSave } where;
    } cases[] = {
        {"a full temporary folder, PDF", "FORMAT_PDF", Case::FullTemp},
        {"a full temporary folder, TIFF", "FORMAT_TIFF", Case::FullTemp},
        {"a library answering success over an empty document", "FORMAT_PDF", Case::EmptyFilter},
        {"a save folder on a small file system, PDF", "FORMAT_PDF", Case::SmallSave},
        {"a save folder on a small file system, TIFF", "FORMAT_TIFF", Case::SmallSave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        for (auto& e : fs::directory_iterator(Work(), ec))
            if (e.path().filename().string().rfind("fax2pc-kept-", 0) == 0)
                fs::remove_all(e.path());
        reports.clear();
        notices.clear();
        std::optional<qvrtest::SmallFolder> small;
        s2pc::SetProgramFolder(FAX2PC_LIBRARIES);
        if (c.where == Case::FullTemp) {
            small.emplace(dir / "tmp", 16384);
            if (small->mounted()) {
                ASSERT_TRUE(small->fill());
            }
        } else if (c.where == Case::SmallSave) {
            small.emplace(save, 16384);
        } else {
            fs::create_directories(dir / "prog");
            fs::remove(dir / "prog" / "FaxDesk.so", ec);
            fs::remove(dir / "prog" / "IMFilter2.so", ec);
            fs::create_symlink(fs::path(FAX2PC_LIBRARIES) / "FaxDesk.so", dir / "prog" / "FaxDesk.so");
            fs::create_symlink(FAX2PC_EMPTY_FILTER, dir / "prog" / "IMFilter2.so");
            s2pc::SetProgramFolder(dir / "prog");
        }
        if (small && !small->mounted())
            QVRTEST_SKIP_UNLESS_CI(small->why());
        // Pages of a full fax each, so that the document outgrows the small folder.
        Job("pages=6\n");
        Settings s = Default();
        s.format = c.format;
        s.notify = "0";
        ASSERT_TRUE(Run(s));
        const fs::path file =
            Expected(std::string("Fax_2013Y-04M-05D_06h_07m_08s") + (c.format == "FORMAT_PDF" ? ".pdf" : ".tiff"));
        EXPECT_FALSE(fs::exists(file)) << "a document not whole stands at the fax's name";
        for (auto& e : fs::directory_iterator(save, ec))
            EXPECT_EQ(e.path().filename().string()[0], '.') << "left in the save folder: " << e.path();
        for (auto& e : fs::directory_iterator(save, ec))
            EXPECT_EQ(e.path().extension(), "") << "a partial copy stays: " << e.path();
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(KeptFiles(Work()).size(), 6u) << "the received pages are kept";
        ASSERT_EQ(notices.size(), 1u) << "the user is told";
        EXPECT_NE(notices[0].find(L"The received fax could not be stored."), std::wstring::npos)
            << plat::toUtf8(notices[0]);
        EXPECT_NE(notices[0].find(L"The pages received are kept in "), std::wstring::npos);
        small.reset();
        fs::remove_all(save, ec);
    }
    s2pc::SetProgramFolder(FAX2PC_LIBRARIES);
    // With room again the next fax is stored whole.
    Job("pages=2\n");
    ASSERT_TRUE(Run(Default()));
    EXPECT_EQ(PdfPages(Expected("Fax_2013Y-04M-05D_06h_07m_08s.pdf")), 2);
}

// A full home: the pages received are cut short or empty where they lie. The notice says which are
// and that the disk is full, and says pages are kept only where one reads whole; the next fax with
// room is stored.
TEST_F(FaxProcessor, PagesAFullHomeCutShortAreNeverToldAsKept)
{
    struct Case {
        std::uint64_t room;
        std::vector<const wchar_t*> told, untold;
    } cases[] = {
        {16384,
         {L"The pages received are kept in ",
          L"Pages cut short: page0003.tif, page0004.tif, page0005.tif, page0006.tif"},
         {L"No page"}},
        {4096,
         {L"No page received could be kept whole; what came of them is in "},
         {L"The pages received are kept"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        notices.clear();
        qvrtest::SmallFolder small(Work(), c.room);
        if (!small.mounted())
            QVRTEST_SKIP_UNLESS_CI(small.why());
        Job("pages=6\n");
        Settings s = Default();
        s.notify = "0";
        ASSERT_TRUE(Run(s));
        EXPECT_TRUE(reports.empty());
        ASSERT_EQ(notices.size(), 1u) << "the user is told";
        const std::string notice = plat::toUtf8(notices[0]);
        for (const wchar_t* part : c.told)
            EXPECT_NE(notices[0].find(part), std::wstring::npos) << notice;
        for (const wchar_t* part : c.untold)
            EXPECT_EQ(notices[0].find(part), std::wstring::npos) << notice;
        EXPECT_NE(notices[0].find(L"The received fax could not be stored."), std::wstring::npos) << notice;
        EXPECT_NE(notices[0].find(L"The disk is full"), std::wstring::npos) << notice;
    }
    Job("pages=2\n");
    ASSERT_TRUE(Run(Default()));
    EXPECT_EQ(PdfPages(Expected("Fax_2013Y-04M-05D_06h_07m_08s.pdf")), 2);
}

// A save folder on another file system with room: the document is copied there, read back there
// and stored whole, under a taken name too, and nothing else stays in the folder.
TEST_F(FaxProcessor, ASaveFolderOnAnotherFileSystemGetsTheWholeDocument)
{
    qvrtest::SmallFolder other(save, 8 * 1024 * 1024);
    if (!other.mounted())
        QVRTEST_SKIP_UNLESS_CI(other.why());
    TwoFaxesOfOneName();
    std::error_code ec;
    for (auto& e : fs::directory_iterator(save, ec))
        EXPECT_EQ(e.path().extension(), ".pdf") << "left in the save folder: " << e.path();
}

// A save folder whose file system has neither hard links nor rename flags takes each fax whole under
// a name of its own; one that refuses the file is told with its reason, and the pages are kept.
TEST_F(FaxProcessor, AFolderWithoutHardLinksOrRenameFlagsTakesEveryFax)
{
    linkshim::linkError = EPERM;
    linkshim::renameError = EINVAL;
    TwoFaxesOfOneName();

    linkshim::linkError = EACCES;
    notices.clear();
    Job("pages=1\n");
    const bool ran = Run(Default());
    linkshim::linkError = linkshim::renameError = 0;
    ASSERT_TRUE(ran);
    EXPECT_EQ(reports.size(), 2u);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(
        notices[0].find(
            L"The received fax could not be stored.\nThe save folder did not take it: Permission denied"),
        std::wstring::npos)
        << plat::toUtf8(notices[0]);
}

// Pages a run received as the session ended are kept aside at the next start of the program, with the
// fax's list entry beside them.
TEST_F(FaxProcessor, PagesLeftAtTheSessionsEndAreKeptWithTheirListEntry)
{
    EXPECT_TRUE(fax2pc::KeepLeftPages().empty()) << "nothing left, nothing kept";
    WriteFile(Work() / "fax2pc" / "page0001.tif", "a page");
    WriteFile(Work() / "fax2pc.dat", "[Saved]\n1=page0001.tif\n");
    const fs::path kept = fax2pc::KeepLeftPages();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.parent_path(), Work());
    EXPECT_EQ(ReadAll(kept / "page0001.tif"), "a page");
    EXPECT_EQ(ReadAll(kept / "fax2pc.dat"), "[Saved]\n1=page0001.tif\n");
    EXPECT_FALSE(fs::exists(Work() / "fax2pc" / "page0001.tif"));
}

// A fax that came with no page is told, not passed over.
TEST_F(FaxProcessor, AFaxOfNoPageIsTold)
{
    Job("pages=0\n");
    Settings s = Default();
    s.notify = "0";
    ASSERT_TRUE(Run(s));
    EXPECT_TRUE(reports.empty());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(L"A fax came with no page"), std::wstring::npos) << plat::toUtf8(notices[0]);
}

// Pages an earlier job left (its program ended before it stored them) are kept aside by the next
// job, not deleted, and told once, with that job's own notice, whatever the notify option.
TEST_F(FaxProcessor, PagesLeftByAnEarlierJobAreKeptAndToldWithTheJobsEnd)
{
    fs::create_directories(Work() / "fax2pc");
    ASSERT_TRUE(
        faxdesk::writeG4Page((Work() / "fax2pc" / "page0001.tif").string(), 1, {1728, 1100, 204, 98}));
    Job("pages=1\n");
    Settings s = Default();
    s.notify = "0";
    ASSERT_TRUE(Run(s));
    EXPECT_EQ(KeptFiles(Work()), std::vector<std::string>{"page0001.tif"});
    EXPECT_EQ(reports.size(), 1u);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(L"The pages received are kept in " + plat::toWide(Work()) + L"/fax2pc-kept-"),
              std::wstring::npos)
        << plat::toUtf8(notices[0]);
}

// Kept pages are told a week at least before they go, with a job's notice whatever the notify
// option, and go after their time at a job that starts once that word is a week old; others stay.
TEST_F(FaxProcessor, KeptPagesAreToldBeforeTheyGoAndGoAfterTheirTime)
{
    qvrtest::ScopedFakeClock clock;
    clock->wallFromNow();
    clock->realSleepsExcept(0); // the job's waits take their real time
    const std::int64_t now = plat::currentClock()->wallMs();
    const auto kept = [&](std::int64_t ago) { return "fax2pc-kept-" + std::to_string(now - ago); };
    const std::string recent = kept(fax2pc::kKeptPagesMs - 3600000);
    const std::string old = kept(fax2pc::kKeptPagesMs + 1000);
    const std::string young = kept(fax2pc::kKeptPagesMs - 8 * 86400000ll);
    for (const std::string& name :
         {recent, old, young, std::string("fax2pc-kept-1000"), std::string("fax2pc-kept-x")})
        WriteFile(Work() / name / "page0001.tif", "page");
    const auto told = [&](const std::string& name) {
        return notices.size() == 1 &&
               notices[0].find(L"are deleted in 7 days or later") != std::wstring::npos &&
               notices[0].find(plat::toWide(Work() / name)) != std::wstring::npos;
    };
    Settings quiet = Default();
    quiet.notify = "0";

    // The first job tells of those near or past their time and deletes nothing.
    Job("pages=1\n");
    ASSERT_TRUE(Run(quiet));
    for (const std::string& name : {recent, old, std::string("fax2pc-kept-1000")}) {
        EXPECT_TRUE(told(name)) << name << ": " << (notices.empty() ? "" : plat::toUtf8(notices[0]));
        EXPECT_TRUE(fs::exists(Work() / name)) << name;
    }
    EXPECT_FALSE(told(young));

    // A job six days on deletes nothing and tells only what it did not tell before.
    notices.clear();
    clock->advance(6 * 86400000ull);
    Job("pages=1\n");
    ASSERT_TRUE(Run(quiet));
    EXPECT_TRUE(told(young));
    for (const std::string& name : {recent, old, std::string("fax2pc-kept-1000")}) {
        EXPECT_FALSE(told(name)) << name;
        EXPECT_TRUE(fs::exists(Work() / name)) << name;
    }

    // A job a week after the word deletes those past their time; the one told since stays.
    notices.clear();
    clock->advance(86400000ull + 1000);
    Job("pages=1\n");
    ASSERT_TRUE(Run(quiet));
    EXPECT_TRUE(notices.empty()) << plat::toUtf8(notices.empty() ? L"" : notices[0]);
    for (const std::string& name : {recent, old, std::string("fax2pc-kept-1000")})
        EXPECT_FALSE(fs::exists(Work() / name)) << name;
    EXPECT_TRUE(fs::exists(Work() / young));
    EXPECT_TRUE(fs::exists(Work() / "fax2pc-kept-x")) << "not a name the processor makes";
}

// Kept pages age on the monotonic clock while the boot lasts: a wall clock set a month ahead for a
// job's start does not delete them, a month on the monotonic clock does.
TEST_F(FaxProcessor, KeptPagesOutliveAWallClockSetAMonthAhead)
{
    qvrtest::ScopedFakeClock clock;
    clock->wallFromNow();
    clock->realSleepsExcept(0); // the job's waits take their real time
    fs::create_directories(Work() / "fax2pc");
    ASSERT_TRUE(
        faxdesk::writeG4Page((Work() / "fax2pc" / "page0001.tif").string(), 1, {1728, 1100, 204, 98}));
    Job("pages=1\n");
    ASSERT_TRUE(Run(Default()));
    ASSERT_EQ(KeptFiles(Work()), std::vector<std::string>{"page0001.tif"});

    clock->shiftWall(fax2pc::kKeptPagesMs + 86400000);
    Job("pages=1\n");
    ASSERT_TRUE(Run(Default()));
    EXPECT_EQ(KeptFiles(Work()), std::vector<std::string>{"page0001.tif"}) << "the wall clock alone moved";

    // A month on the monotonic clock: told, and gone a week later.
    clock->advance(static_cast<std::uint64_t>(fax2pc::kKeptPagesMs) + 1000);
    Job("pages=1\n");
    ASSERT_TRUE(Run(Default()));
    EXPECT_EQ(KeptFiles(Work()), std::vector<std::string>{"page0001.tif"}) << "told before it goes";
    clock->advance(static_cast<std::uint64_t>(fax2pc::kKeptNoticeMs) + 1000);
    Job("pages=1\n");
    ASSERT_TRUE(Run(Default()));
    EXPECT_TRUE(KeptFiles(Work()).empty());
    std::error_code ec;
    for (auto& e : fs::directory_iterator(Work(), ec))
        EXPECT_EQ(e.path().filename().string().find("fax2pc-kept-"), std::string::npos) << e.path();
}

// A reception that outlives its bound: the job ends at once, the fax library stays loaded while its
// thread runs on, and that thread ends by itself.
TEST_F(FaxProcessor, AReceptionStillRunningAfterItsBoundDoesNotHoldTheWindow)
{
    CF2RADorProcessor::SetReceiveBound(300);
    Job("pages=2\nannounce=0\nstall=4000\n");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Run(Default()));
    const auto took = std::chrono::steady_clock::now() - start;
    CF2RADorProcessor::SetReceiveBound(0);
    EXPECT_LT(took, std::chrono::milliseconds(3000)) << "the job waited for the library's thread";
    EXPECT_EQ(ReadAll(dir / "calls.txt").find("stall over"), std::string::npos);
    for (int i = 0; i < 200 && ReadAll(dir / "calls.txt").find("stall over") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(ReadAll(dir / "calls.txt").find("stalled 2"), std::string::npos) << "the thread ran to its end";
}

TEST_F(FaxProcessor, AStalledReceptionEndsAfterItsBoundKeepingThePages)
{
    CF2RADorProcessor::SetReceiveBound(300);
    Job("pages=2\nannounce=0\n");
    ASSERT_TRUE(Run(Default()));
    CF2RADorProcessor::SetReceiveBound(0);
    EXPECT_TRUE(reports.empty());
    int kept = 0;
    for (auto& e : fs::directory_iterator(Work()))
        if (e.path().filename().string().rfind("fax2pc-kept-", 0) == 0)
            kept += static_cast<int>(std::distance(fs::directory_iterator(e.path()), fs::directory_iterator()));
    EXPECT_EQ(kept, 2) << "the stored pages stay";
    EXPECT_FALSE(g_bFaxToPCRunning);
}

TEST_F(FaxProcessor, WithoutAWorkingFolderThereIsNoJob)
{
    WriteFile(dir / "data", "a file where the data folder should be");
    const fs::path before = fs::current_path();
    fs::create_directories(dir / "cwd");
    fs::current_path(dir / "cwd");
    auto processor = plat::com::makeObject<CF2RADorProcessor>();
    EXPECT_EQ(processor->create(), 0u);
    fs::current_path(before);
    EXPECT_TRUE(fs::is_empty(dir / "cwd")) << "nothing lands in the current folder";
}

TEST_F(FaxProcessor, OpensWithTheChosenApplication)
{
    Job("pages=1\n");
    const fs::path pdf = Expected("Fax_2013Y-04M-05D_06h_07m_08s.pdf");

    // No application list: the desktop's opener.
    Settings s = Default();
    s.notify = "0";
    s.application = "1";
    ASSERT_TRUE(Run(s));
    ASSERT_TRUE(WaitFor(dir / "opened"));
    EXPECT_EQ(ReadAll(dir / "opened"), pdf.string() + "\n");
    EXPECT_TRUE(notified.empty());

    // A listed program with its template.
    fs::remove_all(save);
    s.application = "2"; // the entry's id, a number that enables the opening
    s.list = "<applicationlist><app id=\"1\"><name>Other</name><location>/bin/false</location></app><app id=\"2\"><name>Viewer</name><location>" + (dir / "bin" / "viewer").string() +
             "</location><cmdline>--page \"[IMG::PATH]\" -x</cmdline></app></applicationlist>";
    ASSERT_TRUE(Run(s));
    ASSERT_TRUE(WaitFor(dir / "viewer.args"));
    EXPECT_EQ(ReadAll(dir / "viewer.args"), "--page\n" + pdf.string() + "\n-x\n");

    // The office launcher from its registered path.
    fs::remove_all(save);
    s.application = "3";
    s.list = "<applicationlist><app id=\"3\"><name>Brisko Office</name></app></applicationlist>";
    HKEY key = nullptr;
    ASSERT_EQ(plat::regCreateKey(HKEY_LOCAL_MACHINE,
                                 L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\MiboOCmdLauncher.exe",
                                 KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    const auto bytes = plat::regStringBytes(plat::toWide(dir / "bin" / "launcher"));
    ASSERT_EQ(plat::regSetValue(key, L"", REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    plat::regCloseKey(key);
    ASSERT_TRUE(Run(s));
    ASSERT_TRUE(WaitFor(dir / "launcher.args"));
    EXPECT_EQ(ReadAll(dir / "launcher.args"), "cmd=5\n" + pdf.string() + "\n");

    // No application for the document: the desktop's editor of plain text.
    fs::remove_all(save);
    WriteFile(dir / "data" / "applications" / "faxedit.desktop",
              "[Desktop Entry]\nType=Application\nName=Edit\nExec=\"" + (dir / "bin" / "editor").string() +
                  "\" %f\nMimeType=text/plain;\n");
    WriteFile(dir / "config" / "mimeapps.list", "[Default Applications]\ntext/plain=faxedit.desktop\n");
    // (A file, not the environment: GIO's threads read the environment meanwhile.)
    WriteFile(dir / "opener-exit", "4");
    s.application = "1";
    s.list.clear();
    ASSERT_TRUE(Run(s));
    ASSERT_TRUE(WaitFor(dir / "editor.args"));
    EXPECT_EQ(ReadAll(dir / "editor.args"), pdf.string() + "\n");
}

} // namespace

namespace {

TEST(FaxPageList, ReadsAsTheProfileCallsDo)
{
    const fs::path list = fs::path(::testing::TempDir()) / ("fax2pc_list_" + std::to_string(::getpid()) + ".dat");
    WriteFile(list, "; note\r\n[Other]\r\n1=x.tif\r\n[SAVED]\r\n 1 = \"a b.tif\" \r\n1.WIDTH=1728\r\n1.ResolutionX=70000\r\n"
                    "1=later.tif\r\n2=b.tif\r\n2.Compression=\r\n3=\r\n4=d.tif\r\n[Saved]\r\n3=c.tif\r\n");
    const auto pages = fax2pc::ReadPageList(list);
    ASSERT_EQ(pages.size(), 2u) << "an empty value ends the list as a missing key does";
    EXPECT_EQ(pages[0].file, L"a b.tif");
    EXPECT_EQ(pages[0].width, 1728);
    EXPECT_EQ(pages[0].xdpi, 70000 - 65536) << "a 16-bit value";
    EXPECT_EQ(pages[0].compression, L"MMR");
    EXPECT_EQ(pages[1].file, L"b.tif");

    const std::string utf16 = "\xFF\xFE" + plat::toUtf16LeBytes(L"[Saved]\r\n1=\u00E9.tif\r\n2=FaIl\r\n3=c.tif\r\n");
    WriteFile(list, utf16);
    const auto wide = fax2pc::ReadPageList(list);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].file, L"\u00E9.tif");
    EXPECT_TRUE(fax2pc::ReadPageList(list.string() + ".missing").empty());
    fs::remove(list);
}

} // namespace

namespace {

// The processor's own icon shows the balloon; its 10 seconds pass on the process's clock.
TEST_F(FaxProcessor, BalloonOnItsOwnIcon)
{
    faxtest::OffscreenApp app;
    FaxActions().notify = nullptr;
    Job("pages=1\n");
    qvrtest::ScopedFakeClock clock;
    auto processor = plat::com::makeObject<CF2RADorProcessor>();
    ASSERT_NE(processor->create(), 0u);
    tagS2PC_ConnectionInfo record{};
    strcpy(record.arcIPAddress, "192.0.2.7");
    ASSERT_TRUE(processor->SetScanProfile(Default().Text(), &record));
    plat::postMessage(processor->handle(), CF2RADorProcessor::StartMessage(), 0, 0);
    for (int i = 0; i < 1200 && !quit; ++i) {
        plat::dispatchMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(quit);
    EXPECT_TRUE(fs::exists(Expected("Fax_2013Y-04M-05D_06h_07m_08s.pdf")));
    EXPECT_GE(faxtest::SleptMs(*clock), 10000u) << "the balloon's time was served";
}

} // namespace

namespace {

// The program's report: the fax server's pipe hears of the stored document, its sender and pages.
TEST_F(FaxProcessor, TheFaxServerHearsOfTheDocument)
{
    // The pipe's socket in the test's machine folder, whose path is short enough for a socket's.
    const fs::path run = plat::machineRuntimeDir();
    std::string reply(20 + 12, '\0');
    reply[0] = '\xDA';
    reply[1] = '\xDA';
    reply[2] = 20;
    reply[6] = 12;
    qvrtest::PipePeer peer(run / "CALDER Fax Server",
                           [&](const std::string&) { return std::optional<std::string>(reply); });
    ASSERT_TRUE(peer.listening());
    FaxActions().report = ProgramFaxActions().report;
    Job("pages=3\nsender=   \n");
    Settings s = Default();
    s.decoration = "2";
    ASSERT_TRUE(Run(s));
    const std::string m = peer.request();
    ASSERT_EQ(m.size(), 16384u);
    const std::string report = m.substr(20);
    auto text = [&](std::size_t at, std::size_t bytes) {
        std::wstring w = plat::fromUtf16LeBytes(report.substr(at, bytes));
        return w.substr(0, w.find(L'\0'));
    };
    EXPECT_EQ(text(16, 520),
              plat::toWide(Expected("XX-XX-XXX-XXXX/XX-XX-XXX-XXXX_Fax_2013Y-04M-05D_06h_07m_08s.pdf")));
    EXPECT_EQ(text(536, 200), L"XX-XX-XXX-XXXX") << "the blank sender as the folder names it";
    EXPECT_EQ(static_cast<unsigned char>(report[1308]), 3) << "the pages found";
    ::unsetenv("QVR_MACHINE_RUNTIME_DIR");
}

} // namespace
