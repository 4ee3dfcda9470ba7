// Status, memory and inventory inquiries, removals and maintenance against the simulated device.
#include "pjl_fixture.h"

#include "deviceio/PjlLink.h"

#include <cstring>
#include <deque>
#include <limits>

namespace {

using pjltest::kNotResponding;
using pjltest::kUel;
using Pjl = pjltest::PjlDevice;

TEST_F(Pjl, StatusFromTheDevice)
{
    struct Case {
        std::string pjl;
        int status;
        bool message;
    } cases[] = {
        {"<pjl fmu=\"GOOD\"/>", 3, false},
        {"<pjl fmu=\"BUSY\"/>", 2, false},
        {"<pjl fmu=\"FAIL\"/>", 0, false},
        {"<pjl fmu=\"\"/>", 3, false},
        {"<pjl><reply command=\"@PJL INFO STATUS\" body=\"\"/></pjl>", 0, true}, // no answer
    };
    for (const auto& c : cases) {
        start(c.pjl);
        NetworkEmulation e;
        shown.clear();
        EXPECT_EQ(e.GetPJLStatus(device), c.status) << c.pjl;
        EXPECT_EQ(shown, c.message ? std::vector<std::wstring>{L"Unable to write to device"}
                                   : std::vector<std::wstring>{})
            << c.pjl;
        EXPECT_EQ(styles.empty() ? 64u : styles.back(), 64u);
        dev.reset();
    }
    shown.clear();
    NetworkEmulation e;
    EXPECT_EQ(e.GetPJLStatus(device), 0); // unreachable
    EXPECT_TRUE(shown.empty());
}

TEST_F(Pjl, FileSystemCodesSelectMemoryAndVolume)
{
    struct Case {
        char code;
        int inquire, check, type;
        const wchar_t* volume;
    } cases[] = {
        {'1', 1, 1, 0, L"1:/RESOURCE"},
        {'2', 2, 2, 1, L"0:/RESOURCE"},
        {'3', 3, 3, 0, L"1:/RESOURCE"},
        {'4', 4, 0, 0, L""},
        {'0', 0, 0, 0, L""},
        {'x', 0, 0, 0, L""},
    };
    for (const auto& c : cases) {
        start(std::string("<pjl psfilesys=\"") + c.code + "\"/>");
        NetworkEmulation e;
        e.m_memoryType = 1;
        e.m_resourceVolume = L"stale";
        EXPECT_EQ(e.InquirePSFileSys(device), c.inquire) << c.code;
        EXPECT_EQ(e.CheckPSFontSystem(device), c.check) << c.code;
        EXPECT_EQ(e.GetPSFontSysInfo(device), 1);
        EXPECT_EQ(e.m_memoryType, c.type) << c.code;
        EXPECT_EQ(e.m_resourceVolume, c.volume) << c.code;
        dev.reset();
    }
    NetworkEmulation e;
    EXPECT_EQ(e.InquirePSFileSys(device), 0);
    EXPECT_EQ(e.CheckPSFontSystem(device), 0);
}

TEST_F(Pjl, FreeSizeAndMemoryStatus)
{
    start("<pjl dimmtotal=\"12345678\" dimmfree=\"345678\" hddtotal=\"5000\" hddfree=\"1000\"/>");
    NetworkEmulation e;
    EXPECT_EQ(e.GetAvailableSize(1, device), 345678u);
    for (int kind : {0, 2, 3, 4})
        EXPECT_EQ(e.GetAvailableSize(kind, device), 1000u) << kind;
    ASSERT_EQ(e.UpdateMemoryStatus(device), 1);
    EXPECT_EQ(e.m_memoryStatus, (std::vector<std::wstring>{L"12,345,678", L"12,000,000", L"345,678"}));
    e.m_memoryType = 1;
    ASSERT_EQ(e.UpdateMemoryStatus(device), 1);
    EXPECT_EQ(e.m_memoryStatus.size(), 6u);
    EXPECT_EQ(e.m_memoryStatus[4], L"4,000");
    auto lines = dev->pjl().lines();
    EXPECT_EQ(lines.front(), "@PJL INQUIRE PSDIMMSIZE");
    EXPECT_EQ(lines.back(), "@PJL INQUIRE PSHDDSIZE");
    dev.reset();
    // A device that cannot be reached is not "no free memory".
    EXPECT_EQ(e.GetAvailableSize(1, device), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(e.UpdateMemoryStatus(device), 0);
    EXPECT_EQ(e.m_memoryStatus.size(), 6u);
}

TEST_F(Pjl, MemoryAnswerWithAnotherEchoAppendsNothing)
{
    std::string wrong = "@PJL INQUIRE PSDIMMSIZX\r\n" + std::string(16, '1') + std::string(16, '2') + "\f";
    ASSERT_EQ(wrong.size(), 58u);
    start("<pjl><reply command=\"@PJL INQUIRE PSDIMMSIZE\" hex=\"" + pjltest::hex(wrong) + "\"/></pjl>");
    NetworkEmulation e;
    EXPECT_EQ(e.UpdateMemoryStatus(device), 0);
    EXPECT_TRUE(e.m_memoryStatus.empty());
}

TEST_F(Pjl, FixedLengthAnswersOneByteShortAreRefused)
{
    // Each answer is right but for its last byte.
    const std::string filesys = "@PJL INQUIRE PSFILESYS\r\n1";
    const std::string dimm = "@PJL INQUIRE PSDIMMSIZE\r\n" + std::string(16, '9') + std::string(16, '8');
    const std::string fonts = "@PJL INQUIRE PSFNTINFO=DIMM\r\n" + std::string(15, '0') + "1" +
                              std::string(13, '0') + "100";
    ASSERT_EQ(filesys.size(), 25u);
    ASSERT_EQ(dimm.size(), 57u);
    ASSERT_EQ(fonts.size(), 61u);
    start("<pjl><reply command=\"@PJL INQUIRE PSFILESYS\" hex=\"" + pjltest::hex(filesys) +
          "\"/><reply command=\"@PJL INQUIRE PSDIMMSIZE\" hex=\"" + pjltest::hex(dimm) +
          "\"/><reply command=\"@PJL INQUIRE PSFNTINFO=DIMM\" hex=\"" + pjltest::hex(fonts) +
          "\"/><psfont name=\"Courier\"/></pjl>");
    NetworkEmulation e;
    EXPECT_EQ(e.InquirePSFileSys(device), 0);
    EXPECT_EQ(e.GetAvailableSize(1, device), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(e.UpdateMemoryStatus(device), 0);
    EXPECT_TRUE(e.m_memoryStatus.empty());
    e.m_resourceVolume = L"1:/RESOURCE";
    EXPECT_EQ(e.LoadPSFontFromDevice(device), 0);
    EXPECT_TRUE(e.m_resourceList.empty());
}

TEST_F(Pjl, WaitforDeviceAttempts)
{
    struct Case {
        const char* what;
        bool up;
        std::uint32_t requirement, timeout;
        int result;
        std::vector<std::uint64_t> sleeps;
    } cases[] = {
        {"answers at once", true, 1, 0, 1, {3000}},
        {"declared 25000, down", false, 0, 25000, 0, {3000, 10000, 10000, 10000}},
        {"declared 30000, down", false, 0, 30000, 0, {3000, 10000, 10000, 10000}},
        {"declared, answers", true, 0, 25000, 1, {3000}},
    };
    for (const auto& c : cases) {
        start("<pjl/>");
        if (!c.up)
            dev->refuseConnections(100000000);
        device.devicecaps.rebootafterupdate = c.requirement;
        device.devicecaps.rebootmaxtimeout = c.timeout;
        NetworkEmulation e;
        std::size_t from = clock->sleeps().size();
        std::uint64_t t0 = plat::tickMs();
        EXPECT_EQ(e.WaitforDevice(device), c.result) << c.what;
        EXPECT_EQ(sleepsSince(from), c.sleeps) << c.what;
        if (std::string(c.what) == "declared 25000, down") {
            EXPECT_EQ(plat::tickMs() - t0, 33000u);
        }
        dev.reset();
    }
    // The fixed wait: 50 attempts, each followed by a 3000 ms pause.
    start("<pjl/>");
    dev->refuseConnections(100000000);
    device.devicecaps.rebootafterupdate = 1;
    NetworkEmulation e;
    std::size_t from = clock->sleeps().size();
    EXPECT_EQ(e.WaitforDevice(device), 0);
    EXPECT_EQ(sleepsSince(from), std::vector<std::uint64_t>(51, 3000));
}

TEST_F(Pjl, FontAndMacroInventories)
{
    start(R"(<pjl enabledmacro="5">
      <font id="12" type="1" typeface="Courier" symbolset="10U"/><font id="300" typeface="Letter Gothic" symbolset="8U"/>
      <macro id="5"/><macro id="7"/></pjl>)");
    NetworkEmulation e;
    ASSERT_EQ(e.GetFontInfo(device), 1);
    ASSERT_EQ(e.m_fontCount, 2);
    EXPECT_EQ(e.m_fontTable[0].type, 1);
    EXPECT_EQ(e.m_fontTable[0].ID, 12);
    EXPECT_EQ(std::string(e.m_fontTable[1].typeface), "Letter Gothic       ");
    EXPECT_STREQ(e.m_fontTable[1].symbolset, "8U ");
    std::uint16_t enabled = 0;
    ASSERT_EQ(e.GetMacroInfo(device, enabled), 1);
    EXPECT_EQ(enabled, 5);
    EXPECT_EQ(e.m_macroTable, (std::vector<std::uint16_t>{5, 7}));
    EXPECT_EQ(e.m_macroCount, 2);
    EXPECT_EQ(clock->sleeps(), std::vector<std::uint64_t>{300});
    dev.reset();

    start("<pjl/>"); // nothing stored
    ASSERT_EQ(e.GetFontInfo(device), 1);
    EXPECT_EQ(e.m_fontCount, 0);
    EXPECT_TRUE(e.m_fontTable.empty());
    dev.reset();

    // An answer that does not hold a count is a failed read, not an empty inventory.
    start(
        R"(<pjl><reply command="@PJL FSMACROINFO" hex="00"/><reply command="@PJL FSFONTINFO" body=""/></pjl>)");
    EXPECT_EQ(e.GetMacroInfo(device, enabled), 0);
    EXPECT_EQ(e.m_macroCount, 0);
    EXPECT_EQ(e.GetFontInfo(device), 0);
    EXPECT_EQ(e.m_fontCount, 0);
}

TEST_F(Pjl, FontCountIsWhatArrived)
{
    // Three announced, one record sent.
    start(
        R"(<pjl><reply command="@PJL FSFONTINFO" hex="0003 01 000C 436F757269657220202020202020202020202020 313055"/></pjl>)");
    NetworkEmulation e;
    EXPECT_EQ(e.GetFontInfo(device), 1);
    ASSERT_EQ(e.m_fontCount, 1);
    EXPECT_EQ(e.m_fontTable[0].ID, 12);
}

TEST_F(Pjl, PostScriptInventories)
{
    start(R"(<pjl psfilesys="2"><psfont name="Courier" size="35000"/><psfont name="Times-Roman" size="1"/>
             <psform name="Invoice" size="1200"/></pjl>)");
    NetworkEmulation e;
    e.GetPSFontSysInfo(device);
    ASSERT_EQ(e.LoadPSFontFromDevice(device), 1);
    ASSERT_EQ(e.LoadPSFormsFromDevice(device), 1);
    ASSERT_EQ(e.m_resourceList.size(), 3u);
    EXPECT_EQ(e.m_resourceList[1].name, L"Times-Roman");
    EXPECT_EQ(e.m_resourceList[1].kind, 0);
    EXPECT_EQ(e.m_resourceList[2].name, L"Invoice");
    EXPECT_EQ(e.m_resourceList[2].kind, 1);
    auto lines = dev->pjl().lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "@PJL FSPSDIRLIST NAME=\"0:/RESOURCE/fonts\""),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "@PJL INQUIRE PSFRMINFO=HDD"), lines.end());
}

