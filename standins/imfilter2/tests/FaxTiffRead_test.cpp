// The reading of group 4 page files without libtiff, by the conversion and by the page check: a
// one-strip page gives what libtiff gives, and every file not read so goes to libtiff.
#include "FaxPageFile.h"
#include "PdfPageWriter.h"

#include <imagecheck/ImageCheck.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A classic TIFF of one directory, made byte by byte.
struct TiffBytes {
    bool big = false;
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value; // a rational's value is its numerator over `denominator`
        std::uint32_t denominator = 1;
    };
    std::vector<Entry> entries;
    std::string strip = std::string("\x26\xA0\x00\x10\x01\x00\x10\x01", 8);
    std::uint32_t next = 0; // the next directory's offset

    // The usual tags of a page of w x h at 204 x 196 dpi; the strip's offset and count are filled in.
    static TiffBytes page(std::uint32_t w, std::uint32_t h)
    {
        TiffBytes t;
        t.entries = {{254, 4, 1, 2}, {256, 3, 1, w},   {257, 4, 1, h},   {258, 3, 1, 1}, {259, 3, 1, 4},
                     {262, 3, 1, 0}, {266, 3, 1, 1},   {273, 4, 1, 0},   {277, 3, 1, 1}, {278, 4, 1, h},
                     {279, 4, 1, 0}, {282, 5, 1, 204}, {283, 5, 1, 196}, {284, 3, 1, 1}, {296, 3, 1, 2}};
        return t;
    }
    Entry* find(std::uint16_t tag)
    {
        for (Entry& e : entries)
            if (e.tag == tag)
                return &e;
        return nullptr;
    }
    void put(std::string& out, std::uint32_t v, int size) const
    {
        for (int i = 0; i < size; ++i)
            out += static_cast<char>(v >> (8 * (big ? size - 1 - i : i)));
    }
    // Header, strip, rationals, directory.
    std::string bytes()
    {
        std::string out = big ? std::string("MM\0*", 4) : std::string("II*\0", 4);
        const std::uint32_t stripAt = 8;
        std::uint32_t rationalAt = stripAt + static_cast<std::uint32_t>(strip.size());
        const std::uint32_t ifd = rationalAt + 8 * static_cast<std::uint32_t>(entries.size());
        put(out, ifd, 4);
        out += strip;
        if (Entry* e = find(273); e && e->value == 0)
            e->value = stripAt;
        if (Entry* e = find(279); e && e->value == 0)
            e->value = static_cast<std::uint32_t>(strip.size());
        std::string rationals, directory;
        put(directory, static_cast<std::uint32_t>(entries.size()), 2);
        for (const Entry& e : entries) {
            put(directory, e.tag, 2);
            put(directory, e.type, 2);
            put(directory, e.count, 4);
            if (e.type == 5) {
                put(directory, rationalAt + static_cast<std::uint32_t>(rationals.size()), 4);
                put(rationals, e.value, 4);
                put(rationals, e.denominator, 4);
            } else if (e.type == 3) {
                put(directory, e.value, 2);
                put(directory, 0, 2);
            } else {
                put(directory, e.value, 4);
            }
        }
        put(directory, next, 4);
        rationals.resize(8 * entries.size(), '\0');
        return out + rationals + directory;
    }
};

struct FaxTiffRead : ::testing::Test {
    fs::path dir = fs::path(::testing::TempDir()) / ("faxtiffread_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    std::string write(const std::string& bytes)
    {
        const std::string path = (dir / "page.tif").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    static void expectSame(const std::vector<pdfpages::FaxPage>& a, const std::vector<pdfpages::FaxPage>& b)
    {
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].data, b[i].data);
            EXPECT_EQ(a[i].width, b[i].width);
            EXPECT_EQ(a[i].height, b[i].height);
            EXPECT_EQ(a[i].blackIs1, b[i].blackIs1);
            EXPECT_EQ(a[i].widthPoints, b[i].widthPoints);
            EXPECT_EQ(a[i].heightPoints, b[i].heightPoints);
        }
    }
    // The file read both ways: the same pages, refusal and text; `quick` says which way it went.
    void expectAsLibtiff(const std::string& bytes, pdfpages::QuickRead quick)
    {
        pdfpages::FaxPage page;
        std::string fault;
        EXPECT_EQ(pdfpages::readOneStripFaxPage(bytes, page, fault), quick);
        const std::string path = write(bytes);
        std::vector<pdfpages::FaxPage> read, byLibtiff;
        std::string refused = "x", refusedByLibtiff = "x";
        const bool ok = pdfpages::readFaxTiff(path, read, &refused);
        EXPECT_EQ(ok, pdfpages::readFaxTiffByLibtiff(path, byLibtiff, &refusedByLibtiff));
        EXPECT_EQ(refused, refusedByLibtiff);
        expectSame(read, byLibtiff);
        if (quick == pdfpages::QuickRead::page) {
            EXPECT_TRUE(ok);
            expectSame(read, {page});
        }
        // The page check's declarations, read the same way.
        EXPECT_EQ(imagecheck::ReadPlainFaxPage(bytes).has_value(), quick != pdfpages::QuickRead::other);
        const std::vector<imagecheck::Declared> declared = imagecheck::ReadTiffDirectories(path),
                                                declaredByLibtiff =
                                                    imagecheck::ReadTiffDirectoriesByLibtiff(path);
        ASSERT_EQ(declared.size(), declaredByLibtiff.size());
        for (std::size_t i = 0; i < declared.size(); ++i) {
            EXPECT_EQ(declared[i].kind, declaredByLibtiff[i].kind);
            EXPECT_EQ(declared[i].width, declaredByLibtiff[i].width);
            EXPECT_EQ(declared[i].height, declaredByLibtiff[i].height);
            EXPECT_EQ(declared[i].bitsPerPixel, declaredByLibtiff[i].bitsPerPixel);
            EXPECT_EQ(declared[i].compression, declaredByLibtiff[i].compression);
            EXPECT_EQ(declared[i].fault, declaredByLibtiff[i].fault);
        }
    }
};

