// A device's toners and order link: the status-monitor document's forms, the levels of the status
// word, the link with the user's language and one that is no web address.
#include "ordersupply/TonerLevels.h"

#include "SuppliesTestSupport.h"

using namespace supplies_test;
using namespace OrderSupply;

namespace {

constexpr const wchar_t* kOemLink = L"https://supplies.calder.example/order";

// A status-monitor document of the test's home.
std::wstring document(const std::string& name, const std::string& body)
{
    const fs::path p = qvrtest::currentHome().tmp() / name;
    writeFile(p, "<?xml version=\"1.0\"?><StatusMonitorInfo>" + body + "</StatusMonitorInfo>");
    return plat::fromUtf8(p.string());
}

class TonerDocument : public SuppliesHome {};

} // namespace

TEST_F(TonerDocument, IdentifiersAndLevelsByTheDocumentsForm)
{
    const BYTE status[8] = {0, 0, 0, 0, 10, 20, 30, 0xFF};
    struct Case {
        const char* name;
        std::string body;
        ColourIds ids;
        ColourLevels levels;
    } cases[] = {
        {"mono",
         "<URL><TonerOrder TonerK=\"K1\">http://a/</TonerOrder></URL>",
         {{L"Black", L"K1"}},
         {{L"Black", L"10"}}},
        {"colour",
         "<URL><TonerOrder TonerK=\"K\" TonerC=\"C\" TonerM=\"M\" TonerY=\"Y\"/></URL>",
         {{L"Black", L"K"}, {L"Cyan", L"C"}, {L"Magenta", L"M"}, {L"Yellow", L"Y"}},
         {{L"Black", L"10"}, {L"Cyan", L"20"}, {L"Magenta", L"30"}, {L"Yellow", L"255"}}},
        {"blackyellow",
         "<URL><TonerOrder TonerK=\"K\" TonerY=\"Y\" TonerC=\"\"/></URL>",
         {{L"Black", L"K"}, {L"Yellow", L"Y"}},
         {{L"Black", L"10"}, {L"Yellow", L"20"}}},
        // The multi-id form: only when a Capabilities element says "TRUE"; TonerOrder is not read.
        {"multi",
         "<Capabilities Other=\"1\"/><Capabilities MultiTonerID=\"TRUE\"/>"
         "<URL><TonerOrder TonerC=\"ignored\"/><TonerID><Black>A1</Black><Grey>G</Grey><Black>A2</Black>"
         "<Cyan>C1</Cyan></TonerID></URL>",
         {{L"Black", L"A1|A2"}, {L"Cyan", L"C1"}},
         {{L"Black", L"10"}, {L"Cyan", L"20"}}},
        {"multilower",
         "<Capabilities MultiTonerID=\"true\"/><URL><TonerOrder TonerK=\"K\"/></URL>",
         {{L"Black", L"K"}},
         {{L"Black", L"10"}}},
        {"multinoids", "<Capabilities MultiTonerID=\"TRUE\"/><URL><TonerOrder TonerK=\"K\"/></URL>", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColourIds ids;
        ASSERT_EQ(ReadTonerIds(document(c.name, c.body), L"", ids), 1);
        EXPECT_EQ(ids, c.ids);
        ColourLevels levels;
        FillLevels(status, ids, levels);
        EXPECT_EQ(levels, c.levels);
    }
    // A document that does not load leaves the map; the fallback counts only for an empty path.
    ColourIds kept{{L"Black", L"old"}};
    EXPECT_EQ(ReadTonerIds(document("broken", "<URL>"), L"", kept), 0);
    EXPECT_EQ(ReadTonerIds(L"", document("fallback", "<URL><TonerOrder TonerK=\"F\"/></URL>"), kept), 1);
    EXPECT_EQ(kept, (ColourIds{{L"Black", L"F"}}));
}

TEST_F(TonerDocument, OrderLinkFromTheDocumentOrTheOem)
{
    struct Case {
        std::string body;
        bool fromDocument;
        const wchar_t* link;
    } cases[] = {
        {"<URL><TonerOrder TonerK=\"K\">\n  https://shop.example/[LANGUAGE_CODE]/k  \n</TonerOrder></URL>",
         true, L"https://shop.example/[LANGUAGE_CODE]/k"},
        {"<URL><TonerOrder>HTTP://shop.example/</TonerOrder></URL>", true, L"HTTP://shop.example/"},
        {"<URL/>", false, kOemLink},
        // Only web addresses are taken from a device.
        {"<URL><TonerOrder>javascript:alert(1)</TonerOrder></URL>", false, kOemLink},
        {"<URL><TonerOrder>file:///etc/passwd</TonerOrder></URL>", false, kOemLink},
        {"<URL><TonerOrder>http://</TonerOrder></URL>", false, kOemLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::wstring link;
        EXPECT_EQ(ReadOrderUrl(document("link.xml", c.body), L"", link), c.fromDocument);
        EXPECT_EQ(link, c.link);
    }
    std::wstring link;
    EXPECT_FALSE(ReadOrderUrl(L"", L"", link));
    EXPECT_EQ(link, kOemLink);
}

TEST_F(TonerDocument, LinkWithTheUsersLanguage)
{
    // The user's language "gr" is named "german" in the link.
    config_.reset();
    Alert::UIConfigMgr::DestroyInstance();
    Alert::Localize::DestroyInstance();
    config_ = std::make_unique<qvrtest::ConfigHome>(
        qvrtest::uiSection("<Localize><locale>gr</locale></Localize><appdata/>"));
    struct Case {
        const char* link;
        const char* shown;
    } cases[] = {
        {"http://shop.example/[LANGUAGE_CODE]/x?l=[LANGUAGE_CODE]", "http://shop.example/german/x?l=german"},
        {"http://shop.example/plain", "http://shop.example/plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // A document of more than 1024 bytes, so the next page load reads it again from the file.
        const fs::path sm = qvrtest::currentHome().tmp() / "link-sm.xml";
        writeFile(sm, "<StatusMonitorInfo><URL><TonerOrder TonerK=\"K9\">" + std::string(c.link) +
                          "</TonerOrder></URL>" + std::string(1100, ' ') + "</StatusMonitorInfo>");
        auto device = std::make_unique<NetworkDevice>("X100", "<status>00 00 00 00 07 00 00 00</status>",
                                                      "<path name=\"/Glintpad/sm.xml\" file=\"" +
                                                          sm.string() + "\" type=\"text/xml\"/>");
        saveDeviceList(entry("P", "X100", device->ip()));
        RecordingUIManager ui;
        OrderSupply::OrderSupplies logic;
        logic.Initialize(&ui);
        EXPECT_EQ(logic.LanguageName(), L"german");
        wchar_t page[260] = {};
        ASSERT_EQ(logic.initializeScreen(L"OrderSupplies", page), 1);
        plat::xml::DocPtr doc = screenDocument(logic);
        EXPECT_EQ(attributes(doc, "/OrderSuplies/Order", "value"), std::vector<std::string>{c.shown});
        EXPECT_EQ(attributes(doc, "/OrderSuplies/TonerInfo/Black", "level"), std::vector<std::string>{"7"});
        EXPECT_EQ(attributes(doc, "/OrderSuplies/TonerInfo/Black", "orderid"), std::vector<std::string>{""});
        fs::remove_all(dataFolder() / "SM");
    }
}
