// The device document cache index: time keys, the validity rule and CacheMgr.xml itself.
#include "deviceio/CacheIndex.h"

#include "common/FileUtil.h"

#include <plat/text.h>
#include <plat/xml.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace QVR::DeviceIO;

namespace {

constexpr std::uint64_t kSecond = 10000000; // file-time units

fs::path indexPath()
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "UIScripts" / "CacheMgr.xml";
}

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void installIndex(const std::string& fixture)
{
    fs::create_directories(indexPath().parent_path());
    fs::copy_file(fs::path(QVR_CACHE_FIXTURES) / fixture, indexPath(), fs::copy_options::overwrite_existing);
}

// Number of nodes an XPath selects in the index file.
int count(const std::string& xpath)
{
    plat::xml::ParseResult r = plat::xml::parseFile(indexPath());
    return r ? static_cast<int>(plat::xml::selectAll(r.doc.get(), xpath).size()) : -1;
}

std::string attr(const std::string& xpath)
{
    plat::xml::ParseResult r = plat::xml::parseFile(indexPath());
    xmlNode* n = r ? plat::xml::selectSingle(r.doc.get(), xpath) : nullptr;
    return n ? plat::xml::textOf(n) : "<none>";
}

CacheEntryKeys networkKeys(std::uint64_t boot, const std::wstring& fw = L"V1.00")
{
    CacheEntryKeys k;
    k.firmwareVersion = fw;
    k.lastBootTime = FormatTimeKey(boot);
    return k;
}

CacheEntryKeys usbKeys(const std::wstring& fw, const std::wstring& updated)
{
    CacheEntryKeys k;
    k.firmwareVersion = fw;
    k.lastUpdateTime = updated;
    k.isUsb = true;
    return k;
}

} // namespace

