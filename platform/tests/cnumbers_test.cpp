#include "plat/cnumbers.h"
#include "qvrtest/required.h"
#include "qvrtest/userlocale.h"

#include <cstdio>
#include <cwchar>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string printed(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

} // namespace

TEST(CNumbers, NumbersAreWrittenAndReadWithAPointWhileItLives)
{
    qvrtest::UserLocale german("de_DE.UTF-8");
    if (!german.set())
        QVRTEST_SKIP_UNLESS_CI("the locale de_DE.UTF-8 is not installed (scripts/install-deps)");
    ASSERT_EQ(printed(8.27), "8,2700");
    {
        plat::CNumbers c;
        EXPECT_EQ(printed(8.27), "8.2700");
        wchar_t wide[32];
        std::swprintf(wide, 32, L"{%f,%f}", 0.5, 11.69);
        EXPECT_STREQ(wide, L"{0.500000,11.690000}");
        float a = 0, b = 0;
        ASSERT_EQ(std::swscanf(L"8.500000-14.000000", L"%f-%f", &a, &b), 2);
        EXPECT_FLOAT_EQ(a, 8.5f);
        EXPECT_FLOAT_EQ(b, 14.0f);
        // The other categories stay the user's: text converts as UTF-8.
        EXPECT_GT(MB_CUR_MAX, 1u);
        {
            plat::CNumbers inner;
            EXPECT_EQ(printed(1.5), "1.5000");
        }
        EXPECT_EQ(printed(1.5), "1.5000");
    }
    EXPECT_EQ(printed(8.27), "8,2700");
}
