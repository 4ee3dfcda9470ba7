#include "common/FileUtil.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>
#include <plat/folders.h>
#include <plat/text.h>
#include <qvrtest/home.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::wstring w(const fs::path& p)
{
    return plat::fromUtf8(p.string());
}

void write(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A small picture encoded by Qt in the format ("PNG", "JPEG", ...).
std::string encodedPicture(const char* format)
{
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// The names in the trash's files folder.
std::set<std::string> trashNames()
{
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(plat::userDataDir() / "Trash" / "files", ec), end; !ec && it != end;
         it.increment(ec))
        names.insert(it->path().filename().string());
    return names;
}

} // namespace

TEST(FileUtil, ValidatePathCases)
{
    struct Case {
        const wchar_t* path;
        bool ok;
        const wchar_t* message;
    } cases[] = {
        {L"C:\\Scans\\Today", true, L"The Path is valid"},
        {L"C:\\Scans\\Today\\", false, L"The Path contains invalid character"},
        {L"C:\\CON.txt", false, L"The Path contains system reserved device names"},
        {L"C:\\con.txt", true, L"The Path is valid"},
        {L"C:\\Con", true, L"The Path is valid"},
        {L"C:\\a\\LPT9", false, L"The Path contains system reserved device names"},
        {L"\\\\server\\share", true, L"The Path is valid"},
        {L"\\a\\b", false, L"The Path is not valid"},
        {L"\\\\\\share", false, L"The Path is not valid"},
        {L"C:", false, L"The Path is not valid"},
        {L"AB:\\x", false, L"The Path is not valid"},
        {L"C:\\a?b", false, L"The Path contains invalid character"},
        {L"C:\\a&b", false, L"The Path contains invalid character"},
        {L"C:\\a:b", false, L"The Path contains invalid character"},
        {L"/home/user/scans", true, L"The Path is valid"},
        {L"/home/user/", false, L"The Path contains invalid character"},
        {L"//server/share", true, L"The Path is valid"},
    };
    for (const auto& c : cases) {
        std::wstring message;
        EXPECT_EQ(FileUtil::ValidatePath(c.path, message), c.ok) << plat::toUtf8(c.path);
        EXPECT_EQ(message, c.message) << plat::toUtf8(c.path);
    }
    std::wstring message;
    EXPECT_FALSE(FileUtil::ValidatePath(L"C:\\" + std::wstring(257, L'a'), message));
    EXPECT_EQ(message, L"The Path length exceeds 260 characters");
}

TEST(FileUtil, CreateParentFolderAndLookups)
{
    fs::path file = plat::tempDir() / "a" / "b" / "c.bin";
    EXPECT_TRUE(FileUtil::CreateParentFolder(w(file)));
    EXPECT_TRUE(FileUtil::FileExists(w(file)));
    write(file, "old content");
    EXPECT_TRUE(FileUtil::CreateParentFolder(w(file)));
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_FALSE(FileUtil::FileExists(w(plat::tempDir() / "none")));

    fs::path folder = plat::tempDir() / "cache";
    write(folder / "192.168.0.9_2.xml", "x");
    write(folder / "192.168.0.9_1.xml", "x");
    write(folder / "192.168.0.10.xml", "x");
    EXPECT_EQ(FileUtil::GetFirstFileName(w(folder / "192.168.0.9*")), L"192.168.0.9_1.xml");
    EXPECT_EQ(FileUtil::GetFirstFileName(w(folder / "192.168.0.1?.xml")), L"192.168.0.10.xml");
    EXPECT_EQ(FileUtil::GetFirstFileName(w(folder / "10.*")), L"");
    EXPECT_EQ(FileUtil::GetFirstFileName(w(folder / "192.168.0.10.xml")), L"192.168.0.10.xml");
}

TEST(FileUtil, CopyAndDelete)
{
    fs::path src = plat::tempDir() / "src";
    write(src / "one.txt", "1");
    write(src / "sub" / "two.txt", "2");
    fs::path dst = plat::tempDir() / "dst" / "deep";

    EXPECT_TRUE(FileUtil::CopyFiles(w(src), w(dst)));
    EXPECT_EQ(read(dst / "sub" / "two.txt"), "2");
    fs::path into = plat::tempDir() / "into";
    fs::create_directories(into);
    EXPECT_TRUE(FileUtil::CopyFiles(w(src / "one.txt"), w(into)));
    EXPECT_EQ(read(into / "one.txt"), "1");
    write(src / "one.txt", "new");
    EXPECT_TRUE(FileUtil::CopyFiles(w(src / "*.txt"), w(into)));
    EXPECT_EQ(read(into / "one.txt"), "new");
    EXPECT_FALSE(FileUtil::CopyFiles(w(src / "missing"), w(into)));
    EXPECT_FALSE(FileUtil::CopyFiles(w(src / std::string(300, 'x')), w(into)));

    EXPECT_TRUE(FileUtil::DeleteFiles(w(dst), true));
    EXPECT_FALSE(fs::exists(dst));
    EXPECT_FALSE(FileUtil::DeleteFiles(w(dst), true));

    // Not permanent: the file goes to the user's trash with its information file.
    EXPECT_TRUE(FileUtil::DeleteFiles(w(into / "one.txt"), false));
    EXPECT_FALSE(fs::exists(into / "one.txt"));
    fs::path trash = plat::userDataDir() / "Trash";
    EXPECT_EQ(read(trash / "files" / "one.txt"), "new");
    EXPECT_NE(read(trash / "info" / "one.txt.trashinfo").find("Path=" + (into / "one.txt").string()),
              std::string::npos);
}