TEST_F(Pjl, ListingSizesOutsideTheRangeAreRefused)
{
    for (const char* size : {"0000000000000044", "0000000000020481"}) {
        std::string answer = "@PJL INQUIRE PSFNTINFO=DIMM\r\n0000000000000001" + std::string(size) + "\f";
        start("<pjl psfilesys=\"1\"><psfont name=\"Courier\"/><reply command=\"@PJL INQUIRE PSFNTINFO=DIMM\" "
              "hex=\"" +
              pjltest::hex(answer) + "\"/></pjl>");
        NetworkEmulation e;
        e.GetPSFontSysInfo(device);
        EXPECT_EQ(e.LoadPSFontFromDevice(device), 0) << size;
        EXPECT_TRUE(e.m_resourceList.empty());
        dev.reset();
    }
    // The HDD form inquiry that gets no answer tells the user.
    start(R"(<pjl psfilesys="2"><reply command="@PJL INQUIRE PSFRMINFO=HDD" body=""/></pjl>)");
    NetworkEmulation e;
    e.GetPSFontSysInfo(device);
    EXPECT_EQ(e.LoadPSFormsFromDevice(device), 0);
    EXPECT_EQ(shown, std::vector<std::wstring>{kNotResponding});
}

TEST_F(Pjl, RemovalsGoOutInAscendingOrderAsOneMultiJob)
{
    start(R"(<pjl><macro id="3"/><macro id="4"/><macro id="9"/></pjl>)");
    NetworkEmulation e;
    ASSERT_EQ(e.DeleteMacro({3, 9, 4}, device), 1);
    lines(4);
    std::string all = dev->records().tcpBytes(9100, 1);
    EXPECT_EQ(all, kUel + "@PJL\r\n@PJL FSMULTIDELETEMACRO = 3\r\n" + kUel + kUel +
                       "@PJL\r\n@PJL FSMULTIDELETEMACRO = 4\r\n" + kUel + kUel +
                       "@PJL\r\n@PJL FSMULTIDELETEMACRO = 9\r\n" + kUel + "@PJL FLASH MULTIJOBEND\r\n");
    // Fixed wait: 5000, a wait, 45000, a wait.
    EXPECT_EQ(clock->sleeps(), (std::vector<std::uint64_t>{5000, 3000, 45000, 3000}));

    dev->pjl().clear();
    std::size_t from = clock->sleeps().size();
    ASSERT_EQ(e.DeleteFont({12}, device), 1);
    EXPECT_EQ(lines(1), std::vector<std::string>{"@PJL FSDELETEFONT = 12"});
    EXPECT_EQ(sleepsSince(from), (std::vector<std::uint64_t>{5000, 3000, 45000, 3000}));
    from = clock->sleeps().size();
    ASSERT_EQ(e.DeleteFont({2, 1}, device), 1);
    EXPECT_EQ(lines(4), (std::vector<std::string>{"@PJL FSDELETEFONT = 12", "@PJL FSMULTIDELETEFONT = 1",
                                                  "@PJL FSMULTIDELETEFONT = 2", "@PJL FLASH MULTIJOBEND"}));
    EXPECT_EQ(sleepsSince(from), (std::vector<std::uint64_t>{3000, 45000, 3000})); // no first pause
    EXPECT_EQ(e.DeleteFont({}, device), 1);
}