TEST_F(FaxTiffRead, APageWrittenByLibtiffIsReadAsLibtiffReadsIt)
{
    for (const faxdesk::PageShape& shape : {faxdesk::PageShape{1728, 2200, 204, 196}, {864, 500, 102, 98}}) {
        const std::string path = (dir / "desk.tif").string();
        ASSERT_TRUE(faxdesk::writeG4Page(path, 3, shape));
        std::ifstream in(path, std::ios::binary);
        expectAsLibtiff(std::string(std::istreambuf_iterator<char>(in), {}), pdfpages::QuickRead::page);
    }
}

// Each byte order, tag type, unit and photometric that a page may have is read here; anything
// else, or a value libtiff questions, is libtiff's.
TEST_F(FaxTiffRead, OnlyPlainOneStripPagesAreReadWithoutLibtiff)
{
    using pdfpages::QuickRead;
    struct Case {
        const char* what;
        void (*change)(TiffBytes&);
        QuickRead quick;
    } cases[] = {
        {"as written", [](TiffBytes&) {}, QuickRead::page},
        {"big-endian", [](TiffBytes& t) { t.big = true; }, QuickRead::page},
        {"big-endian, short strip fields",
         [](TiffBytes& t) {
             t.big = true;
             t.find(273)->type = 3;
             t.find(279)->type = 3;
             t.find(256)->type = 4;
         },
         QuickRead::page},
        {"black is 1, centimetres",
         [](TiffBytes& t) {
             t.find(262)->value = 1;
             t.find(296)->value = 3;
             t.find(282)->value = 80;
         },
         QuickRead::page},
        {"a rational resolution",
         [](TiffBytes& t) {
             t.find(282)->value = 2041;
             t.find(282)->denominator = 10;
         },
         QuickRead::page},
        {"no resolution unit", [](TiffBytes& t) { t.entries.erase(t.entries.end() - 1); }, QuickRead::page},
        {"no unit of resolution", [](TiffBytes& t) { t.find(296)->value = 1; }, QuickRead::page},
        {"no resolution",
         [](TiffBytes& t) { t.entries.erase(t.entries.begin() + 11, t.entries.begin() + 13); },
         QuickRead::page},
        {"no rows per strip", [](TiffBytes& t) { t.entries.erase(t.entries.begin() + 9); }, QuickRead::page},
        {"larger than a fax page",
         [](TiffBytes& t) {
             t.find(256)->value = 80000;
             t.find(256)->type = 4;
         },
         QuickRead::tooLarge},
        {"one resolution only", [](TiffBytes& t) { t.entries.erase(t.entries.begin() + 12); },
         QuickRead::other},
        {"a zero resolution", [](TiffBytes& t) { t.find(283)->denominator = 0; }, QuickRead::other},
        {"no photometric", [](TiffBytes& t) { t.entries.erase(t.entries.begin() + 5); }, QuickRead::other},
        {"no byte count", [](TiffBytes& t) { t.entries.erase(t.entries.begin() + 10); }, QuickRead::other},
        {"two strips", [](TiffBytes& t) { t.find(278)->value = 1; }, QuickRead::other},
        {"group 3", [](TiffBytes& t) { t.find(259)->value = 3; }, QuickRead::other},
        {"8 bits", [](TiffBytes& t) { t.find(258)->value = 8; }, QuickRead::other},
        {"a strip beyond the file", [](TiffBytes& t) { t.find(279)->value = 100000; }, QuickRead::other},
        {"a bad fill order", [](TiffBytes& t) { t.find(266)->value = 7; }, QuickRead::other},
        {"another tag",
         [](TiffBytes& t) {
             t.entries.push_back({305, 2, 1, 0});
         },
         QuickRead::other},
        {"tags out of order", [](TiffBytes& t) { std::swap(t.entries[1], t.entries[2]); }, QuickRead::other},
        {"a count of two", [](TiffBytes& t) { t.find(258)->count = 2; }, QuickRead::other},
        {"a long compression", [](TiffBytes& t) { t.find(259)->type = 4; }, QuickRead::other},
        {"a second directory", [](TiffBytes& t) { t.next = 8; }, QuickRead::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TiffBytes t = TiffBytes::page(1728, 1100);
        c.change(t);
        expectAsLibtiff(t.bytes(), c.quick);
    }
    // Cut anywhere, a page is no longer read here.
    const std::string whole = TiffBytes::page(1728, 1100).bytes();
    for (std::size_t n = 0; n < whole.size(); n += 7) {
        pdfpages::FaxPage page;
        std::string fault;
        EXPECT_EQ(pdfpages::readOneStripFaxPage(whole.substr(0, n), page, fault), QuickRead::other) << n;
    }
}

} // namespace
