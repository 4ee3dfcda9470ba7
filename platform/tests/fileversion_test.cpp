#include "plat/fileversion.h"

#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// The first stamp counts, also across the reader's blocks; a malformed or missing one gives none.
TEST(FileVersion, TheStampedNumbers)
{
    const auto file = qvrtest::currentHome().tmp() / "prog";
    struct Case {
        std::string bytes;
        bool read;
        unsigned version[4];
    } cases[] = {
        {std::string("\x7f"
                     "ELF\0\0",
                     6) +
             "QVR-FILE-VERSION 1.2.5.0" + '\0',
         true,
         {1, 2, 5, 0}},
        {std::string(65530, 'x') + "QVR-FILE-VERSION 3.4.65536.7", true, {3, 4, 0, 7}},
        {"QVR-FILE-VERSION 123456.1.1.1", false, {}},
        {"QVR-FILE-VERSION 1.2.3", false, {}},
        {"no stamp here", false, {}},
    };
    for (const Case& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        unsigned version[4] = {9, 9, 9, 9};
        ASSERT_EQ(plat::readFileVersion(file, version), c.read) << c.bytes.size();
        if (c.read) {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(version[i], c.version[i]);
        }
    }
    unsigned version[4] = {};
    EXPECT_FALSE(plat::readFileVersion("/nonexistent/prog", version));
}
