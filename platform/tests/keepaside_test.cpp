#include "plat/keepaside.h"

#include "qvrtest/home.h"
#include "qvrtest/required.h"
#include "qvrtest/smallfs.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Keeps two damaged files of one name in turn in the folder: each under a name of its own, whole.
void keepTwo(const fs::path& folder)
{
    const fs::path file = folder / "AlertHistory.db";
    std::ofstream(file, std::ios::binary) << "first damaged";
    const fs::path first = plat::keepAside(file);
    EXPECT_EQ(first, folder / "AlertHistory.db.damaged");
    std::ofstream(file, std::ios::binary) << "second";
    const fs::path second = plat::keepAside(file);
    EXPECT_EQ(second, folder / "AlertHistory.db.damaged-2");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(readFile(first), "first damaged");
    EXPECT_EQ(readFile(second), "second");
    EXPECT_TRUE(plat::keepAside(file).empty());
}

} // namespace

// exFAT through FUSE takes no rename flags (EINVAL): the file is kept all the same.
TEST(KeepAside, AFolderWithoutRenameFlagsKeepsThemToo)
{
    qvrtest::ExfatFolder exfat(qvrtest::currentHome().root() / "card");
    if (!exfat.mounted())
        QVRTEST_SKIP_UNLESS_CI("no exFAT folder: " + exfat.why());
    keepTwo(exfat.path());
}
