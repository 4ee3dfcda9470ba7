// Toner kinds, and the paper trays of a network printer from the Printer MIB input table (snmpd,
// and devsim's responder for the answers snmpd does not give).
#include "statusmon/CTonerColor.h"
#include "statusmon/CTrayPaper.h"

#include <gtest/gtest.h>

#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "plat/text.h"
#include "qvrtest/loopback.h"

namespace {

constexpr const char* kInput = "1.3.6.1.2.1.43.8.2.1.";

// One input table value.
devsim::SnmpValue input(int column, int row, const std::string& type, const std::string& value)
{
    devsim::SnmpValue v;
    v.oid = kInput + std::to_string(column) + ".1." + std::to_string(row);
    v.type = type;
    v.value = value;
    return v;
}

// The description's <value> elements of three inputs; `silent` (1 to 3) gives none of that
// input's capacity, level and media values.
std::string threeInputs(int silent = 0)
{
    std::string xml;
    const char* media[] = {"A4", "Letter", "A5"};
    const char* names[] = {"Tray 1", "MP Tray", "Tray 2"};
    const int capacity[] = {250, 100, 500};
    const int level[] = {200, -3, 0};
    for (int r = 1; r <= 3; ++r) {
        auto v = [&](int c, const std::string& type, const std::string& value) {
            xml += "<value oid=\"" + std::string(kInput) + std::to_string(c) + ".1." + std::to_string(r) +
                   "\" type=\"" + type + "\" value=\"" + value + "\"/>";
        };
        v(3, "integer", "3");
        v(4, "integer", std::to_string(2970 - r));
        v(5, "integer", std::to_string(2100 - r));
        if (r != silent) {
            v(9, "integer", std::to_string(capacity[r - 1]));
            v(10, "integer", std::to_string(level[r - 1]));
            v(12, "string", media[r - 1]);
        }
        v(13, "string", names[r - 1]);
    }
    return xml;
}

// A device answering the input table on its own address.
struct Printer {
    qvrtest::LoopbackAddress addr;
    std::unique_ptr<devsim::Device> dev;
    explicit Printer(bool responder, int silent = 0)
    {
        devsim::Options o = devsim::Options::at(addr.ip());
        o.httpPort = o.rawPort = 0;
        o.snmpResponder = responder;
        dev = std::make_unique<devsim::Device>(
            devsim::parseDescription("<device model=\"m\"><snmp>" + threeInputs(silent) + "</snmp></device>", "."),
            o);
        dev->start();
    }
    std::wstring ip() const { return plat::fromUtf8(addr.ip()); }
};

} // namespace

TEST(TonerColor, KindsFromTheNamedToners)
{
    struct Case {
        int black, cyan, magenta, yellow, kind;
    } cases[] = {{1, 0, 0, 0, 2}, {1, 1, 0, 0, 1}, {0, 1, 0, 0, 1}, {0, 0, 0, 1, 1}, {0, 0, 0, 0, -1}};
    for (const Case& c : cases) {
        CTonerColor t;
        t.SetBlack(c.black);
        t.SetCyan(c.cyan);
        t.SetMagenta(c.magenta);
        t.SetYellow(c.yellow);
        t.Update();
        EXPECT_EQ(t.GetTonerKind(), c.kind) << c.black << c.cyan << c.magenta << c.yellow;
    }
    CTonerColor mono;
    mono.SetBlack(1);
    mono.Update();
    mono.SetBlack(0);
    mono.Update();
    EXPECT_EQ(mono.GetTonerKind(), 2) << "a document that names no toner keeps the kind";
}

// Three inputs from snmpd; the level -3 ("at least one unit remains") is the printer's answer, not
// a failure.
TEST(TrayPaper, ThreeInputsFromSnmpd)
{
    Printer printer(false);
    CTrayPaper trays(printer.ip(), L"public", 1, 0);
    trays.SetTrayCount(3);
    ASSERT_EQ(trays.InitializePaperTray(3), 1);
    EXPECT_EQ(trays.GetTrayCount(), 6);
    const auto& t = trays.GetTrays();
    EXPECT_EQ(t[0].capacity, 250);
    EXPECT_EQ(t[0].level, 200);
    EXPECT_EQ(t[0].paperSize, L"A4");
    EXPECT_EQ(t[0].trayName, L"Tray 1");
    EXPECT_EQ(t[0].feedDimension, L"2969");
    EXPECT_EQ(t[0].crossFeedDimension, L"2099");
    EXPECT_EQ(t[1].level, -3);
    EXPECT_EQ(t[1].trayName, L"MP Tray");
    EXPECT_EQ(t[2].paperSize, L"A5");
    EXPECT_EQ(t[3].trayName, L"");
}

// One input's paper values missing from snmpd's table: only that tray's are blank, the others
// stay in their own rows.
TEST(TrayPaper, AnInputWithoutItsValuesLeavesOnlyItsRowBlank)
{
    Printer printer(false, 2);
    CTrayPaper trays(printer.ip(), L"public", 1, 0);
    ASSERT_EQ(trays.InitializePaperTray(3), 1);
    const auto& t = trays.GetTrays();
    EXPECT_EQ(t[0].capacity, 250);
    EXPECT_EQ(t[0].paperSize, L"A4");
    EXPECT_EQ(t[1].trayName, L"MP Tray");
    EXPECT_EQ(t[1].capacity, PaperTrayInfo::kNotRead);
    EXPECT_EQ(t[1].level, PaperTrayInfo::kNotRead);
    EXPECT_EQ(t[1].paperSize, L"");
    EXPECT_EQ(t[2].trayName, L"Tray 2");
    EXPECT_EQ(t[2].capacity, 500);
    EXPECT_EQ(t[2].level, 0);
    EXPECT_EQ(t[2].paperSize, L"A5");
}