TEST_F(Pjl, RemovalWaitsFollowTheDevice)
{
    start("<pjl/>");
    declared(20000);
    NetworkEmulation e;
    ASSERT_EQ(e.DeleteMacro({3}, device), 1);
    EXPECT_EQ(clock->sleeps(), std::vector<std::uint64_t>{3000}); // answered, declared: done
    dev->refuseConnections(100000000);
    std::size_t from = clock->sleeps().size();
    EXPECT_EQ(e.DeleteFont({12}, device), 0); // cannot even connect
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(e.DeleteMacro({3}, device), 0);
    EXPECT_EQ(shown, std::vector<std::wstring>{L"Unable to communicate to device"});
    EXPECT_EQ(sleepsSince(from).size(), 0u);
}

TEST_F(Pjl, FontRemovalOnADeviceThatDoesNotComeBack)
{
    start("<pjl restart=\"100000000\"/>"); // a single removal restarts the device for good
    // The first pause lasts until the device has taken the removal and restarted.
    auto previous = plat::setClock(std::make_shared<pjltest::HookedClock>([this] {
        for (int i = 0; i < 400 && !dev->refusingConnections(); ++i)
            usleep(5000);
    }));
    NetworkEmulation e;
    EXPECT_EQ(e.DeleteFont({12}, device), 0);
    EXPECT_EQ(shown, std::vector<std::wstring>{kNotResponding});
    plat::setClock(previous);
}