TEST(FileUtil, LoadPictureCases)
{
    fs::path dir = plat::tempDir() / "pics";
    const std::string gif(
        "GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0!\xf9\x04\x01\0\0\0\0,\0\0\0\0\x01\0\x01\0\0"
        "\x02\x02\x44\x01\0;",
        43);
    std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + std::string(17, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        int result;
    } cases[] = {
        // only the leading bytes of a picture: refused
        {"a.png", png, 1},
        {"a.jpg", "\xff\xd8\xff\xe0rest", 1},
        {"a.gif", "GIF89a" + std::string(10, '\0'), 1},
        {"short.png", png.substr(0, 10), 1},
        {"text.png", "<html>not a picture</html>", 1},
        {"empty.gif", "", 1},
        {"real.png", encodedPicture("PNG"), 0},
        {"real.jpg", encodedPicture("JPEG"), 0},
        {"real.bmp", encodedPicture("BMP"), 0},
        {"cut.png", encodedPicture("PNG").substr(0, encodedPicture("PNG").size() - 20), 1},
        {"cut.jpg", encodedPicture("JPEG").substr(0, encodedPicture("JPEG").size() / 2), 1},
        {"cut-end.jpg", encodedPicture("JPEG").substr(0, encodedPicture("JPEG").size() - 2), 1},
        {"cut.bmp", encodedPicture("BMP").substr(0, 200), 1},
        {"real.gif", gif, 0},
        {"cut.gif", gif.substr(0, gif.size() - 3), 1},
    };
    for (const auto& c : cases) {
        write(dir / c.name, c.bytes);
        EXPECT_EQ(FileUtil::LoadPicture(w(dir / c.name)), c.result) << c.name;
    }
    EXPECT_EQ(FileUtil::LoadPicture(w(dir / "absent.png")), 1);
    EXPECT_EQ(FileUtil::LoadPicture(w(dir)), 1);
}

TEST(FileUtil, AppDataFolderRelativeToHomeOrWhole)
{
    fs::path data = plat::userDataDir();
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    std::wstring rel = FileUtil::GetAppDataFolder();
    EXPECT_TRUE(fs::is_directory(data));
    if (data.lexically_relative(home).begin()->string() != "..")
        EXPECT_EQ(fs::path(home) / plat::toUtf8(rel), data);
    else
        EXPECT_EQ(rel, w(data));

    // Under home: the part after the home folder, without a leading separator.
    setenv("XDG_DATA_HOME", (fs::path(home) / ".local" / "share").c_str(), 1);
    EXPECT_EQ(FileUtil::GetAppDataFolder(), L".local/share");
    EXPECT_TRUE(fs::is_directory(fs::path(home) / ".local" / "share"));
    // Elsewhere: the whole folder, never a cut-off piece of it.
    setenv("XDG_DATA_HOME", (plat::tempDir() / "x").c_str(), 1);
    EXPECT_EQ(FileUtil::GetAppDataFolder(), w(plat::tempDir() / "x"));

    EXPECT_FALSE(FileUtil::GetModuleFolder().empty());
    EXPECT_NE(FileUtil::GetModuleFolder().back(), L'/');
}

TEST(FileUtil, DataFoldersJoinTheOemFolderAndRetryCreation)
{
    const fs::path expected = plat::userDataDir() / "Calder" / "Wexley";
    EXPECT_EQ(FileUtil::GetAllUsersFolder(), w(expected));
    EXPECT_TRUE(fs::is_directory(expected));

    // A file in the folder's place: empty; once it is gone the folder is made again.
    fs::remove_all(expected);
    write(expected, "in the way");
    EXPECT_EQ(FileUtil::GetAllUsersFolder(), L"");
    fs::remove(expected);
    EXPECT_EQ(FileUtil::GetAllUsersFolder(), w(expected));
    EXPECT_TRUE(fs::is_directory(expected));

    // Computed on every call: the folder follows the environment.
    setenv("XDG_DATA_HOME", (plat::tempDir() / "elsewhere").c_str(), 1);
    EXPECT_EQ(FileUtil::GetAllUsersFolder(), w(plat::tempDir() / "elsewhere" / "Calder" / "Wexley"));

    const fs::path common = plat::machineDataDir() / "Calder" / "Wexley";
    EXPECT_EQ(FileUtil::GetCommonAllUsersFolder(), w(common));
    EXPECT_TRUE(fs::is_directory(common));
}

