// The add-application dialog: icon pages, the name checks, the bitmap file and what Cancel leaves.
#include "appbox/CAddApps.h"
#include "appbox/writeBMP.h"

#include "common/FileUtil.h"
#include "controls/DialogHook.h"
#include "controls/ProgramInfo.h"
#include "controls/SystemDialogs.h"
#include "plat/process.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/required.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>

#include "FakeDialogHost.h"
#include "screenshot.h"

namespace fs = std::filesystem;

namespace {

// An executable file of the test's home.
fs::path program(const std::string& name, const std::string& text = "#!/bin/sh\n")
{
    fs::path p = qvrtest::currentHome().root() / "programs" / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    fs::permissions(p, fs::perms::owner_all);
    return p;
}

// `n` icons of different colours.
std::vector<QIcon> icons(int n)
{
    std::vector<QIcon> out;
    for (int i = 0; i < n; ++i) {
        QPixmap p(30, 30);
        p.fill(QColor::fromHsv(i * 40 % 360, 255, 200));
        out.emplace_back(p);
    }
    return out;
}

// The images folder of the user's data folder.
fs::path imagesFolder()
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "CommonApps" / "images";
}

// The dialog with a host, the file dialog answering `file` and the program's icons given.
class AddAppsTest : public ::testing::Test {
protected:
    void SetUp() override { LastFunctionId = 11; }
    void TearDown() override
    {
        DialogHook<CAddApps>::Set({});
        SystemDialogs::SetFileTestHook({});
        ProgramInfo::SetIconSource({});
    }
    // Browses to the file, the program showing `count` icons (-1: its own).
    void browse(const fs::path& file, int count = -1)
    {
        if (count >= 0)
            ProgramInfo::SetIconSource([count](const fs::path&) { return icons(count); });
        SystemDialogs::SetFileTestHook([file](QFileDialog&, std::wstring& path) {
            path = plat::fromUtf8(file.string());
            return true;
        });
        dialog.BrowseButton()->click();
    }
    // Runs the dialog with the hook's steps; the result.
    int run(std::function<void(CAddApps&)> steps)
    {
        DialogHook<CAddApps>::Set([steps](CAddApps& d) {
            steps(d);
            return d.result() == QDialog::Accepted ? 1 : 2;
        });
        return dialog.DoModal();
    }
    QApplication& app = testapp::app();
    FakeDialogHost host;
    CAddApps dialog;
};

} // namespace

TEST_F(AddAppsTest, IconsComeSixAPage)
{
    struct Case {
        int icons;
        std::vector<int> pages; // icons on each page
    } cases[] = {{0, {1}}, {6, {6}}, {7, {6, 1}}, {13, {6, 6, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icons);
        run([&](CAddApps& d) {
            EXPECT_FALSE(d.OkButton()->isEnabled());
            browse(program("tool"), c.icons);
            EXPECT_TRUE(d.OkButton()->isEnabled());
            EXPECT_EQ(d.PageCount(), static_cast<int>(c.pages.size()));
            EXPECT_FALSE(d.PrevButton()->isEnabled());
            EXPECT_EQ(d.NextButton()->isEnabled(), c.pages.size() > 1);
            for (std::size_t page = 0; page < c.pages.size(); ++page) {
                EXPECT_EQ(d.CurrentPage(), static_cast<int>(page + 1));
                EXPECT_EQ(d.IconList()->count(), c.pages[page]);
                EXPECT_EQ(d.IconList()->currentRow(), 0);
                // Nothing of the page before stays.
                EXPECT_EQ(d.PageIcons()[0].cacheKey(), d.AllIcons()[page * 6].cacheKey());
                if (page + 1 < c.pages.size())
                    d.OnNextPage();
            }
            EXPECT_FALSE(d.NextButton()->isEnabled());
            for (std::size_t page = c.pages.size(); page > 1; --page)
                d.OnPrevPage();
            EXPECT_EQ(d.CurrentPage(), 1);
            EXPECT_FALSE(d.PrevButton()->isEnabled());
            if (c.icons == 7) {
                d.IconList()->setCurrentRow(3);
                testapp::Screenshot(d, "appbox-add-application");
            }
            d.reject();
        });
    }
    // Without icons of its own the program shows the application icon.
    run([](CAddApps& d) {
        ProgramInfo::SetIconSource({});
        SystemDialogs::SetFileTestHook([](QFileDialog&, std::wstring& path) {
            path = plat::fromUtf8(program("plain").string());
            return true;
        });
        d.OnBrowse();
        ASSERT_EQ(d.AllIcons().size(), 1u);
        EXPECT_EQ(d.AllIcons()[0].pixmap(32).toImage(), ProgramInfo::DefaultIcon().pixmap(32).toImage());
        d.reject();
    });
}

TEST_F(AddAppsTest, NameChecks)
{
    const std::wstring tooShort = L"Application name should be more than 2 characters.";
    const std::wstring tooLong = L"Application name should not be more than 100 characters.";
    const std::wstring duplicate =
        L"An application with this name already exists, Please choose a different name.";
    const std::wstring forbidden =
        L"An application name can not contain following characters\n\t & * : \" | / \\ <> ?";
    struct Case {
        std::wstring name;
        std::wstring message; // empty: accepted
    } cases[] = {
        {L"ab", tooShort},
        {L"abc", L""},
        {std::wstring(101, L'n'), tooLong},
        // Past the field's own limit: refused before an id or a file is taken.
        {std::wstring(100, L'n'), L"Enter no more than 80 characters."},
        {std::wstring(80, L'n'), L""},
        {L"A&B", forbidden},
        {L"../up", forbidden},
        {L"Notepad", duplicate},
        {L"notepad", L""},
    };
    FunctionMap known;
    known[L"Notepad"] = std::make_shared<FunctionInfo>();
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.name));
        LastFunctionId = 11;
        fs::remove_all(imagesFolder());
        dialog.SetFunctionMap(known);
        int result = run([&](CAddApps& d) {
            browse(program("tool"), 2);
            d.NameEdit()->setText(QString::fromStdWString(c.name));
            d.OnOK();
            if (!c.message.empty()) {
                ASSERT_EQ(host.boxes.size(), 1u);
                EXPECT_EQ(host.boxes[0].text, c.message);
                EXPECT_EQ(host.boxes[0].type, IDialogHost::kIconError);
                host.boxes.clear();
                // What was typed and chosen stays.
                EXPECT_EQ(d.NameEdit()->text().toStdWString(), c.name);
                EXPECT_TRUE(d.OkButton()->isEnabled());
                d.reject();
            }
        });
        EXPECT_EQ(result, c.message.empty() ? 1 : 2);
        EXPECT_EQ(LastFunctionId, c.message.empty() ? 12 : 11);
        std::error_code ec;
        EXPECT_EQ(fs::is_directory(imagesFolder(), ec) && !fs::is_empty(imagesFolder(), ec),
                  c.message.empty());
    }
    // Typing stops at 80 characters.
    run([](CAddApps& d) {
        testapp::Type(d.NameEdit(), QString(90, QChar('x')));
        EXPECT_EQ(d.NameEdit()->text().size(), 80);
        d.reject();
    });
}