// A first tray whose level does not answer (a time-out) and whose media name is refused is blank
// alone: the walks go on past it to the trays after it, as past another tray's refused capacity.
TEST(TrayPaper, ASilentTrayIsBlankAloneAndTheOthersAreRead)
{
    Printer printer(true);
    devsim::SnmpResponder& snmp = *printer.dev->snmpResponder();
    devsim::SnmpValue silent;
    silent.answer = "silent";
    snmp.script(std::string(kInput) + "10.1.1", {silent});
    devsim::SnmpValue refused;
    refused.answer = "error";
    refused.error = 5;
    snmp.script(std::string(kInput) + "12.1.1", {refused});
    snmp.script(std::string(kInput) + "9.1.2", {refused});
    CTrayPaper trays(printer.ip(), L"public", 1, 0);
    ASSERT_EQ(trays.InitializePaperTray(3), 1);
    const auto& t = trays.GetTrays();
    EXPECT_EQ(trays.GetTrayCount(), 3);
    EXPECT_EQ(t[0].trayName, L"Tray 1");
    EXPECT_EQ(t[0].capacity, 250);
    EXPECT_EQ(t[0].level, PaperTrayInfo::kNotRead);
    EXPECT_EQ(t[0].paperSize, L"");
    EXPECT_EQ(t[1].trayName, L"MP Tray");
    EXPECT_EQ(t[1].capacity, PaperTrayInfo::kNotRead);
    EXPECT_EQ(t[1].level, -3);
    EXPECT_EQ(t[1].paperSize, L"Letter");
    EXPECT_EQ(t[2].trayName, L"Tray 2");
    EXPECT_EQ(t[2].capacity, 500);
    EXPECT_EQ(t[2].level, 0);
    EXPECT_EQ(t[2].paperSize, L"A5");
}

// An empty media name or a level out of the MIB's range is that tray's alone; six of eight rows.
TEST(TrayPaper, AnEmptyMediaNameOrAFaultyLevelIsThatTraysAndEightRowsKeepSix)
{
    Printer printer(true);
    devsim::SnmpResponder& snmp = *printer.dev->snmpResponder();
    snmp.set(input(12, 2, "string", ""));
    snmp.set(input(10, 3, "integer", "-4"));
    CTrayPaper trays(printer.ip(), L"public", 1, 0);
    ASSERT_EQ(trays.InitializePaperTray(3), 1);
    const auto& t = trays.GetTrays();
    EXPECT_EQ(t[0].capacity, 250);
    EXPECT_EQ(t[0].paperSize, L"A4");
    EXPECT_EQ(t[1].paperSize, L"");
    EXPECT_EQ(t[1].level, -3);
    EXPECT_EQ(t[2].level, PaperTrayInfo::kNotRead);
    EXPECT_EQ(t[2].capacity, 500);
    EXPECT_EQ(t[2].paperSize, L"A5");
    snmp.set(input(10, 3, "integer", "-2"));
    ASSERT_EQ(trays.InitializePaperTray(3), 1);
    EXPECT_EQ(trays.GetTrays()[2].level, -2);

    for (int r = 4; r <= 8; ++r)
        for (auto [c, type, value] : std::vector<std::tuple<int, std::string, std::string>>{
                 {3, "integer", "3"},
                 {4, "integer", "1"},
                 {5, "integer", "1"},
                 {9, "integer", "10"},
                 {10, "integer", "5"},
                 {12, "string", "A4"},
                 {13, "string", "Tray " + std::to_string(r)}})
            snmp.set(input(c, r, type, value));
    CTrayPaper eight(printer.ip(), L"public", 1, 0);
    ASSERT_EQ(eight.InitializePaperTray(8), 1);
    EXPECT_EQ(eight.GetTrayCount(), 8);
    EXPECT_EQ(eight.GetTrays()[5].trayName, L"Tray 6");
    EXPECT_EQ(eight.GetTrays()[5].capacity, 10);
}

TEST(TrayPaper, PortKindsAndTheSupportedFlag)
{
    CTrayPaper usb(L"USB001", L"", 1, 1);
    EXPECT_EQ(usb.InitializePaperTray(0), 0);
    EXPECT_EQ(usb.InitializePaperTray(4), 1);
    EXPECT_EQ(usb.GetTrayCount(), 4);
    EXPECT_EQ(CTrayPaper(L"USB001", L"", 1, 2).InitializePaperTray(3), 1);
    for (std::uint8_t kind : {0, 1, 2})
        EXPECT_EQ(CTrayPaper(L"x", L"public", 0, kind).InitializePaperTray(3), 0);
}

// A walk ends where the answers leave the column, and at an agent that answers the same identifier.
TEST(TrayPaper, WalkEndsAtTheColumnAndAtALoopingAgent)
{
    Printer printer(true);
    printer.dev->snmpResponder()->loopBelow(std::string(kInput) + "9", std::string(kInput) + "9.1.1");
    CTrayPaper trays(printer.ip(), L"public", 1, 0);
    EXPECT_EQ(trays.GetPaperMaxCapacity(), 1);
    EXPECT_EQ(trays.GetTrays()[0].capacity, 250);
    EXPECT_EQ(trays.GetTrays()[1].capacity, 0);
}