TEST_F(Pjl, PostScriptRemovalsEachOnItsOwnConnection)
{
    start("<pjl/>");
    NetworkEmulation e;
    ASSERT_EQ(e.DeletePSFormFontFromDevice(device, {L"Invoice"}, {L"Courier"}), 1);
    // Fixed wait: 5000, a wait, 5000, a wait.
    EXPECT_EQ(clock->sleeps(), (std::vector<std::uint64_t>{5000, 3000, 5000, 3000}));
    lines(3);
    auto got = dev->pjl().commands();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].line, "@PJL PSMULTIDELETEFONT NAME=Courier");
    EXPECT_EQ(got[1].line, "@PJL PSMULTIDELETEFORM NAME=Invoice");
    EXPECT_EQ(got[2].line, "@PJL FLASH MULTIJOBEND");
    EXPECT_NE(got[0].connection, got[1].connection);
    EXPECT_EQ(got[1].connection, got[2].connection);

    // Names that would break the command line are refused and never sent.
    dev->pjl().clear();
    shown.clear();
    ASSERT_EQ(e.DeletePSFormFontFromDevice(device, {}, {L"Bad\r\n@PJL FLASH FORMAT", L"Good"}), 1);
    EXPECT_EQ(lines(1), std::vector<std::string>{"@PJL PSDELETEFONT NAME=Good"});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(L"control characters"), std::wstring::npos);
}