TEST_F(AddAppsTest, OkWritesTheIconAsNameAndIdBitmap)
{
    const fs::path tool = program("notepad");
    int result = run([&](CAddApps& d) {
        browse(tool, 2);
        // An executable's own name is its title.
        EXPECT_EQ(d.NameEdit()->text(), "notepad");
        d.NameEdit()->setText("Notepad");
        d.IconList()->setCurrentRow(1);
        d.OkButton()->click();
    });
    ASSERT_EQ(result, 1);
    EXPECT_EQ(dialog.EntryId(), L"12");
    EXPECT_EQ(dialog.ApplicationName(), L"Notepad");
    EXPECT_EQ(dialog.ApplicationPath(), plat::fromUtf8(tool.string()));
    const fs::path bitmap = imagesFolder() / "Notepad12.bmp";
    EXPECT_EQ(dialog.ImageFilePath(), plat::fromUtf8(bitmap.string()));
    QImage read(QString::fromStdString(bitmap.string()));
    ASSERT_EQ(read.size(), QSize(30, 30));
    EXPECT_EQ(read.pixelColor(15, 15), icons(2)[1].pixmap(30).toImage().pixelColor(15, 15));

    // Another opening starts empty; Cancel writes nothing and takes no id.
    result = run([&](CAddApps& d) {
        EXPECT_TRUE(d.NameEdit()->text().isEmpty());
        EXPECT_TRUE(d.PathEdit()->text().isEmpty());
        EXPECT_EQ(d.IconList()->count(), 0);
        browse(tool, 1);
        d.NameEdit()->setText("Other");
        d.CancelButton()->click();
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(LastFunctionId, 12);
    EXPECT_FALSE(fs::exists(imagesFolder() / "Other13.bmp"));
}

TEST_F(AddAppsTest, UnwritableBitmapRefusesOk)
{
    fs::create_directories(imagesFolder().parent_path());
    std::ofstream(imagesFolder()) << "a file where the folder belongs";
    run([&](CAddApps& d) {
        browse(program("tool"), 1);
        d.NameEdit()->setText("Tool");
        d.OnOK();
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].text, L"The application's icon could not be saved.");
        EXPECT_TRUE(d.EntryId().empty());
        d.reject();
    });
    EXPECT_EQ(LastFunctionId, 11);
}

TEST_F(AddAppsTest, DesktopEntryGivesItsNameAndIcon)
{
    const fs::path picture = qvrtest::currentHome().root() / "viewer.png";
    QPixmap blue(48, 48);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString(picture.string())));
    const fs::path entry =
        program("viewer.desktop", "[Desktop Entry]\nType=Application\nName=Picture Viewer\n"
                                  "Icon=" +
                                      picture.string() + "\nExec=/bin/true\n");
    const fs::path notProgram = qvrtest::currentHome().root() / "notes.txt";
    std::ofstream(notProgram) << "text";
    run([&](CAddApps& d) {
        browse(entry);
        EXPECT_EQ(d.NameEdit()->text(), "Picture Viewer");
        ASSERT_EQ(d.AllIcons().size(), 1u);
        EXPECT_EQ(d.AllIcons()[0].pixmap(30).toImage().pixelColor(5, 5), QColor(Qt::blue));
        // A file that is no program changes only the name.
        browse(notProgram);
        EXPECT_EQ(d.NameEdit()->text(), "notes");
        EXPECT_EQ(d.PathEdit()->text().toStdString(), entry.string());
        EXPECT_EQ(d.AllIcons().size(), 1u);
        EXPECT_TRUE(d.OkButton()->isEnabled());
        d.reject();
    });
}

