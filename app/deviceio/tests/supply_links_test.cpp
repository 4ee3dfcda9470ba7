// Toner identifiers and the OEM order link of status-monitor documents.
#include "deviceio/StatusMonitorDocSource.h"
#include "plat/path.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using QVR::DeviceIO::StatusMonitorDocSource;
using QVR::DeviceIO::TonerIdMap;

// A source over a document text.
StatusMonitorDocSource textSource(const std::wstring& xml)
{
    StatusMonitorDocSource s;
    s.m_xmlText = xml;
    return s;
}

TEST(SupplyLinks, TonerIdentifiers)
{
    const std::wstring multi = L"<StatusMonitorInfo><Capabilities MultiTonerID=\"FALSE\"/>"
                               L"<Capabilities MultiTonerID=\"TRUE\"/><URL>"
                               L"<TonerOrder TonerK=\"K9\" TonerC=\"C9\"/>"
                               L"<TonerID><Black>A1</Black><Cyan>C1</Cyan><Other>X</Other><Black>A2</Black>"
                               L"</TonerID></URL></StatusMonitorInfo>";
    const std::wstring single = L"<StatusMonitorInfo><Capabilities MultiTonerID=\"true\"/><URL>"
                                L"<TonerOrder TonerK=\"K9\" TonerY=\"Y9\" TonerC=\"C9\"/>"
                                L"<TonerID><Black>A1</Black></TonerID></URL></StatusMonitorInfo>";
    struct Case {
        const char* name;
        std::wstring xml;
        int result;
        TonerIdMap expected;
    } cases[] = {
        {"multi form", multi, 1, {{L"Black", L"A1|A2"}, {L"Cyan", L"C1"}, {L"Magenta", L"earlier"}}},
        {"lower-case true reads the single form",
         single,
         1,
         {{L"Black", L"K9"}, {L"Cyan", L"C9"}, {L"Magenta", L"earlier"}, {L"Yellow", L"Y9"}}},
        {"nothing to read", L"<StatusMonitorInfo/>", 1, {{L"Magenta", L"earlier"}}},
        {"does not load", L"<StatusMonitorInfo>", 0, {{L"Magenta", L"earlier"}}},
    };
    for (auto& c : cases) {
        TonerIdMap ids = {{L"Magenta", L"earlier"}};
        EXPECT_EQ(textSource(c.xml).ReadTonerIdentifiers(ids), c.result) << c.name;
        EXPECT_EQ(ids, c.expected) << c.name;
    }
}

TEST(SupplyLinks, OemOrderUrl)
{
    struct Case {
        const char* name;
        std::wstring xml;
        int result;
        std::wstring url;
    } cases[] = {
        {"brand in lower case",
         L"<StatusMonitorInfo><URL><Order OEM=\"ossin\">https://shop.example/o</Order>"
         L"</URL></StatusMonitorInfo>",
         1, L"https://shop.example/o"},
        {"brand second",
         L"<StatusMonitorInfo><URL><Order OEM=\"Other\">http://a/</Order>"
         L"<Order OEM=\"Ossin\">http://b/</Order></URL></StatusMonitorInfo>",
         0, L"kept"},
        {"no URL", L"<StatusMonitorInfo/>", 0, L"kept"},
        {"URL without children", L"<StatusMonitorInfo><URL/></StatusMonitorInfo>", 0, L"kept"},
        {"not a web link",
         L"<StatusMonitorInfo><URL><Order OEM=\"Ossin\">file:///etc/passwd</Order>"
         L"</URL></StatusMonitorInfo>",
         0, L"kept"},
        {"command text",
         L"<StatusMonitorInfo><URL><Order OEM=\"Ossin\">calc.exe</Order></URL></StatusMonitorInfo>", 0,
         L"kept"},
        {"empty source", L"", 0, L"kept"},
    };
    for (auto& c : cases) {
        std::wstring url = L"kept";
        EXPECT_EQ(textSource(c.xml).GetOemOrderUrl(url), c.result) << c.name;
        EXPECT_EQ(url, c.url) << c.name;
    }
}

TEST(SupplyLinks, FileSourceIsReadOnly)
{
    const auto file = std::filesystem::path(QVR_TRAY_FIXTURES) / "sm-supplies.xml";
    const auto before = std::filesystem::last_write_time(file);
    StatusMonitorDocSource s;
    EXPECT_EQ(s.SetFilePath(plat::toWide(file)), 1);
    s.m_xmlText = L"<ignored/>";
    TonerIdMap ids;
    EXPECT_EQ(s.ReadTonerIdentifiers(ids), 1);
    EXPECT_EQ(ids, (TonerIdMap{{L"Black", L"TK-1"}, {L"Cyan", L"TC-1"}}));
    std::wstring url;
    EXPECT_EQ(s.GetOemOrderUrl(url), 1);
    EXPECT_EQ(url, L"http://127.0.0.1/order");
    EXPECT_EQ(std::filesystem::last_write_time(file), before);
}

} // namespace
