#include "plat/keyfile.h"

#include "qvrtest/home.h"
#include "qvrtest/required.h"
#include "qvrtest/smallfs.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

// On exFAT no file keeps the mode 0600 and there are no hard links: as mounted for everyone to read,
// no key is made there (and no file is left to look like one); mounted private to its user, the key
// is made without a link and reads back the same.
TEST(KeyFile, AFolderWithoutHardLinksKeepsAKeyOnlyWhereItStaysPrivate)
{
    const fs::path root = qvrtest::currentHome().root();
    {
        qvrtest::ExfatFolder open(root / "open", 8u << 20, 022);
        if (!open.mounted())
            QVRTEST_SKIP_UNLESS_CI("no exFAT folder: " + open.why());
        const fs::path key = open.path() / "qvr" / "secret.key";
        errno = 0;
        EXPECT_FALSE(plat::loadKeyFile(key, 32));
        EXPECT_EQ(errno, EPERM);
        std::error_code ec;
        EXPECT_FALSE(fs::exists(key, ec));
        EXPECT_TRUE(fs::is_empty(key.parent_path(), ec));
    }
    qvrtest::ExfatFolder own(root / "own", 8u << 20, 077);
    ASSERT_TRUE(own.mounted()) << own.why();
    const fs::path key = own.path() / "qvr" / "secret.key";
    const auto made = plat::loadKeyFile(key, 32);
    ASSERT_TRUE(made);
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(plat::loadKeyFile(key, 32), made);
    EXPECT_EQ(std::distance(fs::directory_iterator(key.parent_path()), fs::directory_iterator()), 1);
}
