// Cache keys and file names of the device data cache, and its up-time arithmetic.
#include "deviceio/DeviceDataCache.h"

#include "common/FileUtil.h"

#include <plat/text.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace QVR::DeviceIO;

namespace {

fs::path dataFolder()
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder()));
}

void touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "<Capabilities/>";
}

// What the capability request reports without touching the device.
std::wstring cachedCaps(const DeviceData& d)
{
    DeviceDataCache cache;
    cache.SetDevice(d);
    bool refreshed = true;
    std::wstring path = cache.GetDeviceCaps(refreshed, false);
    EXPECT_FALSE(refreshed);
    return path;
}

} // namespace

TEST(DeviceDataCacheKeys, CachedFilesAreFoundByTheirExactName)
{
    const fs::path caps = dataFolder() / "DeviceCaps";
    touch(caps / "192.168.0.50.xml");
    touch(caps / "fe80__1.xml");
    touch(dataFolder() / "escaped.xml");

    DeviceData d;
    d.ipaddress = L"192.168.0.5";
    EXPECT_EQ(cachedCaps(d), plat::fromUtf8(caps.string())) << "192.168.0.5 is not 192.168.0.50";
    d.ipaddress = L"192.168.0.50";
    EXPECT_EQ(cachedCaps(d), plat::fromUtf8((caps / "192.168.0.50.xml").string()));

    // An IPv6 address without its zone, ":" made "_".
    d.ipaddress = L"fe80::1%12";
    EXPECT_EQ(cachedCaps(d), plat::fromUtf8((caps / "fe80__1.xml").string()));

    // A host name shown in place of the address is the key; one that climbs stays in the folder.
    d.displayhostname = 1;
    for (const wchar_t* host : {L"../escaped", L"..", L"a/../../escaped", L"..\\escaped"}) {
        d.hostname = host;
        std::wstring path = cachedCaps(d);
        EXPECT_EQ(path, plat::fromUtf8(caps.string())) << plat::toUtf8(host);
    }
    d.hostname = L"printer.example";
    touch(caps / "printer.example.xml");
    EXPECT_EQ(cachedCaps(d), plat::fromUtf8((caps / "printer.example.xml").string()));
}

TEST(DeviceDataCacheKeys, UpTimeArithmetic)
{
    struct Case {
        const wchar_t* text;
        std::uint32_t ticks;
    } cases[] = {
        {L"0:00:05.00", 500},    {L"1:2:03:04.50", 8640000 + 2 * 360000 + 3 * 6000 + 450},
        {L"12.345", 1234},       {L"", 0},
        {L"5::", 500 * 60 * 60}, {L"-3.5", 0},
        {L"9:1:0:0:0", 8640000}, {L"abc", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceDataCache::ParseTimeTicksText(c.text), c.ticks) << plat::toUtf8(c.text);

    std::uint32_t v = 0;
    const std::uint8_t ten[4] = {0x0A, 0, 0, 0}, big[4] = {0, 0, 0, 0x90};
    EXPECT_EQ(DeviceDataCache::BytesToUInt32(v, ten, true), 10u);
    EXPECT_EQ(v, 10u);
    EXPECT_EQ(DeviceDataCache::BytesToUInt32(v, ten, false), 0x0A000000u);
    EXPECT_EQ(DeviceDataCache::BytesToUInt32(v, big, true), 0x90000000u);

    // More than 248 days of up-time move the boot time that far back, without wrapping.
    std::uint64_t t = 133'000'000'000'000'000ULL;
    DeviceDataCache::SubtractTicks(t, 0x90000000u);
    EXPECT_EQ(t, 133'000'000'000'000'000ULL - 0x90000000ULL * 100000ULL);
}
