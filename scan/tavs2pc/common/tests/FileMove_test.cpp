// A document moved to a folder of another file system, one with room and one that runs full.
#include "FileMove.h"

#include <qvrtest/home.h>
#include <qvrtest/smallfs.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

} // namespace
