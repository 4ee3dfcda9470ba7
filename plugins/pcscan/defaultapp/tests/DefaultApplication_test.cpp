// The default application of a format through the desktop's associations in the test home (GIO reads
// the folders once per process: each test runs alone under CTest): its
// name, its icon as a bitmap file, and the page handler that writes it.
#include "PCScanSettingsLogic.h"
#include "pcscan/DefaultApplication.h"
#include "pcscan_fixture.h"

#include "common/FileUtil.h"
#include "qvrtest/home.h"
#include "qvrtest/qtapp.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace pcscantest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A desktop entry "viewer.desktop" for PDF files with the icon file given, and the association.
void installViewer(const std::string& icon)
{
    const fs::path data = qvrtest::currentHome().dataHome();
    const fs::path config = qvrtest::currentHome().configHome();
    fs::create_directories(data / "applications");
    fs::create_directories(config);
    std::ofstream(data / "applications" / "viewer.desktop")
        << "[Desktop Entry]\nType=Application\nName=Fixture Viewer\nExec=/bin/true %f\nIcon=" << icon
        << "\nMimeType=application/pdf;\n";
    std::ofstream(config / "mimeapps.list") << "[Default Applications]\napplication/pdf=viewer.desktop\n";
}

// The machine's own applications stay out of the lookups: the data folders hold only the MIME
// database (a machine with desktop entries for JPEG files would otherwise answer for them).
void onlyTheTestsApplications()
{
    const fs::path dirs = qvrtest::currentHome().tmp() / "xdg-data";
    fs::create_directories(dirs);
    std::error_code ec;
    fs::create_directory_symlink("/usr/share/mime", dirs / "mime", ec);
    ::setenv("XDG_DATA_DIRS", dirs.c_str(), 1);
}

// A red 48 x 48 picture file.
std::string redIcon()
{
    const fs::path file = qvrtest::currentHome().tmp() / "viewer.png";
    fs::create_directories(file.parent_path());
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(QColor(255, 0, 0));
    image.save(QString::fromStdString(file.string()));
    return file.string();
}

// The little-endian number of the file's bytes.
std::uint32_t u32(const std::string& s, std::size_t at)
{
    return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8 |
           static_cast<unsigned char>(s[at + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

// What `file` says of a file.
std::string fileKind(const fs::path& path)
{
    std::string out;
    if (FILE* p = ::popen(("file -b '" + path.string() + "'").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr)
            out += buffer;
        ::pclose(p);
    }
    return out;
}

} // namespace

TEST(DefaultApplication, EntryNameAndPicture)
{
    onlyTheTestsApplications();
    qvrtest::qtApp("pcscan_defaultapp_tests");
    installViewer(redIcon());
    const auto entry = DefaultApplication::EntryFor(L".pdf");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->filename(), "viewer.desktop");
    EXPECT_EQ(DefaultApplication::DescriptionOf(*entry), L"Fixture Viewer");
    EXPECT_FALSE(DefaultApplication::EntryFor(L".qvrnothing").has_value());
    EXPECT_FALSE(DefaultApplication::EntryFor(L"").has_value());

    const fs::path bmp = qvrtest::currentHome().tmp() / "pic" / "icon.bmp";
    ASSERT_TRUE(DefaultApplication::WriteBmp(
        DefaultApplication::IconPicture(QIcon(QString::fromStdString(redIcon()))), bmp));
    const std::string bytes = readFile(bmp.string());
    ASSERT_EQ(bytes.size(), 14u + 40u + 32u * 32u * 4u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(u32(bytes, 2), bytes.size());
    EXPECT_EQ(u32(bytes, 10), 54u) << "the pixel offset";
    EXPECT_EQ(u32(bytes, 14), 40u);
    QImage back(QString::fromStdString(bmp.string()));
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(32, 32));
    EXPECT_EQ(QColor(back.pixel(10, 10)).red(), 255);
    EXPECT_NE(fileKind(bmp).find("PC bitmap"), std::string::npos) << fileKind(bmp);

    for (const wchar_t* bad : {L"../x", L"a/b", L"", L"FORMAT PDF"})
        EXPECT_FALSE(DefaultApplication::IsPictureName(bad));
    EXPECT_TRUE(DefaultApplication::IsPictureName(L"FORMAT_PDF"));
}

TEST(DefaultApplication, FormatChangeOfTheSettingsPage)
{
    onlyTheTestsApplications();
    qvrtest::qtApp("pcscan_defaultapp_tests");
    const std::string icon = redIcon();
    installViewer(icon);
    TestUIManager ui;
    ui.capsPath = capFixture("CAP.XML");
    ui.selected.ipaddress = L"192.168.0.5";
    PCScanSettingsLogic logic(5s);
    logic.initLogicClass(&ui);
    auto change = [&](const std::wstring& id) {
        std::vector<wchar_t> answer(PluginFrame::kAnswerChars, 0);
        logic.OnEvent(L"pcscansettings.basic.format", L"change", id.c_str(), answer.data());
        return std::wstring(answer.data());
    };
    const fs::path images = plat::toUtf8(FileUtil::GetAllUsersFolder()) + "/UIScripts/images";
    EXPECT_EQ(change(L"FORMAT_PDF"), L"Fixture Viewer");
    const std::string first = readFile((images / "DefaultApp_FORMAT_PDF.bmp").string());
    EXPECT_EQ(first.size(), 14u + 40u + 32u * 32u * 4u);
    // No application for JPEG here: "Not Available", no picture.
    ui.localize.prefix = L"de:";
    EXPECT_EQ(change(L"FORMAT_JPEG"), L"de:Not Available");
    EXPECT_FALSE(fs::exists(images / "DefaultApp_FORMAT_JPEG.bmp"));
    // An icon that does not load keeps the old picture.
    fs::remove(icon);
    std::ofstream(icon) << "not a picture";
    EXPECT_EQ(change(L"FORMAT_PDF"), L"Fixture Viewer");
    EXPECT_EQ(readFile((images / "DefaultApp_FORMAT_PDF.bmp").string()), first);
    logic.unInitLogicClass();
}
