// Status decoding with the status-monitor document: levels, patterns, masks, the wildcard, the
// fallback texts, documents that do not load and documents that change on disk.
#include "deviceio/StatusMonitorInfoReader.h"

#include "common/FileUtil.h"

#include <plat/text.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;
using namespace QVR::DeviceIO;

namespace {

const char* const kAddress = "10.20.30.40";

fs::path smFile()
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "SM" / (std::string(kAddress) + ".xml");
}

void installDocument(const std::string& fixture)
{
    fs::create_directories(smFile().parent_path());
    fs::copy_file(fs::path(QVR_CACHE_FIXTURES) / fixture, smFile(), fs::copy_options::overwrite_existing);
}

DeviceData networkRecord()
{
    DeviceData d;
    d.ipaddress = plat::fromUtf8(kAddress);
    return d;
}

// A reader over the cached document, used unchecked.
struct Reader {
    StatusMonitorInfoReader reader;
    explicit Reader(const DeviceData& d = networkRecord())
    {
        reader.SetCacheDeviceFromRecord(d);
        reader.SetValidateCache(false);
    }
};

struct Decoded {
    std::int32_t result = -1;
    std::wstring level, text, key = L"unset";
    std::int32_t kind = -1;
};

Decoded decode(StatusMonitorInfoReader& r, std::initializer_list<std::uint8_t> bytes)
{
    std::vector<std::uint8_t> b(bytes);
    Decoded d;
    d.result = r.DecodeStatus(b.data(), static_cast<std::uint32_t>(b.size()), d.level, d.text, d.key, d.kind);
    return d;
}

} // namespace