TEST(CacheTimeKey, FormatsAndParses)
{
    const std::uint64_t t = 100000ULL * ((1ULL << 32) + 5);
    EXPECT_EQ(FormatTimeKey(t), L"1~5");
    EXPECT_EQ(FormatTimeKey(t + 99999), L"1~5");
    EXPECT_EQ(FormatTimeKey(0), L"0~0");

    struct Case {
        const wchar_t* text;
        bool ok;
        std::uint64_t value;
    } cases[] = {
        {L"1~5", true, t},
        {L"~5", true, 500000},
        {L"~", true, 0},
        {L"1~2~3", false, 77},
        {L"12", false, 77},
        {L"", false, 77},
        {L" 2x~abc", true, 2ULL * 100000 * (1ULL << 32)},
        {L"0~4294967295", true, 4294967295ULL * 100000},
    };
    for (const Case& c : cases) {
        std::uint64_t v = 77;
        EXPECT_EQ(ParseTimeKey(c.text, v), c.ok) << plat::toUtf8(c.text);
        EXPECT_EQ(v, c.value) << plat::toUtf8(c.text);
    }
    std::uint64_t back = 0;
    ASSERT_TRUE(ParseTimeKey(FormatTimeKey(133'000'000'000'000'000ULL), back));
    EXPECT_EQ(back, 133'000'000'000'000'000ULL);
}

TEST(CacheEntryKeys, MatchingRule)
{
    const std::uint64_t boot = 133'000'000'000'000'000ULL;
    const std::wstring t1 = FormatTimeKey(boot), t2 = FormatTimeKey(boot + kSecond);
    struct Case {
        const char* what;
        CacheEntryKeys stored, present;
        bool matches;
    } cases[] = {
        {"same boot", networkKeys(boot), networkKeys(boot), true},
        {"4.99 s later", networkKeys(boot), networkKeys(boot + 4'990'0000), true},
        {"5.00 s later", networkKeys(boot), networkKeys(boot + 5 * kSecond), false},
        {"5.00 s earlier", networkKeys(boot), networkKeys(boot - 5 * kSecond), false},
        {"4.99 s earlier", networkKeys(boot), networkKeys(boot - 4'990'0000), true},
        {"network ignores firmware", networkKeys(boot, L"A"), networkKeys(boot, L"B"), true},
        {"empty stored boot time", CacheEntryKeys{}, networkKeys(boot), false},
        {"usb same version other case, earlier update", usbKeys(L"v1_2.34", t1), usbKeys(L"V1_2.34", t2),
         true},
        {"usb update time equal", usbKeys(L"V1", t1), usbKeys(L"V1", t1), false},
        {"usb stored update later", usbKeys(L"V1", t2), usbKeys(L"V1", t1), false},
        {"usb stored update empty", usbKeys(L"V1", L""), usbKeys(L"V1", t1), false},
        {"usb other version", usbKeys(L"V1", t1), usbKeys(L"V2", t2), false},
        {"mixed marks", usbKeys(L"V1", t1), networkKeys(boot, L"X"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.stored.Matches(c.present), c.matches) << c.what;
}

TEST(CacheIndex, FreshEntryIsCreatedAndReadsNeverWrite)
{
    CacheIndex index;
    ASSERT_FALSE(fs::exists(indexPath()));
    CacheEntryKeys keys;
    EXPECT_EQ(index.ReadEntry(L"192.168.0.5", CacheIndex::kPicture, keys), CacheIndex::kNotFound);
    EXPECT_FALSE(fs::exists(indexPath())) << "a read creates nothing";

    const std::uint64_t boot = 133'000'000'000'000'000ULL;
    EXPECT_TRUE(index.NeedsRefresh(L"192.168.0.5", CacheIndex::kPicture, networkKeys(boot)));
    EXPECT_EQ(count("/cachemgr/devices/device[@uniquename='192.168.0.5'][@type='nw']"), 1);
    const std::string k = "/cachemgr/devices/device/keyidentifiers/";
    EXPECT_EQ(count(k + "*"), 3);
    EXPECT_EQ(count(k + "devImage/following-sibling::devCap/following-sibling::devSM"), 1);
    EXPECT_EQ(attr(k + "devImage/@fw_version"), "V1.00");
    EXPECT_EQ(attr(k + "devImage/@lastboottime"), plat::toUtf8(FormatTimeKey(boot)));
    EXPECT_EQ(attr(k + "devCap/@fw_version"), "");
    EXPECT_EQ(attr(k + "devSM/@lastboottime"), "");

    // A current copy leaves the file exactly as it was, bytes and time.
    std::string before = readAll(indexPath());
    auto stamp = fs::last_write_time(indexPath());
    EXPECT_FALSE(index.NeedsRefresh(L"192.168.0.5", CacheIndex::kPicture, networkKeys(boot + kSecond)));
    EXPECT_EQ(index.ReadEntry(L"192.168.0.5", CacheIndex::kPicture, keys), S_OK);
    EXPECT_EQ(readAll(indexPath()), before);
    EXPECT_EQ(fs::last_write_time(indexPath()), stamp);
    EXPECT_EQ(keys.firmwareVersion, L"V1.00");

    // A restart moves the boot time: stale, and the entry is rewritten in place.
    EXPECT_TRUE(index.NeedsRefresh(L"192.168.0.5", CacheIndex::kPicture, networkKeys(boot + 60 * kSecond)));
    EXPECT_EQ(count("/cachemgr/devices/device"), 1);
    EXPECT_EQ(attr(k + "devImage/@lastboottime"), plat::toUtf8(FormatTimeKey(boot + 60 * kSecond)));
}

TEST(CacheIndex, ReadsExistingEntries)
{
    installIndex("CacheMgr-mixed.xml");
    const std::string before = readAll(indexPath());
    CacheIndex index;
    CacheEntryKeys keys;
    keys.firmwareVersion = L"untouched";

    // An empty kind element made for another kind reads as empty keys.
    ASSERT_EQ(index.ReadEntry(L"10.0.0.7", CacheIndex::kPicture, keys), S_OK);
    EXPECT_EQ(keys.firmwareVersion, L"");
    EXPECT_FALSE(keys.isUsb);
    ASSERT_EQ(index.ReadEntry(L"10.0.0.7", CacheIndex::kCapabilities, keys), S_OK);
    EXPECT_EQ(keys.firmwareVersion, L"V1.00");
    EXPECT_EQ(keys.lastBootTime, L"3~100");

    // Twins: the first that has the kind supplies it.
    ASSERT_EQ(index.ReadEntry(L"twin", CacheIndex::kCapabilities, keys), S_OK);
    EXPECT_EQ(keys.firmwareVersion, L"first");
    ASSERT_EQ(index.ReadEntry(L"twin", CacheIndex::kStatusMonitor, keys), S_OK);
    EXPECT_EQ(keys.firmwareVersion, L"second");

    // "USB" in capitals is a USB device; the mark is set even when the kind is missing.
    CacheEntryKeys usb;
    EXPECT_EQ(index.ReadEntry(L"USB001", CacheIndex::kCapabilities, usb), CacheIndex::kNotFound);
    EXPECT_TRUE(usb.isUsb);
    ASSERT_EQ(index.ReadEntry(L"USB001", CacheIndex::kPicture, usb), S_OK);
    EXPECT_EQ(usb.firmwareVersion, L"V1_2.34");

    // Names compare exactly.
    EXPECT_EQ(index.ReadEntry(L"10.0.0.70", CacheIndex::kCapabilities, keys), CacheIndex::kNotFound);
    EXPECT_EQ(index.ReadEntry(L"TWIN", CacheIndex::kCapabilities, keys), CacheIndex::kNotFound);
    EXPECT_EQ(index.ReadEntry(L"twin", 7, keys), CacheIndex::kNotFound);
    EXPECT_EQ(readAll(indexPath()), before);
}

TEST(CacheIndex, UpdatesEveryTwinAndCompletesInsteadOfDoubling)
{
    installIndex("CacheMgr-mixed.xml");
    CacheIndex index;
    CacheEntryKeys keys = networkKeys(5 * kSecond, L"V9");
    index.UpdateEntry(L"twin", CacheIndex::kCapabilities, keys, false);
    EXPECT_EQ(count("//device[@uniquename='twin']/keyidentifiers/devCap[@fw_version='V9']"), 2);

    // An empty boot time counts as 0: the empty picture element of 10.0.0.7 is stale.
    EXPECT_TRUE(index.NeedsRefresh(L"10.0.0.7", CacheIndex::kPicture, networkKeys(100 * kSecond)));
    EXPECT_EQ(count("//device[@uniquename='10.0.0.7']"), 1);
    EXPECT_EQ(attr("//device[@uniquename='10.0.0.7']//devCap/@fw_version"), "V1.00");

    // Devices that lack the kind gain it, not a second device element.
    EXPECT_TRUE(index.NeedsRefresh(L"USB001", CacheIndex::kCapabilities, usbKeys(L"V1", L"1~1")));
    EXPECT_TRUE(index.NeedsRefresh(L"lonely", CacheIndex::kStatusMonitor, networkKeys(kSecond)));
    EXPECT_EQ(count("//device[@uniquename='USB001']"), 1);
    EXPECT_EQ(count("//device[@uniquename='lonely']"), 1);
    EXPECT_EQ(attr("//device[@uniquename='USB001']//devCap/@fw_version"), "V1");
    EXPECT_EQ(attr("//device[@uniquename='USB001']/@type"), "USB");
    EXPECT_EQ(count("//device[@uniquename='lonely']/keyidentifiers/devSM"), 1);
    EXPECT_FALSE(index.NeedsRefresh(L"lonely", CacheIndex::kStatusMonitor, networkKeys(kSecond)));

    // Without the flag a missing entry changes nothing.
    std::string before = readAll(indexPath());
    index.UpdateEntry(L"nobody", CacheIndex::kPicture, keys, false);
    EXPECT_EQ(readAll(indexPath()), before);
}

TEST(CacheIndex, UnreadableIndexIsKeptAside)
{
    fs::create_directories(indexPath().parent_path());
    const std::string broken = "<cachemgr><devices><device uniquename=\"a\"";
    std::ofstream(indexPath(), std::ios::binary) << broken;
    CacheIndex index;
    CacheEntryKeys keys;
    EXPECT_EQ(index.ReadEntry(L"a", CacheIndex::kPicture, keys), CacheIndex::kNotFound);
    index.UpdateEntry(L"a", CacheIndex::kPicture, keys, false);
    EXPECT_EQ(readAll(indexPath()), broken) << "neither a read nor a plain update replaces it";

    EXPECT_TRUE(index.NeedsRefresh(L"a", CacheIndex::kPicture, networkKeys(kSecond)));
    fs::path aside = indexPath();
    aside += ".damaged";
    EXPECT_EQ(readAll(aside), broken);
    EXPECT_EQ(count("/cachemgr/devices/device[@uniquename='a']"), 1);
}

TEST(CacheIndex, ConcurrentChecksOfOneDeviceLeaveOneElement)
{
    CacheIndex index;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            CacheIndex own;
            for (int i = 0; i < 10; ++i) {
                own.NeedsRefresh(L"shared", CacheIndex::kPicture, networkKeys(kSecond * 100 * (t + 1)));
                own.NeedsRefresh(L"dev" + std::to_wstring(t), CacheIndex::kCapabilities,
                                 networkKeys(kSecond));
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(count("//device[@uniquename='shared']"), 1);
    EXPECT_EQ(count("//device"), 9);
}

namespace {

// Waits until the index file is old enough for the kept parse to stand for it.
void letIndexSettle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
}

// An index of one network device whose picture entry has the given firmware (same length each).
std::string oneDeviceIndex(const std::string& fw)
{
    return "<cachemgr><devices><device uniquename=\"d\" type=\"nw\"><keyidentifiers>"
           "<devImage fw_version=\"" +
           fw +
           "\" lastboottime=\"1~1\" lastupdatedtime=\"\"/></keyidentifiers></device></devices></cachemgr>";
}

// The picture firmware of device "d" as the index reads it now.
std::wstring firmwareNow(CacheIndex& index)
{
    CacheEntryKeys keys;
    return index.ReadEntry(L"d", CacheIndex::kPicture, keys) == S_OK ? keys.firmwareVersion : L"<none>";
}

} // namespace

TEST(CacheIndex, SeesEveryChangeByAnotherWriter)
{
    fs::create_directories(indexPath().parent_path());
    struct Case {
        const char* what;
        std::function<void(const std::string&)> write;
    } cases[] = {
        {"rewritten in place, same size",
         [](const std::string& text) {
             std::ofstream(indexPath(), std::ios::binary | std::ios::trunc) << text;
         }},
        {"replaced by a rename, modification time set back",
         [](const std::string& text) {
             auto old = fs::last_write_time(indexPath());
             fs::path tmp = indexPath();
             tmp += ".new";
             std::ofstream(tmp, std::ios::binary) << text;
             fs::last_write_time(tmp, old);
             fs::rename(tmp, indexPath());
         }},
        {"rewritten in place, modification time set back",
         [](const std::string& text) {
             auto old = fs::last_write_time(indexPath());
             std::ofstream(indexPath(), std::ios::binary | std::ios::trunc) << text;
             fs::last_write_time(indexPath(), old);
         }},
        {"removed", [](const std::string&) { fs::remove(indexPath()); }},
    };
    CacheIndex index;
    for (const Case& c : cases) {
        for (bool settle : {true, false}) {
            std::ofstream(indexPath(), std::ios::binary | std::ios::trunc) << oneDeviceIndex("AAAA");
            if (settle)
                letIndexSettle();
            EXPECT_EQ(firmwareNow(index), L"AAAA") << c.what;
            EXPECT_EQ(firmwareNow(index), L"AAAA") << c.what << ": the kept parse answers again";
            c.write(oneDeviceIndex("BBBB"));
            const wchar_t* expected = std::string(c.what) == "removed" ? L"<none>" : L"BBBB";
            EXPECT_EQ(firmwareNow(index), expected) << c.what << (settle ? " (settled)" : " (at once)");
        }
    }

    // A file that appears after a lookup found none is read, and our own write is seen at once.
    fs::remove(indexPath());
    EXPECT_EQ(firmwareNow(index), L"<none>");
    std::ofstream(indexPath(), std::ios::binary) << oneDeviceIndex("CCCC");
    EXPECT_EQ(firmwareNow(index), L"CCCC");
    letIndexSettle();
    EXPECT_EQ(firmwareNow(index), L"CCCC");
    CacheEntryKeys keys = networkKeys(kSecond, L"DDDD");
    index.UpdateEntry(L"d", CacheIndex::kPicture, keys, false);
    EXPECT_EQ(firmwareNow(index), L"DDDD");
    EXPECT_EQ(attr("//devImage/@fw_version"), "DDDD");
}
