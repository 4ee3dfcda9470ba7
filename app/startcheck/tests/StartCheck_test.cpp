// The start check: a runtime folder that is not the user's own (a link) is named in the reason, and
// the reason reaches the error output and the program's teller.
#include "startcheck/StartCheck.h"

#include "plat/text.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

TEST(StartCheck, AForeignRuntimeFolderIsToldOnTheOutputAndToTheTeller)
{
    EXPECT_EQ(StartCheck::UserFolders(), L"");
    const fs::path root = qvrtest::currentHome().root();
    const fs::path link = root / "runtime-link";
    fs::create_directories(root / "runtime-target");
    fs::create_directory_symlink(root / "runtime-target", link);
    ::setenv("XDG_RUNTIME_DIR", link.c_str(), 1);
    const std::wstring why = StartCheck::UserFolders();
    EXPECT_NE(why.find(L"the runtime folder " + plat::fromUtf8(link.string())), std::wstring::npos);
    std::wstring told;
    testing::internal::CaptureStderr();
    const std::wstring text = StartCheck::CannotStart(
        L"Prog", why, [&](const std::wstring& t) { told = t; }, L"Do this.");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(text, L"Prog cannot start: " + why + L".\nDo this.");
    EXPECT_EQ(told, text);
    EXPECT_NE(err.find("Prog cannot start: the runtime folder " + link.string()), std::string::npos) << err;
    EXPECT_EQ(StartCheck::LockFailure(13), L"its single-instance lock could not be made (error 13)");
}
