// Network trays completed from the status-monitor document: paper-size names, level buckets and the
// document's tray order.
#include "deviceio/StatusMonitorInfoReader.h"

#include "common/FileUtil.h"

#include "plat/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace QVR::DeviceIO;

namespace {

const char* const kAddress = "10.20.30.41";

fs::path smFile()
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "SM" / (std::string(kAddress) + ".xml");
}

// Puts a document in the cache as the device's status-monitor document.
void installFixture(const std::string& fixture)
{
    fs::create_directories(smFile().parent_path());
    fs::copy_file(fs::path(QVR_TRAY_FIXTURES) / fixture, smFile(), fs::copy_options::overwrite_existing);
}
void installText(const std::string& xml)
{
    fs::create_directories(smFile().parent_path());
    std::ofstream(smFile(), std::ios::binary | std::ios::trunc) << xml;
}

// A reader over the cached document, used unchecked.
struct Reader {
    StatusMonitorInfoReader reader;
    Reader()
    {
        DeviceData d;
        d.ipaddress = plat::fromUtf8(kAddress);
        reader.SetCacheDeviceFromRecord(d);
        reader.SetValidateCache(false);
    }
};

TrayPaperRecord tray(const wchar_t* name, const wchar_t* size, const wchar_t* capacity = L"100",
                     const wchar_t* level = L"50", const wchar_t* feed = L"", const wchar_t* xfeed = L"")
{
    TrayPaperRecord r;
    r.name = name;
    r.size = size;
    r.capacity = capacity;
    r.level = level;
    r.feedDir = feed;
    r.crossFeedDir = xfeed;
    r.mediaType = L"Plain";
    return r;
}

TEST(NetworkTrays, PaperSizeTableAndLookup)
{
    installFixture("sm-trays.xml");
    Reader r;
    auto first = r.reader.GetPaperSizeTable();
    auto second = r.reader.GetPaperSizeTable();
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(second.size(), 4u);
    EXPECT_EQ(first[1].usbcode, L"10");
    EXPECT_EQ(first[1].xfeeddir, L"2");
    EXPECT_EQ(first[2].compare, L"");
    EXPECT_EQ(r.reader.trayPaperSensor, 1);
    struct {
        const wchar_t *code, *feed, *xfeed, *name;
    } cases[] = {
        {L"LTR", L"", L"", L"Letter family"},  // "LEFT" in capitals: a prefix
        {L"LT", L"9", L"9", L"Letter family"}, // directions ignored in the second pass
        {L"LG", L"", L"", L"Legal"},
        {L"LGL", L"", L"", L"LGL"}, // other compare: whole code
        {L"A4", L"2", L"1", L"A4 short edge"},
        {L"A4", L"1", L"2", L"A4 long edge"},
        {L"A4", L"3", L"3", L"A4 long edge"}, // neither matches: the first in document order
        {L"ZZ", L"", L"", L"ZZ"},
    };
    for (auto& c : cases)
        EXPECT_EQ(r.reader.LookupPaperSizeName(c.code, c.feed, c.xfeed), c.name) << plat::toUtf8(c.code);

    installText("<StatusMonitorInfo><PaperSizeTable><P compare=\"left\" name=\"Any\" snmpcode=\"\"/>"
                "</PaperSizeTable></StatusMonitorInfo>");
    Reader any;
    any.reader.LoadPaperSizeTable();
    EXPECT_EQ(any.reader.LookupPaperSizeName(L"whatever", L"1", L"1"), L"Any");
    EXPECT_EQ(any.reader.trayPaperSensor, 0);
}

TEST(NetworkTrays, LevelBuckets)
{
    installFixture("sm-trays.xml");
    Reader r;
    r.reader.LoadPaperSizeTable();
    ASSERT_EQ(r.reader.trayPaperSensor, 1);
    struct {
        const wchar_t *capacity, *level, *bucket;
    } cases[] = {
        {L"250", L"250", L"5"},
        {L"250", L"0", L"0"},
        {L"250", L"253", L"-1"},
        {L"250", L"251", L"5"} /* 25100 / 250 is 100 */,
        {L"0", L"10", L"-1"},
        {L"", L"", L"-1"},
        {L"100", L"81", L"5"},
        {L"100", L"80", L"4"},
        {L"100", L"61", L"4"},
        {L"100", L"60", L"3"},
        {L"100", L"41", L"3"},
        {L"100", L"40", L"2"},
        {L"100", L"21", L"2"},
        {L"100", L"20", L"1"},
        {L"100", L"1", L"1"},
        {L"200", L"1", L"0"},
        {L"100", L"-5", L"-1"},
        {L"-3", L"1", L"-1"},
        {L"30000000", L"30000000", L"5"}, // level x 100 beyond 32 bits
        {L"2147483647", L"2147483647", L"5"},
    };
    for (auto& c : cases) {
        TrayPaperRecord t = tray(L"Tray 1", L"A4", c.capacity, c.level);
        r.reader.ComputeLevelBucket(t);
        EXPECT_EQ(t.levelBucket, c.bucket) << plat::toUtf8(c.capacity) << "/" << plat::toUtf8(c.level);
    }
}

