// The file manager's stamp, time, byte-text and model-code helpers, one table per helper.
#include "DeviceIO/QVRDeviceFileMgr.h"

#include "plat/clock.h"
#include "plat/text.h"
#include "qvrtest/fakeclock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Alert::DevIO;

namespace {

FILETIME at(std::uint64_t value)
{
    return plat::fileTimeOf(value);
}

} // namespace

TEST(QVRDeviceFileMgr, TimesAndStamps)
{
    EXPECT_EQ(QVRDeviceFileMgr::leftTag_, L"[");
    EXPECT_EQ(QVRDeviceFileMgr::rightTag_, L"]");

    // Five seconds is 50 000 000 intervals of 100 ns.
    struct Apart {
        std::uint64_t a, b;
        bool equal;
    };
    const std::uint64_t base = 133000000000000000ull;
    for (const Apart& c : {Apart{base, base + 49999999, true}, Apart{base + 49999999, base, true},
                           Apart{base, base + 50000000, false}, Apart{base + 50000000, base, false},
                           Apart{0, 0xFFFFFFFFFFFFFFFFull, false}, Apart{base, base, true}}) {
        FILETIME a = at(c.a), b = at(c.b);
        EXPECT_EQ(QVRDeviceFileMgr::QVRIsEqualFileTime(a, b), c.equal) << c.a << " " << c.b;
    }
    FILETIME early = at(base), late = at(base + 1);
    EXPECT_EQ(QVRDeviceFileMgr::CompareQVRFileTime(early, late), -1);
    EXPECT_EQ(QVRDeviceFileMgr::CompareQVRFileTime(late, early), 1);
    EXPECT_EQ(QVRDeviceFileMgr::CompareQVRFileTime(early, early), 0);

    // A stamp holds the time to 10 ms; its low half may be negative.
    for (std::uint64_t v : {base + 123456789ull, 0ull, 0x0000000080000000ull * 100000ull + 7, 99999ull}) {
        FILETIME t = at(v);
        const std::wstring stamp = QVRDeviceFileMgr::FileTimeTostring(t);
        FILETIME back = at(1);
        ASSERT_TRUE(QVRDeviceFileMgr::StringtoFileTime(stamp, back)) << plat::toUtf8(stamp);
        EXPECT_EQ(plat::fileTimeValue(back), v / 100000 * 100000) << plat::toUtf8(stamp);
    }
    FILETIME minus = at(0x80000000ull * 100000ull);
    EXPECT_EQ(QVRDeviceFileMgr::FileTimeTostring(minus), L"0~-2147483648");
    for (const wchar_t* bad : {L"5", L"1~2~3", L"~5", L"a~b", L""}) {
        FILETIME t = at(42);
        EXPECT_FALSE(QVRDeviceFileMgr::StringtoFileTime(bad, t)) << plat::toUtf8(bad);
        EXPECT_EQ(plat::fileTimeValue(t), 42u);
    }
    FILETIME t = at(base);
    QVRDeviceFileMgr::SubstractFromFileTime(t, 150);
    EXPECT_EQ(plat::fileTimeValue(t), base - 15000000);
    QVRDeviceFileMgr::SubstractFromFileTime(t, -150);
    EXPECT_EQ(plat::fileTimeValue(t), base);

    // Now comes from the process's clock.
    {
        qvrtest::ScopedFakeClock clock(123); // its wall time: 1 700 000 000 000 ms and the 123
        QVRDeviceFileMgr::InitSystemTime();
    }
    EXPECT_EQ(plat::fileTimeValue(QVRDeviceFileMgr::currentSystemTime_),
              (1700000000123ull + 11644473600000ull) * 10000);

    std::wstring version = L"v", stamp = L"s";
    EXPECT_TRUE(QVRDeviceFileMgr::GetFWVersionAndTimeStamp(L"V1_2^30~-5^x", version, stamp));
    EXPECT_EQ(version, L"V1_2");
    EXPECT_EQ(stamp, L"30~-5");
    stamp = L"s";
    EXPECT_TRUE(QVRDeviceFileMgr::GetFWVersionAndTimeStamp(L"V9", version, stamp));
    EXPECT_EQ(version, L"V9");
    EXPECT_EQ(stamp, L"s");

    struct NameCase {
        const wchar_t* name;
        const wchar_t* stamp;
    };
    for (const NameCase& c : {NameCase{L"file_", L""}, NameCase{L"file", L""}, NameCase{L"a_b.c", L"b"},
                              NameCase{L"T100_USB001_30~-5.xml", L"30~-5"}, NameCase{L"a_b.", L"b."},
                              NameCase{L"a_b.c.d", L"b.c"}}) {
        EXPECT_EQ(QVRDeviceFileMgr::GetSubStringForLastPosition(c.name), c.stamp) << plat::toUtf8(c.name);
    }

    struct SnmpTime {
        const wchar_t* text;
        long long ticks;
    };
    for (const SnmpTime& c :
         {SnmpTime{L"45", 4500}, SnmpTime{L"1:02:03:04.56", 9378455}, SnmpTime{L"2:30", 15000},
          SnmpTime{L"", 0}, SnmpTime{L"9:1:02:03:04.56", 9378455}, SnmpTime{L"::5", 500},
          SnmpTime{L"x", 0}}) {
        EXPECT_EQ(QVRDeviceFileMgr::GetTimeFromSNMPTime(c.text), c.ticks) << plat::toUtf8(c.text);
    }
}