// A port 9100 connection whose writes fail the first `failures` times.
class FlakyLink final : public PjlLink {
public:
    FlakyLink(int& failures, std::vector<std::string>& sent) : failures_(failures), sent_(sent) {}
    bool Open() override { return true; }
    bool Close() override { return true; }
    std::uint32_t Write(const void* b, std::uint32_t n) override
    {
        if (failures_ > 0) {
            --failures_;
            return 0;
        }
        sent_.emplace_back(static_cast<const char*>(b), n);
        return n;
    }
    std::uint32_t ReadOnce(void*, std::uint32_t) override { return 0; }
    std::uint32_t ReadFull(void*, std::uint32_t) override { return 0; }
    std::uint32_t BlockSize() const override { return 1460; }
    bool IsUsb() const override { return false; }

private:
    int& failures_;
    std::vector<std::string>& sent_;
};

// A port 9100 connection that takes every write and answers with the given transfers in turn.
class ScriptedLink final : public PjlLink {
public:
    ScriptedLink(std::deque<std::string>& transfers, std::vector<std::uint32_t>& fullReads)
        : transfers_(transfers), fullReads_(fullReads)
    {
    }
    bool Open() override { return true; }
    bool Close() override { return true; }
    std::uint32_t Write(const void*, std::uint32_t n) override { return n; }
    std::uint32_t ReadOnce(void* b, std::uint32_t n) override { return next(b, n); }
    std::uint32_t ReadFull(void* b, std::uint32_t n) override
    {
        fullReads_.push_back(n);
        return next(b, n);
    }
    std::uint32_t BlockSize() const override { return 1460; }
    bool IsUsb() const override { return false; }

private:
    std::uint32_t next(void* b, std::uint32_t n)
    {
        if (transfers_.empty())
            return 0;
        std::string t = transfers_.front().substr(0, n);
        transfers_.pop_front();
        std::memcpy(b, t.data(), t.size());
        return static_cast<std::uint32_t>(t.size());
    }
    std::deque<std::string>& transfers_;
    std::vector<std::uint32_t>& fullReads_;
};

TEST_F(Pjl, FontAnswerInTwoTransfersFillsEveryEntry)
{
    std::string answer("\x00\x03", 2);
    for (char id = 1; id <= 3; ++id)
        answer += std::string("\x01\x00", 2) + id + "Courier             " + "10U";
    ASSERT_EQ(answer.size(), 2u + 26 * 3);
    std::deque<std::string> transfers = {answer.substr(0, 30), answer.substr(30)};
    std::vector<std::uint32_t> fullReads;
    NetworkEmulation::SetLinkFactory(
        [&](const DeviceData&) { return std::make_unique<ScriptedLink>(transfers, fullReads); });
    NetworkEmulation e;
    ASSERT_EQ(e.GetFontInfo(device), 1);
    ASSERT_EQ(e.m_fontCount, 3);
    EXPECT_EQ(e.m_fontTable[2].ID, 3);
    EXPECT_STREQ(e.m_fontTable[2].symbolset, "10U");
    EXPECT_EQ(fullReads, std::vector<std::uint32_t>{80 - 30}); // the remainder behind what came
}

