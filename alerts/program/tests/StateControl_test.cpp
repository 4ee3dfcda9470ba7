// The state control's ticks: changes, balloons, the program's end, and DevStates in AlertList.xml.
#include "alertcore/StateControl.h"

#include "alertcore/QVRDeviceFileMgr.h"
#include "qvrtest/home.h"
#include "qvrtest/required.h"
#include "qvrtest/smallfs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "plat/text.h"
#include "plat/xml.h"

using namespace Alert;
namespace fs = std::filesystem;

namespace {

// What the hooks saw.
struct Seen {
    int balloons = 0;
    int quits = 0;
    int lists = 0;
    bool visible = false;
};

// A control over the test's AlertList.xml whose hooks count.
class AlertStateControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = qvrtest::currentHome().tmp() / "AlertList.xml";
        std::ofstream(file) << "<AlertList><sortedlist ticks=\"3\" autoclose=\"true\"/></AlertList>";
        fs::path images = plat::toUtf8(QVRDeviceFileMgr::Folder(L"IMG_DB"));
        fs::create_directories(images);
        for (const char* key : {"USB001", "127.0.0.5"})
            std::ofstream(images / (std::string(key) + ".gif")) << "GIF89a";
    }
    StateControl::Hooks hooks()
    {
        StateControl::Hooks h;
        h.alertListVisible = [this] { return seen.visible; };
        h.showBalloon = [this] { ++seen.balloons; };
        h.quit = [this] { ++seen.quits; };
        h.showAlertList = [this](const DeviceStatusEntry&) { ++seen.lists; };
        return h;
    }
    // An entry of the key.
    static DeviceStatusEntry entry(const std::wstring& key)
    {
        DeviceStatusEntry e;
        e.displayName = key;
        e.device.connectionType = key.rfind(L"USB", 0) == 0 ? 1 : 0;
        (e.device.connectionType ? e.device.portName : e.device.ipAddress) = key;
        e.device.preferredModelName = L"QVR T100";
        return e;
    }
    fs::path file;
    Seen seen;
};

// Status bytes of a level and a code, with the toner bytes.
std::vector<unsigned char> bytes(unsigned char level, unsigned char code, unsigned char toner = 0)
{
    return {level, code, 0, 0, toner, toner, toner, toner};
}

} // namespace

TEST_F(AlertStateControl, TicksReportNewConditionsOnceWithOneBalloon)
{
    StateControl states(file, hooks());
    ASSERT_EQ(states.LoadSortedList(), S_OK);
    EXPECT_EQ(states.Ticks(), 3);
    // Reads "autoclose" of DevStates: none here, so off; turned on for the cases below.
    EXPECT_FALSE(states.AutoClose());
    states.SaveStates(false, false);

    struct Tick {
        std::vector<std::pair<std::wstring, std::vector<unsigned char>>> events;
        bool visible;
        int balloons;
        int lists;
    } ticks[] = {
        {{}, false, 0, 0},
        {{{L"USB001", bytes(0x02, 7)}}, false, 1, 1},     // new: balloon
        {{{L"USB001", bytes(0x02, 7, 50)}}, false, 1, 2}, // same in bytes 1-4: no change
        {{{L"USB001", bytes(0x04, 1)}, {L"127.0.0.5", bytes(0x04, 2)}}, false, 2, 4}, // two: one balloon
        {{{L"127.0.0.5", bytes(0x02, 9)}}, true, 2, 5}, // list shown: no balloon
    };
    int n = 0;
    for (const Tick& t : ticks) {
        SCOPED_TRACE(n++);
        seen.visible = t.visible;
        for (const auto& [key, status] : t.events)
            EXPECT_EQ(states.Update(key, status.data(), L"text", entry(key)), S_OK);
        states.updateAllStates();
        EXPECT_EQ(seen.balloons, t.balloons);
        EXPECT_EQ(seen.lists, t.lists);
    }
    DeviceAlertState state;
    ASSERT_EQ(states.getState(L"127.0.0.5", state), S_OK);
    ASSERT_EQ(state.items.size(), 1u);
    EXPECT_EQ(state.items[0].status[1], 9);
    EXPECT_EQ(states.getState(L"USB009", state), E_FAIL);
    // An information condition clears the device.
    const std::vector<unsigned char> info = bytes(0x01, 0);
    states.Update(L"127.0.0.5", bytes(0x02, 9).data(), L"w", entry(L"127.0.0.5"));
    EXPECT_EQ(states.Update(L"127.0.0.5", info.data(), L"i", entry(L"127.0.0.5")), E_FAIL);
    ASSERT_EQ(states.getState(L"127.0.0.5", state), S_OK);
    EXPECT_TRUE(state.items.empty());
    EXPECT_EQ(states.Update(L"x", nullptr, L"", entry(L"x")), E_FAIL);
    EXPECT_EQ(seen.quits, 0) << "auto-close is off";
}

TEST_F(AlertStateControl, AutoCloseEndsAQuietTickUnlessTheListIsShown)
{
    std::ofstream(file) << "<AlertList><sortedlist ticks=\"x\"/><DevStates autoclose=\"TRUE\"/></AlertList>";
    StateControl states(file, hooks());
    states.LoadSortedList();
    EXPECT_EQ(states.Ticks(), 0);
    EXPECT_TRUE(states.AutoClose());
    seen.visible = true;
    states.updateAllStates();
    EXPECT_EQ(seen.quits, 0);
    seen.visible = false;
    states.updateAllStates();
    EXPECT_EQ(seen.quits, 1);
    states.Update(L"USB001", bytes(0x02, 7).data(), L"t", entry(L"USB001"));
    states.updateAllStates();
    EXPECT_EQ(seen.quits, 1);
    EXPECT_EQ(seen.balloons, 1);
}

