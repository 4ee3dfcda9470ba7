#include "plat/filename.h"
#include "plat/folders.h"
#include "plat/keepaside.h"
#include "plat/replacefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int modeOf(const fs::path& p)
{
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The folder's entries, names only.
std::vector<std::string> entries(const fs::path& dir)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(ReplaceFile, ReplacesWholeKeepsOrSetsTheModeAndLeavesNoTemporaryFile)
{
    const fs::path dir = plat::tempDir() / "replace";
    const fs::path file = dir / "deep" / "a.xml";
    int error = 0;
    EXPECT_FALSE(plat::replaceFile(file, "first", plat::kKeepFileMode, &error)); // no folder
    EXPECT_EQ(error, ENOENT);
    fs::create_directories(dir / "deep");
    ASSERT_TRUE(plat::replaceFile(file, "first"));
    EXPECT_EQ(readFile(file), "first");
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(plat::replaceFile(file, "second"));
    EXPECT_EQ(readFile(file), "second");
    EXPECT_EQ(modeOf(file), 0640); // kept
    ASSERT_TRUE(plat::replaceFile(file, "third", 0600));
    EXPECT_EQ(modeOf(file), 0600); // set, whatever the umask
    EXPECT_EQ(entries(dir / "deep"), std::vector<std::string>{"a.xml"});
    // Without waiting for the disk: replaced the same way, the mode kept or set.
    ASSERT_TRUE(plat::replaceFile(file, "fourth", plat::kKeepFileMode, nullptr, plat::Flush::NoWait));
    EXPECT_EQ(readFile(file), "fourth");
    EXPECT_EQ(modeOf(file), 0600);
    ASSERT_TRUE(plat::replaceFile(file, "fifth", 0640, nullptr, plat::Flush::NoWait));
    EXPECT_EQ(modeOf(file), 0640);
    EXPECT_EQ(entries(dir / "deep"), std::vector<std::string>{"a.xml"});

    // A link in the target's place is replaced, never followed.
    const fs::path elsewhere = dir / "elsewhere.txt";
    std::ofstream(elsewhere) << "untouched";
    fs::create_symlink(elsewhere, dir / "link.xml");
    ASSERT_TRUE(plat::replaceFile(dir / "link.xml", "new"));
    EXPECT_FALSE(fs::is_symlink(dir / "link.xml"));
    EXPECT_EQ(readFile(elsewhere), "untouched");
}

TEST(ReplaceFile, AFailureLeavesTheOldFileWhole)
{
    const fs::path dir = plat::tempDir() / "replace-fail";
    const fs::path file = dir / "a.reg";
    fs::create_directories(dir);
    ASSERT_TRUE(plat::replaceFile(file, "old content"));
    {
        // Not committed: the old file stays, the new one goes.
        plat::ReplacementFile r(file);
        ASSERT_TRUE(r.isOpen());
        EXPECT_EQ(r.path().parent_path(), dir);
        EXPECT_TRUE(r.write("half"));
    }
    EXPECT_EQ(readFile(file), "old content");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"a.reg"});

    // A target that is a folder cannot be replaced: the error comes back, nothing is left behind.
    fs::create_directories(dir / "folder.xml" / "inside");
    int error = 0;
    EXPECT_FALSE(plat::replaceFile(dir / "folder.xml", "x", plat::kKeepFileMode, &error));
    EXPECT_NE(error, 0);
    EXPECT_TRUE(fs::is_directory(dir / "folder.xml" / "inside"));
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"a.reg", "folder.xml"}));

    // A folder the user cannot write (root can): no file is made.
    if (::geteuid() != 0) {
        ::chmod(dir.c_str(), 0500);
        EXPECT_FALSE(plat::replaceFile(file, "x", plat::kKeepFileMode, &error));
        EXPECT_EQ(error, EACCES);
        ::chmod(dir.c_str(), 0700);
        EXPECT_EQ(readFile(file), "old content");
    }
}

TEST(ReplaceFile, ConcurrentWritersEachReplaceWhole)
{
    const fs::path file = plat::tempDir() / "replace-race" / "shared.xml";
    fs::create_directories(file.parent_path());
    std::vector<std::thread> writers;
    std::atomic<int> failed{0};
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            const std::string body(4096, static_cast<char>('a' + t));
            for (int i = 0; i < 50; ++i)
                failed += plat::replaceFile(file, body) ? 0 : 1;
        });
    for (int i = 0; i < 200; ++i) {
        std::string seen = readFile(file);
        if (!seen.empty()) {
            EXPECT_EQ(seen.size(), 4096u);
            EXPECT_EQ(seen.find_first_not_of(seen[0]), std::string::npos);
        }
    }
    for (auto& w : writers)
        w.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(entries(file.parent_path()), std::vector<std::string>{"shared.xml"});
}

TEST(ReplaceFile, AnotherWriterMayFillTheFileByName)
{
    const fs::path file = plat::tempDir() / "replace-by-name" / "pic.png";
    fs::create_directories(file.parent_path());
    plat::ReplacementFile r(file, 0644);
    ASSERT_TRUE(r.isOpen());
    // A folder's reader tells it from its target and from names like it.
    EXPECT_TRUE(plat::isReplacementFile(r.path()));
    for (const char* name : {"pic.png", "fax-12", "a.tmp-3", "a.tmp1-2", "a.tmp1-2-x", ".tmp1-2-3"})
        EXPECT_FALSE(plat::isReplacementFile(file.parent_path() / name)) << name;
    std::ofstream(r.path(), std::ios::binary | std::ios::trunc) << "written by name";
    ASSERT_TRUE(r.commit());
    EXPECT_EQ(readFile(file), "written by name");
    EXPECT_EQ(modeOf(file), 0644);
}

TEST(KeepAside, DamagedFilesGetNamesOfTheirOwn)
{
    const fs::path dir = plat::tempDir() / "aside";
    fs::create_directories(dir);
    const fs::path file = dir / "CacheMgr.xml";
    for (int i = 1; i <= 3; ++i) {
        std::ofstream(file) << "damaged " << i;
        fs::path kept = plat::keepAside(file);
        EXPECT_EQ(kept.filename().string(),
                  i == 1 ? "CacheMgr.xml.damaged" : "CacheMgr.xml.damaged-" + std::to_string(i));
        EXPECT_EQ(readFile(kept), "damaged " + std::to_string(i));
        EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_TRUE(plat::keepAside(file).empty()); // nothing to keep
}

TEST(SafeFileName, StaysOneNameInItsFolder)
{
    struct Case {
        std::wstring in, out;
    } cases[] = {
        {L"192.168.0.7", L"192.168.0.7"},
        {L"Model 5000 Pro", L"Model 5000 Pro"},
        {L"../../etc/passwd", L".._.._etc_passwd"},
        {L"a\\b", L"a_b"},
        {L"..", L"__"},
        {L".", L"_"},
        {std::wstring(L"a\0b\x1f\x7f", 5), L"a_b__"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::safeFileName(c.in), c.out);
}
