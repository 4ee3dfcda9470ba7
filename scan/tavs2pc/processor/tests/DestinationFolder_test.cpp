// The job's destination folder from the save folder, decoration and prefix, the probe of the save
// folder, and the removal of working folders.
#include "ProcessorFixtures.h"

#include "qvrtest/home.h"

#include <plat/clock.h>
#include <plat/text.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using s2pctest::MakeProcessor;
using s2pctest::Profile;

namespace {

fs::path Dest(const plat::com::ComPtr<CS2PCScanProcessor>& p)
{
    return fs::path(plat::toUtf8(p->DestinationPath()));
}

std::string Today()
{
    const plat::LocalTime now = plat::localNow();
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", now.year, now.month, now.day);
    return date;
}

fs::path Documents()
{
    return fs::path(plat::toUtf8(CS2PCScanProcessor::DocumentsFolder()));
}

} // namespace

TEST(DestinationFolder, DecorationsAndTrailingSeparator)
{
    const fs::path save = qvrtest::currentHome().root() / "Scans";
    struct Case {
        std::string saveTo, decoration;
        fs::path expected;
    } cases[] = {
        {save.string(), "0", save},
        {save.string() + "/", "0", save},
        {save.string() + "/", "1", save / Today()},
        {save.string(), "2", save / "Office"},
        {save.string(), "7", save},
        {save.string(), "", save},
    };
    for (const Case& c : cases) {
        bool set = false;
        auto p = MakeProcessor({.saveTo = c.saveTo, .decoration = c.decoration, .prefix = "Office"}, &set);
        ASSERT_TRUE(set);
        EXPECT_EQ(Dest(p), c.expected) << c.saveTo << " deco " << c.decoration;
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.expected;
        // The probe leaves nothing behind.
        EXPECT_FALSE(fs::exists(save / "QVR2PC.temp"));
    }
}

TEST(DestinationFolder, DrivePathsAndUnwritableFoldersFallBackToTheDocumentsFolder)
{
    // The reader's default "c:\" and any drive path name nothing here; /proc/self takes no file,
    // whoever the user is.
    for (const char* saveTo : {"", "c:\\", "D:/Scans/"}) {
        auto p = MakeProcessor({.saveTo = saveTo, .decoration = "0"});
        EXPECT_EQ(Dest(p), Documents()) << saveTo;
    }
    auto p = MakeProcessor({.saveTo = "/proc/self", .decoration = "2", .prefix = "Scan"});
    EXPECT_EQ(Dest(p), Documents() / "Scan");
    EXPECT_TRUE(fs::is_directory(Documents() / "Scan"));
    const fs::path file = qvrtest::currentHome().root() / "afile";
    std::ofstream(file) << "x";
    p = MakeProcessor({.saveTo = (file / "below").string(), .decoration = "0"});
    EXPECT_EQ(Dest(p), Documents());
}

TEST(DestinationFolder, ThePrefixMayNestAFolderWhoseParentMustExist)
{
    const fs::path save = qvrtest::currentHome().root() / "Scans";
    auto p = MakeProcessor({.saveTo = save.string(), .decoration = "2", .prefix = "Team/Ann"});
    // The parent "Team" is missing: the folder cannot be made, the destination stays as formed.
    EXPECT_EQ(Dest(p), save / "Team/Ann");
    EXPECT_FALSE(fs::exists(save / "Team"));
    fs::create_directories(save / "Team");
    p = MakeProcessor({.saveTo = save.string(), .decoration = "2", .prefix = "Team/Ann"});
    EXPECT_TRUE(fs::is_directory(save / "Team/Ann"));
}

TEST(DestinationFolder, TheProbeNeitherTruncatesAFileNorFollowsALink)
{
    const fs::path save = qvrtest::currentHome().root() / "Scans";
    fs::create_directories(save);
    const fs::path victim = qvrtest::currentHome().root() / "victim.txt";
    std::ofstream(victim) << "keep me";
    // A link under the probe's name pointing elsewhere, then a file of that name.
    fs::create_symlink(victim, save / "QVR2PC.temp");
    auto p = MakeProcessor({.saveTo = save.string(), .decoration = "0"});
    EXPECT_EQ(Dest(p), save);
    EXPECT_TRUE(fs::is_symlink(save / "QVR2PC.temp"));
    fs::remove(save / "QVR2PC.temp");
    std::ofstream(save / "QVR2PC.temp") << "theirs";
    p = MakeProcessor({.saveTo = save.string(), .decoration = "0"});
    EXPECT_EQ(Dest(p), save);
    std::ifstream in(victim), own(save / "QVR2PC.temp");
    std::string a, b;
    std::getline(in, a);
    std::getline(own, b);
    EXPECT_EQ(a, "keep me");
    EXPECT_EQ(b, "theirs");
    EXPECT_EQ(std::distance(fs::directory_iterator(save), fs::directory_iterator()), 1);
}

TEST(DestinationFolder, DeleteDirRemovesOnlyAWorkingFolderOfItsOwn)
{
    auto p = MakeProcessor({.saveTo = "/tmp", .decoration = "0"});
    const fs::path root = qvrtest::currentHome().root();
    const fs::path work = root / "work", outside = root / "outside";
    fs::create_directories(work / "S2PCRawFiles");
    fs::create_directories(outside);
    std::ofstream(work / "S2PCRawFiles" / "raw.tiff") << "x";
    std::ofstream(outside / "keep.txt") << "x";
    fs::create_directory_symlink(outside, work / "link");
    EXPECT_NE(p->DeleteDir(plat::fromUtf8(work.string() + "/")), 0);
    EXPECT_FALSE(fs::exists(work));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));

    fs::create_directories(work);
    EXPECT_NE(p->DeleteDir(plat::fromUtf8(work.string() + "/")), 0) << "an empty folder";
    EXPECT_EQ(p->DeleteDir(plat::fromUtf8(work.string() + "/")), 0) << "a missing folder";

    // An empty or relative path never names the current folder.
    const fs::path cwd = fs::current_path();
    fs::current_path(outside);
    EXPECT_EQ(p->DeleteDir(L""), 0);
    EXPECT_EQ(p->DeleteDir(L"."), 0);
    fs::current_path(cwd);
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}
