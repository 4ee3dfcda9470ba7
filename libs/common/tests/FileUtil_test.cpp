#include "common/FileUtil.h"

#include <gtest/gtest.h>
#include <plat/folders.h>
#include <plat/text.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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
    std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + std::string(17, '\0');
    std::string bmp = "BM" + std::string(12, '\0') + std::string("\x28\0\0\0", 4) + std::string(40, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        int result;
    } cases[] = {
        {"a.png", png, 0},
        {"a.jpg", "\xff\xd8\xff\xe0rest", 0},
        {"a.gif", "GIF89a" + std::string(10, '\0'), 0},
        {"a.bmp", bmp, 0},
        {"short.png", png.substr(0, 10), 1},
        {"text.png", "<html>not a picture</html>", 1},
        {"empty.gif", "", 1},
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

    // Computed once per process.
    setenv("XDG_DATA_HOME", (plat::tempDir() / "elsewhere").c_str(), 1);
    EXPECT_EQ(FileUtil::GetAllUsersFolder(), w(expected));

    const fs::path common = plat::machineDataDir() / "Calder" / "Wexley";
    EXPECT_EQ(FileUtil::GetCommonAllUsersFolder(), w(common));
    EXPECT_TRUE(fs::is_directory(common));
}
