#include "common/Exception.h"
#include "common/Win32Exception.h"

#include <gtest/gtest.h>

TEST(Exception, CodeTextAndMembers)
{
    Exception zero(L"none", 0, L"a.cpp", 7);
    EXPECT_EQ(zero.GetCodeText(), L"");
    Exception five(L"five", 5, L"a.cpp", 42);
    EXPECT_EQ(five.GetCodeText(), L"5");
    EXPECT_EQ(Exception(L"neg", -3, L"", 0).GetCodeText(), L"-3");
    EXPECT_EQ(five.GetCode(), 5);
    EXPECT_EQ(five.GetMessageText(), L"five");
    EXPECT_EQ(five.GetLine(), L"42");

    Exception copy(five);
    EXPECT_EQ(copy.GetMessageText(), L"five");
    EXPECT_EQ(copy.GetFile(), L"a.cpp");
    EXPECT_EQ(copy.GetLine(), L"42");
}

TEST(Win32Exception, CodeTextCarriesSystemMessage)
{
    EXPECT_EQ(Win32Exception(L"m", 0, L"f", 1).GetCodeText(), L"");
    EXPECT_EQ(Win32Exception(L"m", 5, L"f", 1).GetCodeText(), L"Win32(5Access is denied.");
    EXPECT_EQ(Win32Exception(L"m", 1168, L"f", 1).GetCodeText(), L"Win32(1168Element not found.");
    EXPECT_EQ(Win32Exception(L"m", 999999, L"f", 1).GetCodeText(), L"Win32(999999Error getting message:317");
}

TEST(Exception, RaiseNamesThePlace)
{
    try {
        QVR_RAISE(Win32Exception, L"raised", 2);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.GetCode(), 2);
        EXPECT_NE(e.GetFile().find(L"Exception_test.cpp"), std::wstring::npos);
        EXPECT_NE(e.GetLine(), L"0");
        EXPECT_EQ(e.GetCodeText().rfind(L"Win32(2", 0), 0u);
    }
}
