// The fax printer's device mode: defaults, validation, merging and conversion, as tables.
#include "faxdriverui/FaxDevMode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace faxdrv;

struct LocalePaper {
    explicit LocalePaper(std::uint32_t size) { SetLocalePaperSizeForTest(size); }
    ~LocalePaper() { SetLocalePaperSizeForTest(0); }
};

FaxDevMode defaults(const std::wstring& printer = L"CALDER PC Fax")
{
    RORADOVURU p;
    InitFaxParam(p);
    FaxDevMode d;
    InitDevMode(d, &printer, &p);
    return d;
}

TEST(FaxDevMode, DefaultsFollowTheLocalePaper)
{
    for (const auto& [locale, code, width, length, pels, quality] :
         std::vector<std::tuple<std::uint32_t, int, int, int, std::uint32_t, int>>{
             {1, 1, 2160, 2790, 1728, 203}, {9, 9, 2100, 2970, 1678, 202}, {5, 9, 2100, 2970, 1678, 202}}) {
        LocalePaper paper(locale);
        const FaxDevMode d = defaults(L"A printer name longer than thirty-one characters");
        EXPECT_EQ(d.dm.dmFields, 0x0019671Fu);
        EXPECT_EQ(d.dm.dmPaperSize, code) << locale;
        EXPECT_EQ(d.dm.dmPaperWidth, width);
        EXPECT_EQ(d.dm.dmPaperLength, length);
        EXPECT_EQ(d.dm.dmPelsWidth, pels);
        EXPECT_EQ(d.dm.dmPrintQuality, quality);
        EXPECT_EQ(d.dm.dmYResolution, 196);
        EXPECT_EQ(d.dm.dmScale, 100);
        EXPECT_EQ(d.dm.dmDefaultSource, 7);
        EXPECT_EQ(d.dm.dmTTOption, 1);
        EXPECT_EQ(std::u16string(d.dm.dmDeviceName), u"A printer name longer than thir");
        EXPECT_EQ(d.dm.dmDeviceName[31], 0);
        EXPECT_EQ(d.fax.dwFlags, FAXPARAM_ASK_BEFORE_SEND);
    }
    // Without a printer or a private part: the header and the default private part only.
    FaxDevMode bare;
    InitDevMode(bare);
    EXPECT_EQ(bare.dm.dmFields, 0u);
    EXPECT_EQ(bare.dm.dmDeviceName[0], 0);
    EXPECT_EQ(bare.dm.dmSpecVersion, 0x0401);
    EXPECT_EQ(bare.dm.dmDriverVersion, 0x2503);
    EXPECT_EQ(bare.fax.dwSizeOf, 3556u);
    // The table's resolutions follow from its pixels and millimetres.
    const int dpi[kPaperCount][2] = {{202, 196}, {203, 196}, {202, 196}, {203, 196}, {203, 195}};
    for (std::size_t i = 0; i < kPaperCount; ++i) {
        EXPECT_EQ(PaperSizeTable[i].dpiX(), dpi[i][0]) << i;
        EXPECT_EQ(PaperSizeTable[i].dpiY(), dpi[i][1]) << i;
    }
}

