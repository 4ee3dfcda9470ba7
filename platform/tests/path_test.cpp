#include "plat/path.h"

#include <fstream>
#include <gtest/gtest.h>
#include <locale>

namespace fs = std::filesystem;

namespace {

// The program's C++ locale as a program starts: the classic one, whatever LANG says.
struct ClassicLocale {
    ClassicLocale() : saved(std::locale::global(std::locale::classic())) {}
    ~ClassicLocale() { std::locale::global(saved); }
    std::locale saved;
};

} // namespace

TEST(Path, WideTextBeyondAsciiIsItsUtf8Bytes)
{
    ClassicLocale classic;
    const struct {
        std::wstring wide;
        std::string bytes;
    } cases[] = {
        {L"", ""},
        {L"/tmp/plain", "/tmp/plain"},
        {L"/home/J\u00f6rg \u00dcbel/Scans", "/home/J\xC3\xB6rg \xC3\x9C"
                                             "bel/Scans"},
        {L"\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b/FAX",
         "\xD0\x94\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82\xD1\x8B/FAX"},
        {L"\u540d\u524d \U0001F600", "\xE5\x90\x8D\xE5\x89\x8D \xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::toPath(c.wide).native(), c.bytes);
        EXPECT_EQ(plat::toWide(fs::path(c.bytes)), c.wide);
    }
}

TEST(Path, NamesThatAreNotUtf8ConvertWithMarks)
{
    ClassicLocale classic;
    // A name in Windows-1252 on disk, and wide values that are no Unicode scalar values.
    EXPECT_EQ(plat::toWide(fs::path("Gr\xFC\xDF")), L"Gr\uFFFD\uFFFD");
    EXPECT_EQ(plat::toPath(std::wstring(L"a") + wchar_t(0xD800) + L"b").native(), "a\xEF\xBF\xBD"
                                                                                  "b");
    EXPECT_EQ(plat::toPath(std::wstring(1, wchar_t(0x110000))).native(), "\xEF\xBF\xBD");
}

TEST(Path, FileMadeFromWideNameOpensUnderItsName)
{
    ClassicLocale classic;
    const fs::path home = fs::path(std::getenv("HOME"));
    const std::wstring folder = plat::toWide(home) + L"/Pr\u00fcfung \u540d\u524d \u00fc";
    fs::create_directories(plat::toPath(folder));
    std::ofstream(plat::toPath(folder + L"/Seite 1.tif")) << "x";
    std::wstring seen;
    for (const auto& e : fs::directory_iterator(plat::toPath(folder)))
        seen = plat::toWide(e.path());
    EXPECT_EQ(seen, folder + L"/Seite 1.tif");
    EXPECT_TRUE(fs::exists(home / "Pr\xC3\xBC"
                                  "fung \xE5\x90\x8D\xE5\x89\x8D \xC3\xBC/Seite 1.tif"));
}