TEST(NetworkTrays, SensorDecidedByFirstChildCarryingIt)
{
    struct {
        const char* xml;
        int sensor;
    } cases[] = {
        {"<StatusMonitorInfo><A/></StatusMonitorInfo>", 0},
        {"<StatusMonitorInfo><A TrayPaperSensor=\"FALSE\"/><B TrayPaperSensor=\"TRUE\"/></StatusMonitorInfo>",
         0},
        {"<StatusMonitorInfo><A TrayPaperSensor=\"\"/><B TrayPaperSensor=\"TRUE\"/></StatusMonitorInfo>", 1},
        {"<StatusMonitorInfo><A TrayPaperSensor=\"true\"/></StatusMonitorInfo>", 0},
        {"<StatusMonitorInfo><A TrayPaperSensor=\"TRUE\">", 0}, // does not load
    };
    for (auto& c : cases) {
        installText(c.xml);
        Reader r;
        r.reader.LoadPaperSizeTable();
        EXPECT_EQ(r.reader.trayPaperSensor, c.sensor) << c.xml;
        TrayPaperRecord t = tray(L"Tray 1", L"A4", L"250", L"250");
        r.reader.ComputeLevelBucket(t);
        EXPECT_EQ(t.levelBucket, c.sensor ? L"5" : L"-1") << c.xml;
    }
}

TEST(NetworkTrays, TrayOrder)
{
    const std::vector<TrayPaperRecord> delivered = {tray(L"Tray 1", L"LTR", L"250", L"250"),
                                                    tray(L"Tray 3", L"LG"),
                                                    tray(L"Tray 2", L"A4", L"100", L"30", L"2", L"1")};
    auto names = [](const std::vector<TrayPaperRecord>& v) {
        std::vector<std::wstring> out;
        for (auto& t : v)
            out.push_back(t.name + L"=" + t.size + L"/" + t.levelBucket);
        return out;
    };

    installFixture("sm-trays.xml");
    Reader listed;
    std::vector<TrayPaperRecord> out = {tray(L"stale", L"x")};
    EXPECT_TRUE(listed.reader.BuildTrayPaperInfo(delivered, out));
    EXPECT_EQ(names(out), (std::vector<std::wstring>{L"Tray 2=A4 short edge/2", L"Tray 1=Letter family/5",
                                                     L"Tray 2=A4 short edge/2"}));
    EXPECT_EQ(out[0].mediaType, L"Plain");

    installText("<StatusMonitorInfo><TrayName/></StatusMonitorInfo>");
    Reader empty;
    EXPECT_TRUE(empty.reader.BuildTrayPaperInfo(delivered, out));
    EXPECT_TRUE(out.empty());

    std::vector<std::wstring> trayNames = {L"stale"};
    EXPECT_TRUE(empty.reader.GetTrayNames(trayNames));
    EXPECT_TRUE(trayNames.empty());

    installText("<StatusMonitorInfo><Capabilities TrayPaperSensor=\"TRUE\"/></StatusMonitorInfo>");
    Reader unlisted;
    EXPECT_TRUE(unlisted.reader.BuildTrayPaperInfo(delivered, out));
    EXPECT_EQ(names(out), (std::vector<std::wstring>{L"Tray 1=LTR/5", L"Tray 3=LG/3", L"Tray 2=A4/2"}));
    EXPECT_FALSE(unlisted.reader.GetTrayNames(trayNames));

    installText("not a document");
    Reader broken;
    EXPECT_TRUE(broken.reader.BuildTrayPaperInfo(delivered, out));
    EXPECT_EQ(names(out), (std::vector<std::wstring>{L"Tray 1=LTR/-1", L"Tray 3=LG/-1", L"Tray 2=A4/-1"}));
    EXPECT_TRUE(broken.reader.paperSizeTable.empty());
}

} // namespace