TEST(FaxDevMode, ValidationRepairsFields)
{
    struct Case {
        const char* what;
        std::uint32_t locale;
        std::uint32_t fields;
        std::int16_t orientation, paper, width, length, scale;
        // expected
        std::int16_t outPaper, outWidth, outLength, outOrientation, outScale;
        std::uint32_t outPelsWidth, outPelsHeight;
        std::uint32_t outFields;
    } cases[] = {
        {"A4 landscape", 9, DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PELSWIDTH |
                                DM_PELSHEIGHT | DM_FORMNAME | DM_PRINTQUALITY | DM_YRESOLUTION,
         2, 9, 0, 0, 0, 9, 2100, 2970, 2, 0, 2292, 1678, 0},
        {"code 70 US", 1, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 1, 70, 0, 0, 0, 1, 2160, 2790, 0, 0, 0, 0,
         DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_COPIES},
        {"code 70 other", 9, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 1, 70, 0, 0, 0, 9, 2100, 2970, 0, 0, 0, 0,
         0},
        {"Legal by size", 9, DM_PAPERWIDTH | DM_PAPERLENGTH, 1, 0, 2160, 3560, 0, 0, 2160, 3560, 0, 0, 0, 0, 0},
        {"2161 wide", 9, DM_PAPERWIDTH | DM_PAPERLENGTH, 1, 0, 2161, 3560, 0, 0, 2100, 2970, 0, 0, 0, 0, 0},
        {"scale 5", 9, DM_SCALE, 1, 0, 0, 0, 5, 0, 0, 0, 0, 10, 0, 0, DM_SCALE | DM_COPIES},
        {"scale 401", 9, DM_SCALE, 1, 0, 0, 0, 401, 0, 0, 0, 0, 400, 0, 0, 0},
        {"scale kept without its bit", 9, 0, 1, 0, 0, 0, 5, 0, 0, 0, 0, 5, 0, 0, DM_COPIES},
        {"orientation 0", 9, DM_ORIENTATION, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
        {"orientation 3", 9, DM_ORIENTATION, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
        {"colour, duplex, collate dropped", 9, DM_COLOR | DM_DUPLEX | DM_COLLATE | 0x80000000u, 1, 0, 0, 0, 0, 0, 0,
         0, 1, 0, 0, 0, DM_COPIES},
    };
    for (const Case& c : cases) {
        LocalePaper paper(c.locale);
        FaxDevMode d;
        InitDevMode(d);
        d.dm.dmFields = c.fields;
        d.dm.dmOrientation = c.orientation;
        d.dm.dmPaperSize = c.paper;
        d.dm.dmPaperWidth = c.width;
        d.dm.dmPaperLength = c.length;
        d.dm.dmScale = c.scale;
        d.dm.dmCopies = 3;
        ASSERT_TRUE(ValidateDevMode(&d.dm)) << c.what;
        EXPECT_EQ(d.dm.dmCopies, 1) << c.what;
        EXPECT_TRUE(d.dm.dmFields & DM_COPIES) << c.what;
        if (c.fields & DM_PAPERSIZE) {
            EXPECT_EQ(d.dm.dmPaperSize, c.outPaper) << c.what;
        }
        if (c.fields & DM_PAPERWIDTH) {
            EXPECT_EQ(d.dm.dmPaperWidth, c.outWidth) << c.what;
            EXPECT_EQ(d.dm.dmPaperLength, c.outLength) << c.what;
        }
        if (c.fields & DM_ORIENTATION) {
            EXPECT_EQ(d.dm.dmOrientation, c.outOrientation) << c.what;
        }
        if (c.outScale) {
            EXPECT_EQ(d.dm.dmScale, c.outScale) << c.what;
        }
        if (c.outPelsWidth) {
            EXPECT_EQ(d.dm.dmPelsWidth, c.outPelsWidth) << c.what;
            EXPECT_EQ(d.dm.dmPelsHeight, c.outPelsHeight) << c.what;
            EXPECT_EQ(d.dm.dmPrintQuality, 202) << c.what;
            EXPECT_EQ(d.dm.dmYResolution, 196) << c.what;
            EXPECT_EQ(std::u16string(d.dm.dmFormName), u"A4") << c.what;
        }
        if (c.outFields) {
            EXPECT_EQ(d.dm.dmFields, c.outFields) << c.what;
        }
    }
}

TEST(FaxDevMode, ValidationRefusesOtherDriversAndCutsTheExtra)
{
    struct Case {
        const char* what;
        std::uint16_t spec, driver, size, extra;
        bool ok;
    } cases[] = {
        {"driver 0x2502", 0x0401, 0x2502, 220, 3556, false}, {"spec 0x0400", 0x0400, 0x2503, 220, 3556, false},
        {"size 212", 0x0401, 0x2503, 212, 3556, false},      {"extra 3555", 0x0401, 0x2503, 220, 3555, false},
        {"extra 4000", 0x0401, 0x2503, 220, 4000, true},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> buffer(220 + 4000, 0);
        auto* dm = reinterpret_cast<DEVMODEW*>(buffer.data());
        InitDevMode(*reinterpret_cast<FaxDevMode*>(buffer.data()));
        dm->dmSpecVersion = c.spec;
        dm->dmDriverVersion = c.driver;
        dm->dmSize = c.size;
        dm->dmDriverExtra = c.extra;
        dm->dmFields = DM_COLOR;
        const std::vector<std::uint8_t> before = buffer;
        EXPECT_EQ(ValidateDevMode(dm), c.ok) << c.what;
        if (c.ok)
            EXPECT_EQ(dm->dmDriverExtra, 3556) << c.what;
        else
            EXPECT_EQ(buffer, before) << c.what;
    }
    // A private part of a wrong size comes out zeroed, flags 0.
    FaxDevMode d;
    InitDevMode(d);
    d.fax.dwSizeOf = 1000;
    d.fax.szzPhones[0] = u'5';
    ASSERT_TRUE(ValidateDevMode(&d.dm));
    RORADOVURU zero{};
    zero.dwSizeOf = 3556;
    EXPECT_EQ(std::memcmp(&d.fax, &zero, sizeof zero), 0);
}

TEST(FaxDevMode, MergeTakesPublicAndPrivateBytes)
{
    FaxDevMode full = defaults();
    SetPhoneList(full.fax, {L"0123", L"456"});
    full.fax.credentials[0] = 7;
    full.fax.dwFlags = FAXPARAM_HAS_CREDENTIALS | FAXPARAM_CREDENTIALS_V2;
    full.dm.dmPaperSize = 5;

    // Two full device modes: 3776 bytes, numbers, credentials and flags along.
    FaxDevMode to;
    InitDevMode(to);
    EXPECT_EQ(MergeDevMode(&full.dm, &to.dm), 3776);
    EXPECT_EQ(std::memcmp(&to, &full, sizeof to), 0);

    // A public-only source: the destination's private part back to the defaults.
    std::vector<std::uint8_t> publicOnly(220);
    std::memcpy(publicOnly.data(), &full.dm, 220);
    auto* pub = reinterpret_cast<DEVMODEW*>(publicOnly.data());
    pub->dmDriverExtra = 0;
    pub->dmPaperSize = 8;
    EXPECT_EQ(MergeDevMode(pub, &to.dm), 220);
    EXPECT_EQ(to.dm.dmPaperSize, 8);
    EXPECT_EQ(to.dm.dmDriverExtra, 3556);
    EXPECT_EQ(to.fax.dwFlags, FAXPARAM_ASK_BEFORE_SEND);
    EXPECT_EQ(to.fax.szzPhones[0], 0);
    EXPECT_EQ(to.fax.szzPhones[1], 0);
    EXPECT_EQ(to.fax.credentials[0], 0);

    // An unusable source: -1, nothing changed.
    FaxDevMode bad = full;
    bad.dm.dmSize = 200;
    bad.dm.dmSpecVersion = 0;
    const FaxDevMode kept = to;
    EXPECT_EQ(MergeDevMode(&bad.dm, &to.dm), -1);
    EXPECT_EQ(MergeDevMode(nullptr, &to.dm), -1);
    EXPECT_EQ(MergeDevMode(&full.dm, nullptr), -1);
    EXPECT_EQ(std::memcmp(&to, &kept, sizeof to), 0);

    // A destination with a private part below 4 bytes: nothing written past its end.
    std::vector<std::uint8_t> small(220 + 2 + 16, 0xEE);
    auto* s = reinterpret_cast<DEVMODEW*>(small.data());
    std::memcpy(s, &full.dm, 220);
    s->dmDriverExtra = 2;
    EXPECT_EQ(MergeDevMode(&full.dm, s), 222);
    for (std::size_t i = 222; i < small.size(); ++i)
        EXPECT_EQ(small[i], 0xEE) << i;
}

TEST(FaxDevMode, CopyToOutputKeepsTheCallersFormat)
{
    FaxDevMode working = defaults();
    SetPhoneList(working.fax, {L"99"});
    // A public-only input gets a public-only output.
    std::vector<std::uint8_t> in(220), out(220 + 64, 0xEE);
    std::memcpy(in.data(), &working.dm, 220);
    reinterpret_cast<DEVMODEW*>(in.data())->dmDriverExtra = 0;
    ASSERT_TRUE(CopyDevModeToOutput(&working.dm, reinterpret_cast<DEVMODEW*>(in.data()),
                                    reinterpret_cast<DEVMODEW*>(out.data())));
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmDriverExtra, 0);
    EXPECT_EQ(out[220], 0xEE);
    // Without an input: the working one whole.
    FaxDevMode whole;
    ASSERT_TRUE(CopyDevModeToOutput(&working.dm, nullptr, &whole.dm));
    EXPECT_EQ(std::memcmp(&whole, &working, sizeof whole), 0);
    EXPECT_FALSE(CopyDevModeToOutput(nullptr, nullptr, &whole.dm));
}

TEST(FaxDevMode, NumbersAsTextAndTraces)
{
    RORADOVURU p;
    InitFaxParam(p);
    EXPECT_EQ(PhonesToText(p.szzPhones), L"");
    SetPhoneList(p, {L"0123", L"456"});
    EXPECT_EQ(PhonesToText(p.szzPhones), L"0123,456");
    // 750 units without a double zero: at most 750 characters.
    for (auto& u : p.szzPhones)
        u = u'7';
    EXPECT_EQ(PhonesToText(p.szzPhones).size(), 750u);
    const FaxDevMode d = defaults();
    const std::string line = ShowDevModeTrace(&d.dm);
    EXPECT_NE(line.find("->{Fields=0019671Fh, Orient=Port, Size="), std::string::npos) << line;
    EXPECT_NE(line.find("dmDriverExtra=3556}"), std::string::npos) << line;
    EXPECT_LE(ShowFaxParamTrace(&p).size(), 511u);
}

} // namespace