TEST(FileUtil, AnotherHomesDataFolderFollowsThisUsersRule)
{
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const fs::path other = plat::tempDir() / "homes" / "bob";
    // This user's data folder below the home: the same place below the other home.
    setenv("XDG_DATA_HOME", (fs::path(home) / "data").c_str(), 1);
    EXPECT_EQ(FileUtil::GetUserDataFolderOf(w(other)), w(other / "data" / "Calder" / "Wexley"));
    EXPECT_EQ(FileUtil::GetUserDataFolderOf(w(home)), FileUtil::GetAllUsersFolder());
    // Elsewhere: the desktop's default below the other home; nothing is made there.
    setenv("XDG_DATA_HOME", (plat::tempDir() / "x").c_str(), 1);
    EXPECT_EQ(FileUtil::GetUserDataFolderOf(w(other)), w(other / ".local" / "share" / "Calder" / "Wexley"));
    EXPECT_FALSE(fs::exists(other));
}

TEST(FileUtil, SuccessiveHomesGetTheirOwnDataFolders)
{
    std::wstring first, firstCommon, second, secondCommon;
    {
        qvrtest::TempHome home;
        first = FileUtil::GetAllUsersFolder();
        firstCommon = FileUtil::GetCommonAllUsersFolder();
        EXPECT_EQ(plat::toUtf8(first).rfind(home.root().string(), 0), 0u);
        EXPECT_EQ(plat::toUtf8(firstCommon).rfind(home.root().string(), 0), 0u);
    }
    {
        qvrtest::TempHome home;
        second = FileUtil::GetAllUsersFolder();
        secondCommon = FileUtil::GetCommonAllUsersFolder();
        EXPECT_EQ(plat::toUtf8(second).rfind(home.root().string(), 0), 0u);
    }
    EXPECT_NE(first, second);
    EXPECT_NE(firstCommon, secondCommon);
}

TEST(FileUtil, TrashTakesSameNamedFilesFromTwoThreads)
{
    const fs::path a = plat::tempDir() / "a" / "same.txt";
    const fs::path b = plat::tempDir() / "b" / "same.txt";
    for (int round = 0; round < 20; ++round) {
        write(a, "from a");
        write(b, "from b");
        bool okA = false, okB = false;
        std::thread ta([&] { okA = FileUtil::DeleteFiles(w(a), false); });
        std::thread tb([&] { okB = FileUtil::DeleteFiles(w(b), false); });
        ta.join();
        tb.join();
        ASSERT_TRUE(okA && okB) << round;
        EXPECT_FALSE(fs::exists(a));
        EXPECT_FALSE(fs::exists(b));
    }
    // Every deletion landed under a name of its own, each with its information file.
    std::set<std::string> names = trashNames();
    EXPECT_EQ(names.size(), 40u);
    int fromA = 0;
    for (const std::string& name : names) {
        const std::string body = read(plat::userDataDir() / "Trash" / "files" / name);
        fromA += body == "from a";
        std::string info = read(plat::userDataDir() / "Trash" / "info" / (name + ".trashinfo"));
        EXPECT_NE(info.find(body == "from a" ? a.string() : b.string()), std::string::npos) << name;
    }
    EXPECT_EQ(fromA, 20);
}

TEST(FileUtil, TrashTakesFilesFromAnotherFileSystem)
{
    const fs::path shm = "/dev/shm";
    struct stat here {
    }, there{};
    if (::stat(shm.c_str(), &there) != 0 || ::stat(plat::userDataDir().parent_path().c_str(), &here) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system";
    const fs::path folder = shm / ("qvr-trash-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(std::hash<std::string>{}(plat::tempDir().string())));
    write(folder / "far.txt", "far away");
    write(folder / "tree" / "inner.txt", "inside");
    EXPECT_TRUE(FileUtil::DeleteFiles(w(folder / "far.txt"), false));
    EXPECT_TRUE(FileUtil::DeleteFiles(w(folder / "tree"), false));
    EXPECT_FALSE(fs::exists(folder / "far.txt"));
    EXPECT_FALSE(fs::exists(folder / "tree"));
    const fs::path trash = plat::userDataDir() / "Trash";
    EXPECT_EQ(read(trash / "files" / "far.txt"), "far away");
    EXPECT_EQ(read(trash / "files" / "tree" / "inner.txt"), "inside");
    EXPECT_NE(read(trash / "info" / "far.txt.trashinfo").find("Path=" + (folder / "far.txt").string()),
              std::string::npos);
    std::error_code ec;
    fs::remove_all(folder, ec);
}
