// The command line into the launch globals, as a table of cases.
#include "brisel/CommandParams.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const wchar_t* line;
    int result;
    const wchar_t* printer;
    const wchar_t* port;
    const wchar_t* model;
    const wchar_t* lang;
    const wchar_t* oem;
};

} // namespace

// Quotes, blanks, "/" in a value, case of keys, an unquoted value, the last of two, the flags.
TEST(CommandParams, Table)
{
    const Case cases[] = {
        {L"Brisel /PrinterName:\"P1\" /PortName:\"usb001\" /ModelName:\"M\" /Lang:\"eng\"", 1, L"P1",
         L"USB001", L"M", L"ENG", L""},
        // Without the blank before the next "/" only the quotes go.
        {L"Brisel /PrinterName:\"P1\"/PortName:\"u\"/ModelName:\"M\"/Lang:\"en\"", 1, L"P1", L"U", L"M",
         L"EN", L""},
        // "/" in a value cuts it (its last character goes as a quote would); the rest is a segment of
        // no key, and the printer name left is empty.
        {L"Brisel /PrinterName:\"A/B\" /PortName:\"p\" /ModelName:\"M\" /Lang:\"en\"", 0, L"", L"", L"", L"",
         L""},
        {L"Brisel /PrinterName:\"AB/C\" /PortName:\"p\" /ModelName:\"M\" /Lang:\"en\"", 1, L"A", L"P", L"M",
         L"EN", L""},
        // Keys are case-sensitive.
        {L"Brisel /PrinterName:\"P\" /portname:\"p\" /ModelName:\"M\" /Lang:\"en\"", 0, L"", L"", L"", L"",
         L""},
        // An unquoted value made of the key's own characters is empty.
        {L"Brisel /PrinterName:Printer /PortName:\"p\" /ModelName:\"M\" /Lang:\"en\"", 0, L"", L"", L"", L"",
         L""},
        // The last of a key given twice counts; the OEM name is upper-cased.
        {L"Brisel /PrinterName:\"A\" /PrinterName:\"B\" /PortName:\"p\" /ModelName:\"M\" /Lang:\"en\" "
         L"/OEMNAME:\"veltor\"",
         1, L"B", L"P", L"M", L"EN", L"VELTOR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.line, c.line + std::wcslen(c.line)).c_str());
        ClearCommandParams();
        SetProcessCommandLine(c.line);
        EXPECT_EQ(ParseCommandParams(L""), c.result);
        EXPECT_EQ(g_strPrinterName, c.printer);
        EXPECT_EQ(g_strPortName, c.port);
        EXPECT_EQ(g_strModelName, c.model);
        EXPECT_EQ(g_strLang, c.lang);
        EXPECT_EQ(g_strOEMName, c.oem);
    }
}

// The three flags are their own texts when given; a server name keeps its backslashes.
TEST(CommandParams, FlagsAndServer)
{
    ClearCommandParams();
    SetProcessCommandLine(
        L"Brisel /PrinterName:\"P\" /PortName:\"IP_10.0.0.5\" /ModelName:\"M\" /Lang:\"kr\" "
        L"/ByUser /ServerName:\"\\\\server\" /WEBTS /NoLiveUpdate");
    ASSERT_EQ(ParseCommandParams(L""), 1);
    EXPECT_EQ(g_strByUser, L"ByUser");
    EXPECT_EQ(g_strWebTS, L"WEBTS");
    EXPECT_EQ(g_strNoLiveUpdate, L"NoLiveUpdate");
    EXPECT_EQ(g_strServerName, L"\\\\server");
    EXPECT_EQ(g_strLang, L"KR");
}