TEST_F(Pjl, FailedPostScriptRemovalAnsweredNoOrCancel)
{
    struct Case {
        int answer;
        std::vector<std::string> sent;
    } cases[] = {
        {UIManager::kIdNo,
         {pjltest::kUel + "@PJL\r\n@PJL PSMULTIDELETEFONT NAME=B\r\n" + kUel,
          kUel + "@PJL\r\n@PJL PSMULTIDELETEFONT NAME=C\r\n" + kUel, kUel + "@PJL FLASH MULTIJOBEND\r\n"}},
        {UIManager::kIdCancel, {}},
        {UIManager::kIdYes,
         {kUel + "@PJL\r\n@PJL PSMULTIDELETEFONT NAME=A\r\n" + kUel,
          kUel + "@PJL\r\n@PJL PSMULTIDELETEFONT NAME=B\r\n" + kUel,
          kUel + "@PJL\r\n@PJL PSMULTIDELETEFONT NAME=C\r\n" + kUel + "@PJL FLASH MULTIJOBEND\r\n"}},
    };
    for (const auto& c : cases) {
        int failures = 1;
        std::vector<std::string> sent;
        NetworkEmulation::SetLinkFactory(
            [&](const DeviceData&) { return std::make_unique<FlakyLink>(failures, sent); });
        answers = {c.answer};
        shown.clear();
        styles.clear();
        NetworkEmulation e;
        EXPECT_EQ(e.DeletePSFormFontFromDevice(device, {}, {L"A", L"B", L"C"}), 1);
        ASSERT_GE(shown.size(), 1u);
        EXPECT_EQ(shown[0], L"Failed to delete the font");
        EXPECT_EQ(styles[0], 19u);
        EXPECT_EQ(sent, c.sent) << c.answer;
    }
}

TEST_F(Pjl, EnableDisableFormatAndTestPrint)
{
    start("<pjl/>");
    NetworkEmulation e;
    EXPECT_EQ(e.EnableMacro({}, device), 1);
    EXPECT_EQ(e.EnableMacro({7, 8}, device), 0);
    EXPECT_EQ(shown, std::vector<std::wstring>{L"Multiple macro(s) can not be enabled."});
    EXPECT_EQ(e.EnableMacro({7}, device), 1);
    EXPECT_TRUE(clock->sleeps().empty());
    EXPECT_EQ(e.DisableMacro(device), 1);
    EXPECT_EQ(clock->sleeps(), std::vector<std::uint64_t>{4000});
    EXPECT_EQ(e.SendTestPrintCmd("PCLMACRO", device), 1);
    EXPECT_EQ(clock->sleeps().back(), 2000u);
    EXPECT_EQ(lines(3), (std::vector<std::string>{"@PJL FSMACROID = 7", "@PJL FSMACROID = 65535",
                                                  "@PJL TEST PRINT = PCLMACRO"}));

    // Fixed wait: 25000, the wait, 30000; the next memory inquiry waits first.
    std::size_t from = clock->sleeps().size();
    ASSERT_EQ(e.FormatMemory(device), 1);
    EXPECT_EQ(sleepsSince(from), (std::vector<std::uint64_t>{25000, 3000, 30000}));
    EXPECT_EQ(e.m_memoryWait, 1);
    lines(4);
    from = clock->sleeps().size();
    EXPECT_EQ(e.UpdateMemoryStatus(device), 1);
    EXPECT_EQ(sleepsSince(from), std::vector<std::uint64_t>{3000});
    EXPECT_EQ(e.m_memoryWait, 0);
    EXPECT_EQ(dev->records().tcpBytes(9100).find(kUel + "@PJL FLASH FORMAT\r\n" + kUel) != std::string::npos,
              true);

    // A device with a declared restart time: no waits, and the next inquiry does not wait either.
    declared(20000);
    from = clock->sleeps().size();
    ASSERT_EQ(e.FormatMemory(device), 1);
    EXPECT_EQ(e.UpdateMemoryStatus(device), 1);
    EXPECT_TRUE(sleepsSince(from).empty());
    dev.reset();
    EXPECT_EQ(e.FormatMemory(device), 0);
    EXPECT_EQ(e.DisableMacro(device), 0);
    EXPECT_EQ(e.SendTestPrintCmd("PSFSFONT", device), 0);
}

} // namespace
