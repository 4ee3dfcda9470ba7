// The font conversion: the segment layout, the line ends, files that are not segmented fonts, the
// private output file, and t1utils' t1ascii as the peer for a font made by t1binary.
#include "controls/Bin2Asc.h"

#include "plat/folders.h"

#include "plat/path.h"
#include "qvrtest/child.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

fs::path writeFile(const std::string& name, const std::string& bytes)
{
    fs::path p = plat::tempDir() / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

// One segment: marker, type, little-endian length, data.
std::string segment(int type, const std::string& data)
{
    std::string s = {char(0x80), char(type)};
    if (type == 3)
        return s;
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((data.size() >> (8 * i)) & 0xFF));
    return s + data;
}

// The hexadecimal of n bytes 0, 1, 2, ...
std::string bytesUpTo(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back(static_cast<char>(i));
    return s;
}

std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (unsigned char b : bytes) {
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

// CR LF and lone CR as LF.
std::string unixLines(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Converts the file; its text, or the reason in a failure.
std::string convert(const fs::path& src)
{
    wchar_t out[260] = {};
    EXPECT_EQ(Bin2Asc::Binary2Ascii(plat::toWide(src).c_str(), out, 260), 1);
    return readAll(plat::toPath(out));
}

} // namespace

TEST(Bin2Asc, SegmentLayout)
{
    const std::string hex = hexOf(bytesUpTo(100));
    const struct {
        const char* what;
        std::string font;
        std::string text;
    } cases[] = {
        {"text, 100 bytes, text",
         segment(1, "%!FontType1\r") + segment(2, bytesUpTo(100)) + segment(1, "cleartomark") +
             segment(3, ""),
         "%!FontType1\r\n" + hex.substr(0, 64) + "\r\n" + hex.substr(64, 64) + "\r\n" + hex.substr(128, 64) +
             "\r\n" + hex.substr(192) + "\r\ncleartomark"},
        {"32 bytes: one line, no break after it", segment(2, bytesUpTo(32)), hex.substr(0, 64)},
        {"two binary segments start their columns again",
         segment(2, bytesUpTo(20)) + segment(2, bytesUpTo(20)), hex.substr(0, 40) + hex.substr(0, 40)},
        {"CR LF, CR and LF are one line end each", segment(1, "a\r\nb\rc\nd"), "a\r\nb\r\nc\r\nd"},
        {"a segment cut off ends with the data", segment(1, "abc") + std::string("\x80\x01\x40\0\0\0xy", 8),
         "abcxy"},
        {"no end segment", segment(1, "abc"), "abc"},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(Bin2Asc::ToText(c.font, text), Bin2Asc::Walk::Converted) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
    }
    fs::path src = writeFile("layout.pfb", cases[0].font);
    EXPECT_EQ(convert(src), cases[0].text);
}

TEST(Bin2Asc, OtherFilesAnswerTheirOwnPath)
{
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"PCL macro", "\x1b&f1Y\x1b&f0X"},
        {"text font", "%!PS-AdobeFont-1.0: X\n"},
        {"marker lost after a segment", segment(1, "abc") + "%"},
        {"unknown segment type", segment(7, "ab")},
        {"marker without a type", std::string(1, char(0x80))},
    };
    for (const auto& c : cases) {
        fs::path src = writeFile("other.bin", c.bytes);
        wchar_t out[260] = {};
        EXPECT_EQ(Bin2Asc::Binary2Ascii(plat::toWide(src).c_str(), out, 260), 0) << c.what;
        EXPECT_EQ(std::wstring(out), plat::toWide(src)) << c.what;
    }
    wchar_t out[260] = {L'x', 0};
    EXPECT_EQ(Bin2Asc::Binary2Ascii(L"/no/such/font.pfb", out, 260), 0);
    EXPECT_EQ(std::wstring(out), L"/no/such/font.pfb");
    // Neither path fits the buffer: it is left empty, never a cut path.
    fs::path src = writeFile("fits.pfb", segment(1, "x"));
    wchar_t tiny[4] = {L'k', 0};
    EXPECT_EQ(Bin2Asc::Binary2Ascii(plat::toWide(src).c_str(), tiny, 4), 0);
    EXPECT_EQ(std::wstring(tiny), L"");
}

TEST(Bin2Asc, WritesAPrivateFileAndReplacesAPlantedLink)
{
    const fs::path target = plat::runtimeDir() / Bin2Asc::kTextFontName;
    const fs::path victim = writeFile("victim.txt", "keep me");
    fs::remove(target);
    fs::create_symlink(victim, target);
    fs::path src = writeFile("private.pfb", segment(1, "abc") + segment(3, ""));
    wchar_t out[260] = {};
    ASSERT_EQ(Bin2Asc::Binary2Ascii(plat::toWide(src).c_str(), out, 260), 1);
    EXPECT_EQ(plat::toPath(out), target);
    EXPECT_EQ(readAll(victim), "keep me");
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(readAll(target), "abc");
    struct stat file {
    }, folder{};
    ASSERT_EQ(::stat(target.c_str(), &file), 0);
    ASSERT_EQ(::stat(target.parent_path().c_str(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0077, 0u);
}

TEST(Bin2Asc, AgreesWithT1asciiOnAFontMadeByT1binary)
{
    std::string hex;
    for (int i = 0; i < 300; ++i)
        hex += "0123456789abcdef"[(i * 7 + 3) % 16];
    const std::string lineEnds[] = {"\n", "\r", "\r\n"};
    for (const std::string& eol : lineEnds) {
        SCOPED_TRACE(eol == "\n" ? "LF" : eol == "\r" ? "CR" : "CR LF");
        std::string pfa = "%!PS-AdobeFont-1.0: QvrTest 001" + eol + "/FontName /QvrTest def" + eol +
                          "currentfile eexec" + eol;
        for (std::size_t i = 0; i < hex.size(); i += 64)
            pfa += hex.substr(i, 64) + eol;
        for (int i = 0; i < 8; ++i)
            pfa += std::string(64, '0') + eol;
        pfa += "cleartomark" + eol;
        const fs::path ascii = writeFile("peer.pfa", pfa);
        const fs::path binary = plat::tempDir() / "peer.pfb";
        const fs::path back = plat::tempDir() / "peer-back.pfa";
        qvrtest::ChildResult made =
            qvrtest::runChild("t1binary", {ascii.string(), binary.string()}, {}, 10000);
        ASSERT_TRUE(made.ok()) << made.describe();
        qvrtest::ChildResult peer = qvrtest::runChild("t1ascii", {binary.string(), back.string()}, {}, 10000);
        ASSERT_TRUE(peer.ok()) << peer.describe();
        std::string ours = unixLines(convert(binary));
        std::string theirs = unixLines(readAll(back));
        // t1ascii ends the last hexadecimal line of a segment itself; we break it when text follows.
        EXPECT_EQ(ours, theirs);
    }
}
