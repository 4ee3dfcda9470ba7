#include "common/FileUtil.h"
#include "common/TavDataFile.h"

#include <gtest/gtest.h>
#include <plat/text.h>

#include <filesystem>
#include <fstream>
#include <sstream>

TEST(TavDataFile, NamesOfEveryKeyRoundTrip)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"192.168.0.10", L"_192.168.0.10"},
        {L"usb001", L"_usb001"},
        {L"fe80::1%4", L"_fe80_x003A__x003A_1_x0025_4"},
        {L"host name", L"_host_x0020_name"},
        {L"a_x0041_", L"_a_x005F_x0041_"},
        {L"Ünï", L"__x00DC_n_x00EF_"},
    };
    for (auto [key, name] : cases) {
        EXPECT_EQ(TavDataFile::ElementName(key), name) << key;
        EXPECT_EQ(TavDataFile::KeyOf(name), key) << name;
    }
    // An escape of no character stays as it is.
    EXPECT_EQ(TavDataFile::KeyOf(L"__xD800__x110000_"), L"_xD800__x110000_");
    // A key that begins with "_" is written as it stands and read back without it.
    EXPECT_EQ(TavDataFile::ElementName(L"_dev"), L"_dev");
    EXPECT_EQ(TavDataFile::KeyOf(L"_dev"), L"dev");
}

TEST(TavDataFile, FileExactlyAndItsFailures)
{
    const std::wstring path = FileUtil::GetAllUsersFolder() + L"/ScanConfig/tav.xml";
    TavDataFile::TaskMap tasks{{L"192.168.0.10", L"17"}, {L"usb001", L"18"}, {L"fe80::1%4", L"19"}};
    ASSERT_TRUE(TavDataFile::Save(path, tasks));
    std::stringstream s;
    s << std::ifstream(plat::toUtf8(path)).rdbuf();
    EXPECT_EQ(s.str(), "<tavdata>\r\n<_192.168.0.10>17</_192.168.0.10>"
                       "<_fe80_x003A__x003A_1_x0025_4>19</_fe80_x003A__x003A_1_x0025_4><_usb001>18</_usb001>"
                       "</tavdata>");
    ASSERT_TRUE(TavDataFile::Save(path, {}));
    s.str({});
    s << std::ifstream(plat::toUtf8(path)).rdbuf();
    EXPECT_EQ(s.str(), "<tavdata>\r\n</tavdata>");
    ASSERT_TRUE(TavDataFile::Save(path, tasks));
    TavDataFile::TaskMap back{{L"stale", L"1"}};
    ASSERT_TRUE(TavDataFile::Load(path, back));
    EXPECT_EQ(back, tasks);

    std::ofstream(plat::toUtf8(path), std::ios::trunc) << "<tavdata><_a>1</_a><_a>2</_a></tavdata>";
    ASSERT_TRUE(TavDataFile::Load(path, back));
    EXPECT_EQ(back, (TavDataFile::TaskMap{{L"a", L"2"}})) << "a later element wins";
    std::ofstream(plat::toUtf8(path), std::ios::trunc) << "<tavdata><_a>";
    EXPECT_FALSE(TavDataFile::Load(path, back));
    EXPECT_TRUE(back.empty());
    const std::wstring missing = FileUtil::GetAllUsersFolder() + L"/none/tav.xml";
    EXPECT_FALSE(TavDataFile::Load(missing, back));
    EXPECT_FALSE(std::filesystem::exists(plat::toUtf8(missing))) << "not created";
}
