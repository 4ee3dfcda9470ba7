#include "common/FileUtil.h"
#include "common/StringUtil.h"

#include <gtest/gtest.h>
#include <plat/text.h>
#include <qvrtest/home.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

TEST(StringUtilForms, ReplaceAllFromStart)
{
    EXPECT_EQ(StringUtil::ReplaceAllFromStart(L"a&#160;&#160;b", L"&#160;", L"\u00A0"), L"a\u00A0\u00A0b");
    // Occurrences that replacing forms are replaced as well.
    EXPECT_EQ(StringUtil::ReplaceAllFromStart(L"aaabb", L"ab", L"b"), L"bb");
    EXPECT_EQ(StringUtil::ReplaceAll(L"aaabb", L"ab", L"b"), L"aabb");
    // A needle the replacement holds would never end: one pass instead.
    EXPECT_EQ(StringUtil::ReplaceAllFromStart(L"xax", L"a", L"aa"), L"xaax");
    EXPECT_EQ(StringUtil::ReplaceAllFromStart(L"abc", L"", L"z"), L"abc");
}

TEST(StringUtilForms, FromBoolReadsTheLowByte)
{
    const std::pair<int, const wchar_t*> cases[] = {{0, L"false"},   {1, L"true"},   {2, L"false"},
                                                    {255, L"false"}, {257, L"true"}, {-1, L"false"}};
    for (auto [flag, text] : cases)
        EXPECT_EQ(StringUtil::FromBool(flag), text) << flag;
}

namespace {

std::wstring w(const fs::path& p)
{
    return plat::fromUtf8(p.string());
}

} // namespace

TEST(FileUtilCanCreateFile, WritableFolderLeavesNothing)
{
    fs::path folder = qvrtest::currentHome().root() / "out";
    fs::create_directories(folder);
    DWORD error = 99;
    std::wstring message;
    EXPECT_TRUE(FileUtil::CanCreateFile(w(folder / "scan.pdf"), error, message));
    EXPECT_EQ(error, 0u);
    EXPECT_FALSE(message.empty());
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(FileUtilCanCreateFile, ExistingFileIsUntouched)
{
    fs::path file = qvrtest::currentHome().root() / "kept.txt";
    std::ofstream(file) << "content";
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    DWORD error = 0;
    std::wstring message;
    EXPECT_FALSE(FileUtil::CanCreateFile(w(file), error, message));
    EXPECT_EQ(error, ERROR_ALREADY_EXISTS);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ino, before.st_ino);
    std::stringstream s;
    s << std::ifstream(file).rdbuf();
    EXPECT_EQ(s.str(), "content");
    // A folder at the path is refused without touching it.
    EXPECT_FALSE(FileUtil::CanCreateFile(w(qvrtest::currentHome().root()), error, message));
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
}

TEST(FileUtilCanCreateFile, MissingFolderGoesParentStays)
{
    fs::path parent = qvrtest::currentHome().root() / "new";
    DWORD error = 99;
    std::wstring message;
    EXPECT_TRUE(FileUtil::CanCreateFile(w(parent / "own" / "scan.jpg"), error, message));
    EXPECT_EQ(error, 0u);
    EXPECT_TRUE(fs::is_directory(parent));
    EXPECT_TRUE(fs::is_empty(parent));
    // Whatever the outcome: a name too long for the file system fails after the folder was made.
    fs::path other = qvrtest::currentHome().root() / "other";
    EXPECT_FALSE(FileUtil::CanCreateFile(w(other / "own" / std::string(300, 'n')), error, message));
    EXPECT_NE(error, 0u);
    EXPECT_FALSE(message.empty());
    EXPECT_TRUE(fs::is_directory(other));
    EXPECT_FALSE(fs::exists(other / "own"));
    // A folder that cannot be made: the path is not found.
    std::ofstream(qvrtest::currentHome().root() / "plain") << "x";
    EXPECT_FALSE(
        FileUtil::CanCreateFile(w(qvrtest::currentHome().root() / "plain" / "sub" / "f"), error, message));
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
}

TEST(FileUtilCanCreateFile, BareNameLiesInTheCurrentFolder)
{
    const fs::path folder = qvrtest::currentHome().root() / "current";
    fs::create_directories(folder);
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    DWORD error = 99;
    std::wstring message;
    const bool created = FileUtil::CanCreateFile(L"bare.txt", error, message);
    fs::current_path(before);
    EXPECT_TRUE(created);
    EXPECT_EQ(error, 0u);
    EXPECT_TRUE(fs::is_empty(folder)) << "no folder named after the file, no probe file left";
}