TEST(StatusMonitorReader, ParseByteList)
{
    struct Case {
        const wchar_t* text;
        int max;
        std::int32_t stored;
        std::vector<std::uint8_t> bytes; // the first 8 out bytes
    } cases[] = {
        {L"[1A][2b]", 8, 2, {0x1A, 0x2B, 0, 0, 0, 0, 0, 0}},
        {L"[1][2][3][4][5][6][7][8][9][10]", 8, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {L"[1A][2b", 8, 1, {0x1A, 0, 0, 0, 0, 0, 0, 0}},
        {L"x [ 0x0f ] y [1FF] [-1]", 8, 3, {0x0F, 0xFF, 0xFF, 0, 0, 0, 0, 0}},
        {L"[][zz][7]", 8, 3, {0, 0, 7, 0, 0, 0, 0, 0}},
        {L"[1][2][3]", 2, 2, {1, 2, 0, 0, 0, 0, 0, 0}},
        {L"no pieces ]", 8, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {L"[123456789AB]", 8, 1, {0xAB, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::uint8_t out[10] = {};
        EXPECT_EQ(StatusMonitorInfoReader::ParseByteList(c.text, c.max, out), c.stored)
            << plat::toUtf8(c.text);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), c.bytes) << plat::toUtf8(c.text);
        EXPECT_EQ(out[8], 0);
    }
    EXPECT_EQ(StatusMonitorInfoReader::ParseByteList(L"[1]", 8, nullptr), 0);
    EXPECT_EQ(StatusMonitorInfoReader::ParseByteList(L"[1]", 0, nullptr), 0);
}

TEST(StatusMonitorReader, MatchStatusBytes)
{
    using B = std::vector<std::uint8_t>;
    struct Case {
        const char* what;
        B status, pattern;
        std::optional<B> mask;
        bool match;
    } cases[] = {
        {"byte 0 is never compared", {7, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, {}, true},
        {"plain mismatch", {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 8}, {}, false},
        {"FF at 2 is a value", {0, 0, 0x12, 0, 0, 0, 0, 0}, {0, 0, 0xFF, 0, 0, 0, 0, 0}, {}, false},
        {"FF at 2 equal", {0, 0, 0xFF, 0, 0, 0, 0, 0}, {0, 0, 0xFF, 0, 0, 0, 0, 0}, {}, true},
        {"FF at 5 matches anything", {0, 0, 0, 0, 0, 0x42, 0, 0}, {0, 0, 0, 0, 0, 0xFF, 0, 0}, {}, true},
        {"FF at 3 is a value", {0, 0, 0, 0x42, 0, 0, 0, 0}, {0, 0, 0, 0xFF, 0, 0, 0, 0}, {}, false},
        {"mask bits",
         {0, 0x2F, 9, 9, 9, 9, 9, 9},
         {0, 0x20, 0, 0, 0, 0, 0, 0},
         B{0, 0xF0, 0, 0, 0, 0, 0, 0},
         true},
        {"mask bits differ",
         {0, 0x3F, 0, 0, 0, 0, 0, 0},
         {0, 0x20, 0, 0, 0, 0, 0, 0},
         B{0, 0xF0, 0, 0, 0, 0, 0, 0},
         false},
        {"all masked", {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, B(8, 0), false},
        {"masked 1-3, wild 4-7",
         {0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
         B{0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusMonitorInfoReader::MatchStatusBytes(8, c.status.data(), c.pattern.data(),
                                                            c.mask ? c.mask->data() : nullptr),
                  c.match)
            << c.what;
    std::uint8_t z[8] = {};
    EXPECT_FALSE(StatusMonitorInfoReader::MatchStatusBytes(1, z, z, nullptr)) << "nothing compared";
    EXPECT_FALSE(StatusMonitorInfoReader::MatchStatusBytes(8, nullptr, z, nullptr));
}

TEST(StatusMonitorReader, DecodesWithTheDocument)
{
    installDocument("sm-basic.xml");
    Reader r;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const wchar_t* level;
        const wchar_t* text;
        const wchar_t* key;
        std::int32_t kind;
        std::int32_t show, low;
    } cases[] = {
        {"jam, wildcards", {0x04, 0x10, 0, 0, 9, 8, 7, 6}, L"Error", L"Paper jam", L"MSG_JAM", 0, 1, 1},
        {"FF at 2 as a value",
         {0x02, 0, 0xFF, 0, 0, 0, 0, 0},
         L"Warning",
         L"Byte two is FF",
         L"ValueFF",
         1,
         1,
         1},
        {"mask", {0x01, 0x2C, 0, 0, 0x33, 0, 0, 0}, L"Info", L"Cover open", L"CoverOpen", 1, 1, 0},
        {"lower-case false shows",
         {0x03, 0, 0, 5, 0, 0, 0, 0},
         L"Warning",
         L"Toner low",
         L"TonerLow",
         1,
         1,
         1},
        {"first of two", {0x00, 0, 0, 6, 0, 0, 0, 0}, L"Error", L"first", L"First", 1, 1, 1},
        {"no STRING keeps fallback",
         {0x08, 0, 0, 7, 0, 0, 0, 0},
         L"Error",
         L"Network Printer status is not available",
         L"NoText",
         1,
         1,
         1},
        {"no Status child: all zero", {0x06, 0, 0, 0, 0, 0, 0, 0}, L"Error", L"Idle", L"Idle", 1, 0, 1},
        {"no entry matches",
         {0x01, 0x77, 0, 0, 0, 0, 0, 0},
         L"Info",
         L"Network Printer status is not available",
         L"unset",
         -1,
         0,
         1},
    };
    for (const Case& c : cases) {
        Decoded d;
        d.result = r.reader.DecodeStatus(c.bytes.data(), 8, d.level, d.text, d.key, d.kind);
        EXPECT_EQ(d.result, 0) << c.what;
        EXPECT_EQ(d.level, c.level) << c.what;
        EXPECT_EQ(d.text, c.text) << c.what;
        EXPECT_EQ(d.key, c.key) << c.what;
        EXPECT_EQ(d.kind, c.kind) << c.what;
        EXPECT_EQ(r.reader.showTonerLevel, c.show) << c.what;
        EXPECT_EQ(r.reader.lowTonerStatus, c.low) << c.what;
    }
    EXPECT_EQ(r.reader.GetCachedStatusXml(), plat::fromUtf8(smFile().string()));

    std::wstring key = L"unset";
    bool noGeneral = false;
    std::uint8_t jam[8] = {0x04, 0x10, 0, 0, 1, 2, 3, 4}, idle[8] = {};
    EXPECT_TRUE(r.reader.FindStatusCode(jam, 8, key, noGeneral));
    EXPECT_EQ(key, L"MSG_JAM");
    EXPECT_FALSE(noGeneral);
    EXPECT_TRUE(r.reader.FindStatusCode(idle, 8, key, noGeneral));
    EXPECT_EQ(key, L"Idle");
    EXPECT_TRUE(r.reader.FindStatusCode(idle, 7, key, noGeneral));
    EXPECT_TRUE(noGeneral);
}

TEST(StatusMonitorReader, FallbacksWithoutBytesOrDocument)
{
    Reader net;
    Decoded d = decode(net.reader, {0x02, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.level, L"Error");
    EXPECT_EQ(d.text, L"Network Printer status is not available");
    std::wstring level, text, key;
    std::int32_t kind = 5;
    EXPECT_EQ(net.reader.DecodeStatus(nullptr, 8, level, text, key, kind), 0);
    EXPECT_EQ(kind, 5);

    DeviceData usb;
    usb.isusb = 1;
    usb.portname = L"USB001";
    Reader u(usb);
    d = decode(u.reader, {0x01});
    EXPECT_EQ(d.text, L"USB Printer status is not available");
    EXPECT_EQ(d.level, L"Error");

    // Nothing cached and nothing to ask: an empty path, the level from byte 0, result 0.
    DeviceData none;
    Reader n(none);
    d = decode(n.reader, {0x02, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.level, L"Warning");
    EXPECT_EQ(n.reader.GetCachedStatusXml(), L"");
}

TEST(StatusMonitorReader, SeesTheFileChangeAndReportsBadDocuments)
{
    installDocument("sm-nogeneral.xml");
    Reader r;
    Decoded d = decode(r.reader, {0x01, 0x02, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(d.text, L"Busy");
    std::wstring key;
    bool noGeneral = false;
    std::uint8_t busy[8] = {0x01, 0x02};
    r.reader.FindStatusCode(busy, 8, key, noGeneral);
    EXPECT_TRUE(noGeneral);

    // Rewritten in place: the next decode reads the new document.
    auto stamp = fs::last_write_time(smFile());
    installDocument("sm-basic.xml");
    fs::last_write_time(smFile(), stamp + std::chrono::seconds(1));
    d = decode(r.reader, {0x04, 0x10, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(d.text, L"Paper jam");

    // Not XML: 0x80000002 with the fallback text and the level kept.
    std::ofstream(smFile(), std::ios::trunc) << "<StatusMonitorInfo><Status>";
    fs::last_write_time(smFile(), stamp + std::chrono::seconds(2));
    d = decode(r.reader, {0x02, 0x10, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(d.result, StatusMonitorInfoReader::kDocumentNotLoaded);
    EXPECT_EQ(d.level, L"Warning");
    EXPECT_EQ(d.text, L"Network Printer status is not available");
    EXPECT_EQ(d.key, L"unset");

    // Gone: the same, and no crash in the other reader.
    fs::remove(smFile());
    EXPECT_EQ(decode(r.reader, {0, 0, 0, 0, 0, 0, 0, 0}).result, StatusMonitorInfoReader::kDocumentNotLoaded);
    EXPECT_TRUE(r.reader.FindStatusCode(busy, 8, key, noGeneral));
    EXPECT_TRUE(noGeneral);
}

TEST(StatusMonitorReader, EntitiesAndDtdsAreRefused)
{
    fs::create_directories(smFile().parent_path());
    std::ofstream(smFile())
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE StatusMonitorInfo [<!ENTITY x SYSTEM "
           "\"file:///etc/passwd\">]>\n<StatusMonitorInfo><Status><E STRING=\"&x;\"/></Status>"
           "</StatusMonitorInfo>\n";
    Reader r;
    Decoded d = decode(r.reader, {0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(d.result, StatusMonitorInfoReader::kDocumentNotLoaded);
    EXPECT_EQ(d.text, L"Network Printer status is not available");
}
