#include "alertcore/SMXMLHelper.h"

#include "plat/text.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using AlertSMXMLHelper = Alert::SMXMLHelper;

TEST(AlertSMXMLHelper, StatusEntriesOfTheDevicesDocument)
{
    struct Case {
        unsigned char status[8];
        const wchar_t* text;
        const wchar_t* node;
        int raw;
        int lowToner;
    } cases[] = {
        {{0x04, 0x10, 0, 0, 0x50, 0x50, 0x50, 0x50}, L"Paper jam in Tray 1", L"MSG_JAM", 0, 0},
        {{0x04, 0x2C, 0, 0, 0, 0, 0, 0}, L"Front cover open", L"CoverOpen", 1, 0},
        {{0x02, 0, 0, 0x05, 0x10, 0, 0, 0}, L"Toner low (Black)", L"TonerLow", 1, 1},
        {{0x01, 0, 0, 0x01, 0, 0, 0, 0}, L"Sleep mode", L"Sleeping", 1, 0},
        {{0x00, 0, 0, 0, 0, 0, 0, 0}, L"Ready", L"Ready", 1, 0},
        {{0x00, 0, 0, 0x09, 0, 0, 0, 0}, L"Unknown Error", L"Unknown Error", -1, 0},
    };
    AlertSMXMLHelper helper;
    helper.SetDocument(plat::fromUtf8(QVR_DEVSIM_SM_XML));
    ASSERT_TRUE(helper.isXMLExist());
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.text));
        std::wstring text;
        EXPECT_EQ(helper.GetStatusString(c.status, text), 1);
        EXPECT_EQ(text, c.text);
        int raw = -1;
        EXPECT_EQ(helper.GetStatusNode(c.status, text, &raw), 1);
        EXPECT_EQ(text, c.node);
        EXPECT_EQ(raw, c.raw);
        EXPECT_EQ(helper.LowToner(), c.lowToner);
    }
}

TEST(AlertSMXMLHelper, MissingDocumentOrStatusNode)
{
    const unsigned char status[8] = {4, 0x10, 0, 0, 0, 0, 0, 0};
    std::filesystem::path file = qvrtest::currentHome().tmp() / "sm.xml";
    AlertSMXMLHelper helper;
    helper.SetDocument(plat::fromUtf8(file.string()));
    std::wstring text;
    EXPECT_FALSE(helper.isXMLExist());
    EXPECT_EQ(helper.GetStatusString(status, text), 0);
    EXPECT_EQ(text, L"Cable off");
    text = L"kept";
    int raw = 5;
    EXPECT_EQ(helper.GetStatusNode(status, text, &raw), 0);
    EXPECT_EQ(text, L"kept");
    std::ofstream(file) << "<StatusMonitorInfo><Other/></StatusMonitorInfo>";
    EXPECT_EQ(helper.GetStatusString(status, text), 0);
    EXPECT_EQ(text, L"Printer status not available");
}