TEST_F(AlertStateControl, DevStatesAreSavedAndReadBack)
{
    {
        StateControl states(file, hooks());
        states.LoadSortedList();
        states.Update(L"USB001", bytes(0x02, 7, 0x1E).data(), L"Toner low", entry(L"USB001"));
        states.Update(L"USB001", bytes(0x04, 3).data(), L"Jam", entry(L"USB001"));
        states.updateAllStates();
        EXPECT_EQ(states.SaveStates(false, true), S_OK);
    }
    plat::xml::ParseResult doc = plat::xml::parseFile(file);
    ASSERT_TRUE(doc.doc);
    EXPECT_EQ(
        plat::xml::attributeOr(plat::xml::selectSingle(doc.doc.get(), "//AlertList/DevStates"), "autoclose"),
        "false");
    EXPECT_EQ(plat::xml::attributeOr(
                  plat::xml::selectSingle(doc.doc.get(),
                                          "//AlertList/DevStates/device[@name='USB001']/state[@id='0']"),
                  "value"),
              "02070000"
              "1e1e1e1e");
    EXPECT_NE(plat::xml::selectSingle(doc.doc.get(), "//AlertList/sortedlist/device[@portname='USB001']"),
              nullptr);

    StateControl again(file, hooks());
    again.LoadSortedList();
    DeviceAlertState state;
    ASSERT_EQ(again.getState(L"USB001", state), S_OK);
    ASSERT_EQ(state.items.size(), 2u);
    EXPECT_TRUE(state.expired);
    EXPECT_EQ(state.items[1].message, L"Jam");
    EXPECT_EQ(state.items[0].time, L"");
    // The same conditions after a restart are no change.
    again.Update(L"USB001", bytes(0x02, 7).data(), L"Toner low", entry(L"USB001"));
    again.updateAllStates();
    EXPECT_EQ(seen.balloons, 1);
}

// A full disk at the end keeps the list saved before, whole, and the save says it failed.
TEST_F(AlertStateControl, AFullDiskKeepsTheStatesSavedBefore)
{
    qvrtest::SmallFolder small(qvrtest::currentHome().tmp() / "small", 64 * 1024);
    if (!small.mounted())
        QVRTEST_SKIP_UNLESS_CI(small.why());
    file = small.path() / "AlertList.xml";
    const std::string before = "<AlertList><sortedlist ticks=\"3\"/><DevStates autoclose=\"true\"><device "
                               "name=\"USB001\"><state id=\"0\" value=\"0410000000000000\" descr=\"Jam\"/>"
                               "</device></DevStates></AlertList>";
    std::ofstream(file) << before;
    StateControl states(file, hooks());
    ASSERT_EQ(states.LoadSortedList(), S_OK);
    ASSERT_TRUE(small.fill());
    states.Update(L"127.0.0.5", bytes(0x04, 3).data(), L"Front cover open", entry(L"127.0.0.5"));
    EXPECT_EQ(states.SaveStates(false, true), E_FAIL);
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

// A run that takes a device's event and ends before the next tick writes the state it decoded,
// into DevStates and the list's device, not the one it loaded; the next run reads it back.
TEST_F(AlertStateControl, ARunEndingBeforeItsTickWritesTheStateItDecoded)
{
    std::ofstream(file) << "<AlertList><sortedlist ticks=\"3\"><device name=\"127.0.0.5\" portname=\"127.0.0.5\" "
                           "isUSB=\"0\"><info status=\"Cable off\" type=\"error\"/></device></sortedlist>"
                           "<DevStates autoclose=\"true\"><device name=\"127.0.0.5\"><state id=\"0\" "
                           "value=\"0400000000000000\" descr=\"Cable off\"/></device></DevStates></AlertList>";
    {
        StateControl states(file, hooks());
        ASSERT_EQ(states.LoadSortedList(), S_OK);
        EXPECT_EQ(states.Update(L"127.0.0.5", bytes(0x04, 0x10).data(), L"Paper jam in Tray 1", entry(L"127.0.0.5")),
                  S_OK);
        EXPECT_EQ(states.SaveStates(false, true), S_OK);
    }
    plat::xml::ParseResult doc = plat::xml::parseFile(file);
    ASSERT_TRUE(doc.doc);
    const std::vector<xmlNode*> saved =
        plat::xml::selectAll(doc.doc.get(), "//AlertList/DevStates/device[@name='127.0.0.5']/state");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(plat::xml::attributeOr(saved[0], "descr"), "Paper jam in Tray 1");
    EXPECT_EQ(plat::xml::attributeOr(saved[0], "value"), "0410000000000000");
    const std::vector<xmlNode*> shown =
        plat::xml::selectAll(doc.doc.get(), "//AlertList/sortedlist/device[@portname='127.0.0.5']/info");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(plat::xml::attributeOr(shown[0], "status"), "Paper jam in Tray 1");

    StateControl again(file, hooks());
    again.LoadSortedList();
    DeviceAlertState state;
    ASSERT_EQ(again.getState(L"127.0.0.5", state), S_OK);
    ASSERT_EQ(state.items.size(), 1u);
    EXPECT_EQ(state.items[0].message, L"Paper jam in Tray 1");
    EXPECT_EQ(seen.lists, 0) << "an ending run shows no list";
}
