// A document moved to a folder of another file system, one with room and one that runs full.
#include "FileMove.h"
#include "LinkShim.h"

#include <qvrtest/home.h>
#include <qvrtest/smallfs.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

TEST(FileMove, ACopyCutByAFullDiskLeavesNothingUnderTheNameAndKeepsTheSource)
{
    const fs::path root = qvrtest::currentHome().tmp();
    qvrtest::SmallFolder small(root / "small", 128 * 1024);
    if (!small.mounted())
        GTEST_SKIP() << small.why();
    std::string document(512 * 1024, '\0');
    for (std::size_t i = 0; i < document.size(); ++i)
        document[i] = static_cast<char>(i * 7);
    const fs::path source = root / "document.pdf";
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier file" : "to a new name");
        WriteFile(source, document);
        const fs::path target = small.path() / "Scan.pdf";
        if (earlier)
            WriteFile(target, "earlier");
        std::string why;
        EXPECT_FALSE(s2pc::MoveReplacing(source, target, why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(ReadAll(source), document) << "the source stays whole";
        if (earlier)
            EXPECT_EQ(ReadAll(target), "earlier") << "the earlier file stays as it was";
        else
            EXPECT_FALSE(fs::exists(target)) << "no cut document under the name";
        for (const fs::directory_entry& e : fs::directory_iterator(small.path()))
            EXPECT_EQ(e.path(), target) << "left behind: " << e.path();
        fs::remove(target);
    }

    // With room the document arrives whole and the source goes.
    document.resize(32 * 1024);
    WriteFile(source, document);
    std::string why;
    ASSERT_TRUE(s2pc::MoveReplacing(source, small.path() / "Scan.pdf", why)) << why;
    EXPECT_EQ(ReadAll(small.path() / "Scan.pdf"), document);
    EXPECT_FALSE(fs::exists(source));
}

// The names "Fax.pdf", "Fax_2.pdf", ... in the folder.
std::function<fs::path(int)> Names(const fs::path& folder)
{
    return [folder](int n) { return folder / (n == 1 ? "Fax.pdf" : "Fax_" + std::to_string(n) + ".pdf"); };
}

// Each way of placing a file never replaces one: hard links, a rename that replaces nothing where
// the file system has no hard links, and an exclusively created name it is copied into where it has
// neither; the file placed gets the mode a file made in the folder gets.
TEST(FileMove, ANameTakenStaysOnEveryFileSystemAndThePlacedFileHasTheFoldersMode)
{
    const fs::path root = qvrtest::currentHome().tmp();
    struct Case {
        const char* name;
        int linkError, renameError;
    } cases[] = {{"hard links", 0, 0}, {"no hard links", EPERM, 0}, {"neither", EPERM, EINVAL}};
    const mode_t saved = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = root / c.name;
        fs::create_directories(folder);
        WriteFile(folder / "Fax.pdf", "earlier");
        WriteFile(root / "new.pdf", "the new document");
        linkshim::linkError = c.linkError;
        linkshim::renameError = c.renameError;
        linkshim::refused = 0;
        fs::path placed;
        std::string why;
        const bool moved = s2pc::MoveNoReplace(root / "new.pdf", Names(folder), placed, why);
        linkshim::linkError = linkshim::renameError = 0;
        ASSERT_TRUE(moved) << why;
        EXPECT_EQ(linkshim::refused, (c.linkError ? 1 : 0) + (c.renameError ? 1 : 0))
            << "each way tried once";
        EXPECT_EQ(placed, folder / "Fax_2.pdf");
        EXPECT_EQ(ReadAll(placed), "the new document");
        EXPECT_EQ(ReadAll(folder / "Fax.pdf"), "earlier");
        EXPECT_FALSE(fs::exists(root / "new.pdf"));
        EXPECT_EQ(fs::status(placed).permissions(), fs::perms(0644));
        std::size_t files = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            files += e.is_regular_file();
        EXPECT_EQ(files, 2u) << "nothing left beside";
    }

    // A copy made beside its target for a move across file systems.
    WriteFile(root / "page.tiff", "page");
    std::string why;
    const fs::path copy = s2pc::CopyBeside(root / "page.tiff", root, "s2pc", why);
    ::umask(saved);
    ASSERT_FALSE(copy.empty()) << why;
    EXPECT_EQ(fs::status(copy).permissions(), fs::perms(0644)) << "not mkstemp's 0600";
}

} // namespace