TEST(writeBMP, PeersReadTheFilesBack)
{
    testapp::app();
    struct Case {
        QImage::Format format;
        const char* identified; // what identify reports of the depth
        int bits;
    } cases[] = {{QImage::Format_RGB32, "BMP3 30x20", 32},
                 {QImage::Format_RGB888, "BMP3 30x20", 24},
                 {QImage::Format_Indexed8, "BMP3 30x20", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(QColor(242, 242, 242));
        for (int x = 0; x < 30; ++x)
            image.setPixelColor(x, 3, QColor(200, 10, 30));
        image = image.convertToFormat(c.format);
        const fs::path file = qvrtest::currentHome().root() / ("b" + std::to_string(c.bits) + ".bmp");
        ASSERT_TRUE(writeBMP(image, file));
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GE(bytes.size(), 54u);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        EXPECT_EQ(static_cast<unsigned char>(bytes[28]), c.bits);
        const std::uint32_t size = static_cast<unsigned char>(bytes[2]) | static_cast<unsigned char>(bytes[3])
                                                                              << 8;
        EXPECT_EQ(size, bytes.size());
        QImage read(QString::fromStdString(file.string()));
        ASSERT_EQ(read.size(), QSize(30, 20));
        EXPECT_EQ(read.pixelColor(4, 3), QColor(200, 10, 30));
        EXPECT_EQ(read.pixelColor(4, 19), QColor(242, 242, 242));
        plat::Process identify;
        const fs::path out = qvrtest::currentHome().root() / "identify.txt";
        plat::ProcessOptions options;
        options.stdoutFile = out;
        if (!identify.start("identify", {file.string()}, options))
            QVRTEST_SKIP_UNLESS_CI("ImageMagick's identify is not installed");
        ASSERT_EQ(identify.wait(20000), plat::Process::WaitResult::Exited);
        EXPECT_EQ(identify.exitCode(), 0);
        std::ifstream report(out);
        std::string line((std::istreambuf_iterator<char>(report)), {});
        EXPECT_NE(line.find(c.identified), std::string::npos) << line;
    }
    EXPECT_FALSE(writeBMP(QImage(), qvrtest::currentHome().root() / "none.bmp"));
    EXPECT_FALSE(writeBMP(QImage(2, 2, QImage::Format_RGB32), "/no/such/folder/x.bmp"));
}

TEST_F(AddAppsTest, RightToLeftMirrorsTheLayout)
{
    host.rightToLeft = true;
    run([](CAddApps& d) {
        EXPECT_EQ(d.layoutDirection(), Qt::RightToLeft);
        EXPECT_EQ(d.OkButton()->layoutDirection(), Qt::LeftToRight);
        EXPECT_EQ(d.BrowseButton()->geometry(), QRect(410 - 300 - 88, 42, 88, 22));
        EXPECT_EQ(d.IconList()->geometry(), QRect(410 - 88 - 260, 182, 260, 42));
        d.reject();
    });
    host.rightToLeft = false;
    run([](CAddApps& d) {
        EXPECT_EQ(d.layoutDirection(), Qt::LeftToRight);
        EXPECT_EQ(d.BrowseButton()->geometry(), QRect(300, 42, 88, 22));
        d.reject();
    });
}

TEST_F(AddAppsTest, PathPastTheFieldLimitIsRefusedNotCut)
{
    std::string deep = "programs";
    for (int i = 0; i < 5; ++i)
        deep += "/" + std::string(220, static_cast<char>('a' + i));
    const fs::path tool = program(deep.substr(9) + "/tool");
    ASSERT_GT(tool.string().size(), 1024u);
    run([&](CAddApps& d) {
        browse(tool, 1);
        EXPECT_EQ(d.PathEdit()->text().toStdString(), tool.string());
        d.NameEdit()->setText("Tool");
        d.OnOK();
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].text, L"Enter no more than 1024 characters.");
        d.reject();
    });
    EXPECT_EQ(LastFunctionId, 11);
}

TEST_F(AddAppsTest, TextsAreTranslatedOnceAtEveryOpening)
{
    host.translations = {{L"Browse...", L"~Browse..."},
                         {L"~Browse...", L"~~Browse..."},
                         {L"Add Application", L"~Add Application"}};
    for (int opening = 0; opening < 2; ++opening)
        run([](CAddApps& d) {
            EXPECT_EQ(d.BrowseButton()->text(), "~Browse...");
            EXPECT_EQ(d.windowTitle(), "~Add Application");
            d.reject();
        });
}
