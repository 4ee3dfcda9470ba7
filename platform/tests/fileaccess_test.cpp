#include "plat/fileaccess.h"

#include "plat/folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const plat::FileUser kOwner{static_cast<std::uint32_t>(::geteuid()), static_cast<std::uint32_t>(::getegid())};
// A user that is neither the files' owner nor in their group.
const plat::FileUser kStranger{4242, 4242};

fs::path makeFile(const fs::path& dir, const char* name, mode_t mode, const char* text = "page")
{
    const fs::path p = dir / name;
    std::ofstream(p) << text;
    ::chmod(p.c_str(), mode);
    return p;
}

} // namespace

// A file is judged for the user it is opened for on the descriptor: its mode, its access list, its
// kind; a link at the path's end is refused.
TEST(FileAccess, OpensForAUserByModeAccessListAndKind)
{
    const fs::path dir = plat::tempDir() / "fileaccess";
    fs::create_directories(dir);
    const fs::path shared = makeFile(dir, "shared", 0644);
    const fs::path own = makeFile(dir, "own", 0600);
    fs::create_symlink(shared, dir / "link");
    ::mkfifo((dir / "fifo").c_str(), 0666);
    struct Case {
        fs::path path;
        plat::FileUser user;
        unsigned access;
        DWORD expected;
    } cases[] = {
        {shared, kStranger, plat::kFileRead, ERROR_SUCCESS},
        {shared, kStranger, plat::kFileRead | plat::kFileWrite, ERROR_ACCESS_DENIED},
        {own, kStranger, plat::kFileRead, ERROR_ACCESS_DENIED},
        {own, kOwner, plat::kFileRead | plat::kFileWrite, ERROR_SUCCESS},
        {dir / "link", kOwner, plat::kFileRead, ERROR_ACCESS_DENIED},
        {dir / "fifo", kOwner, plat::kFileRead, ERROR_ACCESS_DENIED},
        {dir, kOwner, plat::kFileRead, ERROR_ACCESS_DENIED},
        {dir / "missing", kOwner, plat::kFileRead, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        plat::UserFile f;
        EXPECT_EQ(f.open(c.path, c.user, c.access), c.expected) << c.path << " " << c.user.uid;
        EXPECT_EQ(f.isOpen(), c.expected == ERROR_SUCCESS);
    }

    // An entry of the access list lets the stranger in; a second grant changes nothing more.
    ASSERT_EQ(plat::grantFileAccess(own, kStranger.uid), ERROR_SUCCESS);
    ASSERT_EQ(plat::grantFileAccess(own, kStranger.uid), ERROR_SUCCESS);
    plat::UserFile f;
    ASSERT_EQ(f.open(own, kStranger, plat::kFileRead | plat::kFileWrite), ERROR_SUCCESS);
    EXPECT_EQ(plat::grantFileAccess(dir / "link", kStranger.uid), ERROR_ACCESS_DENIED);
    EXPECT_EQ(plat::grantFileAccess(dir / "missing", kStranger.uid), ERROR_FILE_NOT_FOUND);
    struct stat st {};
    ASSERT_EQ(::stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0007, 0u); // nobody else gained anything
}

// The opened file is read whole within a bound, replaced in place and copied elsewhere.
TEST(FileAccess, ReadsReplacesAndCopiesTheOpenedFile)
{
    const fs::path dir = plat::tempDir() / "fileaccess";
    fs::create_directories(dir);
    const fs::path p = makeFile(dir, "image", 0600, "0123456789");
    plat::UserFile f;
    ASSERT_EQ(f.open(p, kOwner, plat::kFileRead | plat::kFileWrite), ERROR_SUCCESS);
    std::vector<char> bytes;
    EXPECT_EQ(f.readAll(bytes, 9), ERROR_BUFFER_OVERFLOW);
    ASSERT_EQ(f.readAll(bytes, 10), ERROR_SUCCESS);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
    ASSERT_EQ(f.replaceContents("abc", 3), ERROR_SUCCESS);
    EXPECT_EQ(f.size(), 3);

    const fs::path copy = dir / "copy";
    ASSERT_EQ(f.copyTo(copy, true), ERROR_SUCCESS);
    EXPECT_EQ(f.copyTo(copy, true), ERROR_FILE_EXISTS);
    makeFile(dir, "longer", 0644, "a much longer text");
    ASSERT_EQ(f.copyTo(dir / "longer", false), ERROR_SUCCESS);
    std::ifstream in(dir / "longer");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abc");
    fs::create_symlink(dir / "longer", dir / "trap");
    EXPECT_EQ(f.copyTo(dir / "trap", false), ERROR_ACCESS_DENIED);
    // Within a bound: a longer file is refused before anything is written; one that holds more than
    // its size said when the copy began (as a file its owner grows) stops at the bound, and the copy
    // is left empty or removed.
    EXPECT_EQ(f.copyTo(dir / "bounded", true, 2), ERROR_FILE_TOO_LARGE);
    EXPECT_FALSE(fs::exists(dir / "bounded"));
    EXPECT_EQ(f.copyTo(dir / "bounded", true, 3), ERROR_SUCCESS);
    plat::UserFile grown;
    ASSERT_EQ(grown.open("/proc/self/status", {::getuid(), ::getgid()}, plat::kFileRead), ERROR_SUCCESS);
    ASSERT_EQ(grown.size(), 0);
    EXPECT_EQ(grown.copyTo(dir / "grown", true, 64), ERROR_FILE_TOO_LARGE);
    EXPECT_FALSE(fs::exists(dir / "grown"));
    EXPECT_EQ(grown.copyTo(dir / "longer", false, 64), ERROR_FILE_TOO_LARGE);
    EXPECT_EQ(fs::file_size(dir / "longer"), 0u);
    EXPECT_EQ(grown.copyTo(dir / "grown", true), ERROR_SUCCESS);
    EXPECT_GT(fs::file_size(dir / "grown"), 64u);
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_TRUE(plat::privateFolder(dir / "private"));
    ASSERT_EQ(::stat((dir / "private").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(plat::privateFolder(dir / "trap"));
}