TEST(QVRDeviceFileMgr, BytesAndMasks)
{
    struct BytesCase {
        const wchar_t* text;
        int max;
        std::vector<BYTE> bytes;
    };
    for (const BytesCase& c :
         {BytesCase{L"[1B][a0][FF]", 8, {0x1B, 0xA0, 0xFF}}, BytesCase{L"[1B][2C", 8, {0x1B}},
          BytesCase{L"[1B][2C][3D]", 2, {0x1B, 0x2C}}, BytesCase{L"x[1ff]y[zz][7]", 8, {0xFF, 0, 7}},
          BytesCase{L"", 8, {}}, BytesCase{L"[]", 8, {0}}}) {
        BYTE out[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        const int n = QVRDeviceFileMgr::ToByteArray(c.text, c.max, out);
        EXPECT_EQ(std::vector<BYTE>(out, out + n), c.bytes) << plat::toUtf8(c.text);
        if (n < 8) {
            EXPECT_EQ(out[n], 0xEE) << plat::toUtf8(c.text);
        }
    }

    const BYTE a[4] = {0x1B, 0xA0, 0x33, 0x00};
    const BYTE b[4] = {0x1B, 0xA0, 0x44, 0x00};
    const BYTE someMask[4] = {0xFF, 0xFF, 0x00, 0xFF};
    const BYTE zeroMask[4] = {};
    EXPECT_TRUE(QVRDeviceFileMgr::IsEqualBytes(4, a, b, someMask));
    EXPECT_FALSE(QVRDeviceFileMgr::IsEqualBytes(4, a, b, nullptr));
    EXPECT_TRUE(QVRDeviceFileMgr::IsEqualBytes(2, a, b, nullptr));
    EXPECT_FALSE(QVRDeviceFileMgr::IsEqualBytes(4, a, a, zeroMask));
    EXPECT_FALSE(QVRDeviceFileMgr::IsEqualBytes(0, a, a, nullptr));
    EXPECT_FALSE(QVRDeviceFileMgr::IsEqualBytes(-1, a, a, someMask));
}

TEST(QVRDeviceFileMgr, ModelCodesAreRemembered)
{
    QVRDeviceFileMgr::modelNameToModelCode.clear();
    EXPECT_EQ(QVRDeviceFileMgr::GetModelCodeFromModelName(L"Calder QX 10 Series"), L"QX 10");
    // Known only with the OEM's name before it: asked twice, kept under both names.
    EXPECT_EQ(QVRDeviceFileMgr::GetModelCodeFromModelName(L"QX 20"), L"QX 20");
    const auto& memo = QVRDeviceFileMgr::modelNameToModelCode;
    EXPECT_EQ(memo.size(), 3u);
    EXPECT_EQ(memo.at(L"Calder QX 10 Series"), L"QX 10");
    EXPECT_EQ(memo.at(L"Calder QX 20"), L"QX 20");
    EXPECT_EQ(memo.at(L"QX 20"), L"QX 20");
    // The memo answers now, whatever the description would say.
    QVRDeviceFileMgr::modelNameToModelCode[L"QX 20"] = L"remembered";
    EXPECT_EQ(QVRDeviceFileMgr::GetModelCodeFromModelName(L"QX 20"), L"remembered");
    QVRDeviceFileMgr::modelNameToModelCode.clear();
}
