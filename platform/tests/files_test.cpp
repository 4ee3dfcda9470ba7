#include "plat/files.h"

#include "plat/folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using plat::FileKind;
using plat::FileTrust;

TEST(Files, OwnershipByKindModeAndLink)
{
    const fs::path dir = plat::tempDir() / "files_test";
    fs::create_directories(dir);
    std::ofstream(dir / "own.txt") << "x";
    std::ofstream(dir / "open.txt") << "x";
    ::chmod((dir / "own.txt").c_str(), 0664);
    ::chmod((dir / "open.txt").c_str(), 0646);
    fs::create_directory(dir / "open");
    ::chmod((dir / "open").c_str(), 0777);
    fs::create_symlink(dir / "own.txt", dir / "link");
    struct Case {
        const char* name;
        FileKind kind;
        FileTrust expected;
    } cases[] = {
        {"own.txt", FileKind::regular, FileTrust::trusted},
        {"own.txt", FileKind::directory, FileTrust::wrongKind},
        {"link", FileKind::regular, FileTrust::trusted}, // links are followed
        {"open.txt", FileKind::regular, FileTrust::writableByOthers},
        {"open", FileKind::directory, FileTrust::writableByOthers},
        {"open", FileKind::regular, FileTrust::wrongKind},
        {"missing", FileKind::regular, FileTrust::unreadable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::checkOwnership(dir / c.name, c.kind), c.expected) << c.name;
    EXPECT_EQ(plat::checkOwnership(dir, FileKind::directory), FileTrust::trusted);
}

TEST(Files, OtherUsersFilesAreForeignButRootsAreNot)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file away";
    const fs::path file = plat::tempDir() / "foreign.txt";
    std::ofstream(file) << "x";
    ::chmod(file.c_str(), 0644);
    EXPECT_EQ(plat::checkOwnership(file, FileKind::regular), FileTrust::trusted); // root's own
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    EXPECT_EQ(plat::checkOwnership(file, FileKind::regular), FileTrust::foreignOwner);
}
