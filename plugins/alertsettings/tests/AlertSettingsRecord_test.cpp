// The record's reader and writer, the document builder and the mail text checks, on the shell's
// own template.
#include "AlertHistoryView.h"
#include "AlertSettingsRecord.h"
#include "AlertSettingsXml.h"
#include "AlertTestUI.h"
#include "AlertXml.h"
#include "MailChecks.h"
#include "plat/resolve.h"
#include "plat/secret.h"
#include "qvrtest/fakelocalize.h"

#include <netdb.h>

#include <gtest/gtest.h>

namespace {

// The template of the shell's configuration.
std::wstring shellTemplate()
{
    alerttest::ShellConfig config;
    MsXmlWrapper doc(config.entries.at(L"UIScripts.alertsettings"), false);
    return plat::fromUtf8(plat::xml::textOf(xmlDocGetRootElement(doc.GetDocument().get())));
}

// A page document with the printer and e-mail interval texts.
std::wstring intervals(const std::wstring& printer, const std::wstring& printerCustom,
                       const std::wstring& email, const std::wstring& emailCustom)
{
    return L"<alertsettings><printeralert><when><interval>" + printer + L"<custom>" + printerCustom +
           L"</custom></interval></when></printeralert><emailalert><interval>" + email + L"<custom>" +
           emailCustom + L"</custom></interval></emailalert></alertsettings>";
}

// The text at a path of a built document.
std::wstring at(const std::wstring& xml, const std::wstring& path)
{
    MsXmlWrapper doc(xml, false);
    std::wstring text = L"<missing>";
    AlertXml::TextByPath(doc, path, text);
    return text;
}

// An attribute at a path of a built document.
std::wstring attr(const std::wstring& xml, const std::wstring& path, const std::wstring& name)
{
    MsXmlWrapper doc(xml, false);
    std::wstring value = L"<missing>";
    doc.SelectAttribute(path, name, value);
    return value;
}

} // namespace

TEST(AlertSettingsRecord, IntervalChoices)
{
    struct Case {
        const wchar_t* printer;
        const wchar_t* printerCustom;
        const wchar_t* email;
        const wchar_t* emailCustom;
        int printerInterval;
        int emailMinutes;
        const wchar_t* writtenPrinterCustom;
        const wchar_t* writtenEmailCustom;
    };
    const Case cases[] = {
        {L"<predefined>5</predefined>", L"7", L"<predefined>6</predefined>", L"2", 7, 120, L"7", L"2"},
        {L"<predefined>9</predefined>", L"7", L"<predefined>2</predefined>", L"5", 3, 180, L"1", L"1"},
        {L"<predefined>-1</predefined>", L"7", L"<predefined>-1</predefined>", L"5", 3, 180, L"1", L"1"},
        {L"", L"7", L"", L"5", 1, 30, L"1", L"1"},
        {L"<predefined>4</predefined>", L"", L"<predefined>5</predefined>", L"", 30, 1440, L"1", L"1"},
    };
    for (const Case& c : cases) {
        AlertSettingsRecord r;
        r.templateXml = shellTemplate();
        r.ReadFromXml(intervals(c.printer, c.printerCustom, c.email, c.emailCustom));
        EXPECT_EQ(r.printerInterval, c.printerInterval) << c.printer;
        EXPECT_EQ(r.emailIntervalMinutes, c.emailMinutes) << c.email;
        const std::wstring built = BuildAlertSettingsXml(r, true, L"");
        EXPECT_EQ(at(built, L"/alertsettings/printeralert/when/interval/custom"), c.writtenPrinterCustom);
        EXPECT_EQ(attr(built, L"/alertsettings/printeralert/when/interval/customprinter", L"CURRENT"),
                  c.writtenPrinterCustom);
        EXPECT_EQ(at(built, L"/alertsettings/emailalert/interval/custom"), c.writtenEmailCustom);
        EXPECT_EQ(attr(built, L"/alertsettings/emailalert/interval/customemail", L"CURRENT"),
                  c.writtenEmailCustom);
    }
}

TEST(AlertSettingsRecord, FlagsTextsAndDefaults)
{
    AlertSettingsRecord r;
    r.SetDefaults();
    EXPECT_EQ(r.emailConclusion, L"Any inquiry should be directed to device manager for assistance.");
    EXPECT_TRUE(r.alertLogEnabled);
    r.ReadFromXml(L"<alertsettings><printeralert><howoften>2</howoften><when><printing>true</printing>"
                  L"<errorcancontinue>1</errorcancontinue></when></printeralert><emailalert><smtpconfig>"
                  L"<server>mail.example.org</server><email1><id>a@b.c</id><enabled>1</enabled></email1>"
                  L"</smtpconfig></emailalert></alertsettings>");
    EXPECT_EQ(r.howOften, L"2");
    EXPECT_FALSE(r.alertOnPrinting) << "only the exact text 1 is true";
    EXPECT_TRUE(r.alertOnWarning);
    EXPECT_FALSE(r.alertLogEnabled) << "an absent element is false";
    EXPECT_EQ(r.smtpServer, L"mail.example.org");
    EXPECT_TRUE(r.email1Enabled);
    r.ReadFromXml(L"<alertsettings><printeralert"); // does not parse: nothing changes
    EXPECT_EQ(r.howOften, L"2");

    EXPECT_EQ(EscapeXmlText(L"a<b & \"c\""), L"a&lt;b &amp; &quot;c&quot;");
    EXPECT_EQ(EscapeXmlText(L"&amp;'"), L"&amp;amp;'");
}

TEST(AlertSettingsRecord, PasswordsAreStoredProtected)
{
    AlertSettingsRecord r;
    r.templateXml = shellTemplate();
    // An older file's plain password reads as it is.
    r.ReadFromXml(L"<alertsettings><emailalert><smtpconfig><userid>me</userid><password>pl&amp;in</password>"
                  L"</smtpconfig></emailalert></alertsettings>");
    r.ReadSmtpCredentials(L"<smtp><userid>me2</userid><password>old plain</password></smtp>");
    EXPECT_EQ(r.smtpUserId, L"me2");
    EXPECT_EQ(r.smtpPassword, L"old plain");
    // Saved, both password elements hold the protected form only.
    const std::optional<std::wstring> sealed = r.StoredPassword();
    ASSERT_TRUE(sealed);
    const std::wstring file = BuildAlertSettingsXml(r, true, *sealed);
    const std::wstring block = r.BuildSmtpBlock(*sealed);
    const std::wstring stored = at(file, L"/alertsettings/emailalert/smtpconfig/password");
    EXPECT_TRUE(plat::isProtectedSecret(stored)) << stored;
    EXPECT_EQ(file.find(L"old plain"), std::wstring::npos);
    EXPECT_EQ(block.find(L"old plain"), std::wstring::npos);
    EXPECT_EQ(block.rfind(L"<smtp><userid>me2</userid><password>qvrenc1:", 0), 0u) << block;
    // Read back, the protected form opens.
    AlertSettingsRecord back;
    back.ReadSmtpCredentials(block);
    EXPECT_EQ(back.smtpPassword, L"old plain");
    // A page document without a password keeps the stored one.
    back.ReadFromXml(L"<alertsettings><emailalert><smtpconfig><userid>me2</userid></smtpconfig></emailalert>"
                     L"</alertsettings>");
    EXPECT_EQ(back.smtpPassword, L"old plain");
}

TEST(AlertSettingsXml, DriverAlertTypeAndHistoryAttributes)
{
    struct Case {
        int uniqueid;
        unsigned fromSpooler;
        unsigned drvAlert;
        const wchar_t* expected;
    };
    for (const Case& c :
         {Case{0, 1, 0, L"1"}, Case{1, 0, 0, L"1"}, Case{1, 1, 1, L"1"}, Case{1, 1, 0, L"0"}}) {
        AlertSettingsRecord r;
        r.templateXml = shellTemplate();
        r.selectedDevice.uniqueid = c.uniqueid;
        r.selectedDevice.bisfromspooler = c.fromSpooler;
        r.selectedDevice.devicecaps.drv_alert = c.drvAlert;
        EXPECT_EQ(at(BuildAlertSettingsXml(r, false), L"/alertsettings/devinfo/driveralert"), c.expected);
    }
    const std::pair<const wchar_t*, const wchar_t*> types[] = {
        {L"all", L"0"}, {L"device", L"1"}, {L"Toner", L"2"}};
    for (const auto& [filter, type] : types) {
        AlertSettingsRecord r;
        r.templateXml = shellTemplate();
        r.historyTypeFilter = filter;
        r.historyDeviceFilter = L"selected device";
        const std::wstring built = BuildAlertSettingsXml(r, false);
        EXPECT_EQ(attr(built, L"/alertsettings/history", L"type"), type) << filter;
        EXPECT_EQ(attr(built, L"/alertsettings/history", L"devicetype"), L"1");
        EXPECT_EQ(attr(built, L"/alertsettings/history", L"logexist"), L"0");
    }
    AlertSettingsRecord none;
    none.templateXml = L"<alertsettings><printeralert>";
    EXPECT_EQ(BuildAlertSettingsXml(none, false), L"");
    // A template without customprinter still builds.
    none.templateXml =
        L"<alertsettings><printeralert><when><interval><custom/></interval></when></printeralert>"
        L"</alertsettings>";
    none.printerIntervalChoice = 5;
    none.printerInterval = 12;
    EXPECT_EQ(at(BuildAlertSettingsXml(none, false), L"/alertsettings/printeralert/when/interval/custom"),
              L"12");
}

TEST(AlertHistoryView, AddressesKeysAndRawTimes)
{
    EXPECT_EQ(PadIpAddress(L"10.0.0.1"), L"010000000001");
    EXPECT_EQ(PadIpAddress(L"192.168.1.5"), L"192168001005");
    DeviceData usb;
    usb.isusb = 1;
    usb.portname = L"USB001";
    usb.ipaddress = L"10.0.0.1";
    EXPECT_EQ(DeviceKey(usb), L"USB001");
    DeviceData named = alerttest::networkDevice(L"10.0.0.2", L"QL");
    named.hostname = L"printer.local";
    EXPECT_EQ(DeviceKey(named), L"10.0.0.2");
    named.displayhostname = 1;
    EXPECT_EQ(DeviceKey(named), L"printer.local");
    MsXmlWrapper doc(L"<ALERTHISTORY><Log ipOrPort=\"USB001\"/><Log ipOrPort=\"USB001\"/></ALERTHISTORY>",
                     false);
    AddFormattedIp(doc);
    EXPECT_EQ(AlertXml::DocumentXml(doc),
              L"<ALERTHISTORY><Log ipOrPort=\"USB001\" formattedip=\"USB001\"/>"
              L"<Log ipOrPort=\"USB001\" formattedip=\"USB001\"/></ALERTHISTORY>");
    // The multilingual stand-in beside the program gives the locale's date and time; without
    // it the raw stamp stays.
    ::setenv("LC_TIME", "C", 1);
    AlertSettingsRecord r;
    ASSERT_TRUE(r.dateTimeConverter->IsLoaded());
    EXPECT_EQ(FormatTimestamp(r, L"2011:3:7:9:5:0"), L"03/07/11 09:05:00");
    r.dateTimeConverter.reset();
    EXPECT_EQ(FormatTimestamp(r, L"2011:3:7:9:5:0"), L"2011:3:7:9:5:0");
    EXPECT_EQ(FormatTimestamp(r, L""), L"");
}

namespace {

constexpr const wchar_t* kPage = L"<alertsettings><history logexist=\"1\" a=\"2\"/></alertsettings>";

// The page as it was built through each document's markup: the times formatted in one document,
// the address and texts in a second loaded from its markup, all entries loaded once more into the
// page.
std::wstring throughMarkup(AlertSettingsRecord& r, const std::vector<std::wstring>& texts)
{
    std::wstring result;
    for (std::wstring text : texts) {
        FormatHistoryTimestamps(r, text);
        MsXmlWrapper history(text, false);
        if (text.empty() || !history.IsLoaded())
            continue;
        AddFormattedIp(history);
        result += LocalizeHistoryEntries(r, AlertXml::Select(history, L"/ALERTHISTORY"));
    }
    MsXmlWrapper page(kPage, false);
    const bool filled =
        !result.empty() && AlertXml::ReplaceElementContent(AlertXml::Select(page, L"/alertsettings/history"), result);
    return AlertXml::DocumentXml(page) + (filled ? L"" : L" (not filled)");
}

// The page through the gathered entries.
std::wstring throughEntries(AlertSettingsRecord& r, const std::vector<std::wstring>& texts)
{
    MsXmlWrapper page(kPage, false);
    HistoryEntries entries(page);
    for (const std::wstring& text : texts)
        entries.Add(r, text);
    xmlNode* history = AlertXml::Select(page, L"/alertsettings/history");
    const bool filled = entries.Fill(history);
    if (filled && history != AlertXml::Select(page, L"/alertsettings/history"))
        return L"(the element is not the page's)";
    return AlertXml::DocumentXml(page) + (filled ? L"" : L" (not filled)");
}

// The alert settings UI with a localization of its own.
struct LocalizingUI : alerttest::TestUI {
    qvrtest::FakeLocalize localize;
    ILocalize* GetLocalize() override { return &localize; }
};

} // namespace

// The gathered entries give the page that going through their markup gave, for the library's
// documents and for every other kind.
TEST(AlertHistoryView, GatheredEntriesBuildThePageTheirMarkupBuilt)
{
    const std::wstring library =
        L"<ALERTHISTORY><Log Date=\"2024-03-10\" Severity=\"Error\" Description=\"Paper Jam &amp; &lt;more&gt;\" "
        L"Timestamp=\"2011:3:7:9:5:0\" Model=\"QL-1100\" ipOrPort=\"10.0.1.5\"/><Log Severity=\"Warning\" "
        L"Description=\"Papierstau \u2013 Fach 1&#10;\" Timestamp=\"2011::3:7:9:5:\" ipOrPort=\"10.0.1.5\"/>"
        L"</ALERTHISTORY>";
    const std::wstring usb = L"<ALERTHISTORY><Log Severity=\"Warning\" Description=\"Toner low\" "
                             L"Timestamp=\"2012:1:2:3:4:5\" ipOrPort=\"USB001\"/></ALERTHISTORY>";
    const std::vector<std::pair<const char*, std::wstring>> kinds = {
        {"declared", L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + library},
        {"commented", L"<ALERTHISTORY><!-- x --><Log Timestamp=\"2011:1:1:1:1:1\"/><!-- y --></ALERTHISTORY>"},
        {"blanks", L"<ALERTHISTORY>\n  <Log Timestamp=\"1:2:3\"/>\n  <Log/>\n</ALERTHISTORY>"},
        {"mixed", L"<ALERTHISTORY>text<Log Timestamp=\"1:2:3\"/> more </ALERTHISTORY>"},
        {"nested", L"<ALERTHISTORY><Log Timestamp=\"1:2:3\"><Detail/></Log></ALERTHISTORY>"},
        {"cdata", L"<ALERTHISTORY><Log/><![CDATA[a<b]]></ALERTHISTORY>"},
        {"namespaced", L"<ALERTHISTORY xmlns:q=\"urn:q\"><Log q:Severity=\"Error\"/></ALERTHISTORY>"},
        {"doctype", L"<!DOCTYPE ALERTHISTORY [<!ATTLIST Log Severity CDATA \"Error\">]><ALERTHISTORY><Log/>"
                    L"</ALERTHISTORY>"},
        {"instruction", L"<?page x?><ALERTHISTORY><Log/></ALERTHISTORY>"},
        {"other root", L"<HISTORY><Log Timestamp=\"1:2:3\"/></HISTORY>"},
        {"empty", L"<ALERTHISTORY/>"},
        {"broken", L"<ALERTHISTORY><Log></ALERTHISTORY>"},
        {"nothing", L""},
    };
    LocalizingUI ui;
    ui.localize.prefix = L"T:";
    ui.localize.translations[L"Toner low"] = L"Toner \u00e9puis\u00e9";
    for (bool localized : {false, true}) {
        for (bool converter : {true, false}) {
            AlertSettingsRecord r;
            r.uiManager = localized ? &ui : nullptr;
            if (!converter)
                r.dateTimeConverter.reset();
            const std::vector<std::wstring> plain = {library, usb};
            EXPECT_EQ(throughEntries(r, plain), throughMarkup(r, plain));
            for (const auto& [kind, text] : kinds) {
                const std::vector<std::wstring> texts = {library, text, usb};
                EXPECT_EQ(throughEntries(r, texts), throughMarkup(r, texts)) << kind;
                EXPECT_EQ(throughEntries(r, {text}), throughMarkup(r, {text})) << kind;
            }
        }
    }
    // A translation markup cannot carry leaves the page's history as it was, as its markup did.
    AlertSettingsRecord r;
    r.uiManager = &ui;
    ui.localize.translations[L"Toner low"] = L"Toner\u0001low";
    EXPECT_EQ(throughEntries(r, {library, usb}), throughMarkup(r, {library, usb}));
    EXPECT_EQ(throughEntries(r, {usb}), std::wstring(kPage) + L" (not filled)");

    // The library's document in the page: times in the locale, the padded address, the texts.
    ::setenv("LC_TIME", "C", 1);
    AlertSettingsRecord plainRecord;
    EXPECT_EQ(throughEntries(plainRecord, {usb}),
              L"<alertsettings><history a=\"2\" logexist=\"1\"><Log Severity=\"Warning\" Description=\"Toner low\" "
              L"Timestamp=\"01/02/12 03:04:05\" ipOrPort=\"USB001\" formattedip=\"USB001\"/></history>"
              L"</alertsettings>");
}

TEST(MailChecks, ServerAndAddressRules)
{
    for (const wchar_t* good : {L"192.168.1.10", L"127.0.0.5", L"1.2.3.4"})
        EXPECT_TRUE(ValidateServerIP(good)) << good;
    for (const wchar_t* bad : {L"0.1.2.3", L"224.1.1.1", L"10.1.1.0", L"10.1.1.255", L"mail.example.org"})
        EXPECT_FALSE(ValidateServerIP(bad)) << bad;
    for (const wchar_t* bad : {L"1.2.3.4.5", L"1234.1.1.1", L"256.1.1.1", L"1..2.3", L"1.2.3", L"a.b.c.d"})
        EXPECT_FALSE(IsValidIPv4Text(bad)) << bad;
    EXPECT_TRUE(IsValidIPv4Text(L"10.1.1.255"));

    plat::setResolveTestHook([](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
        if (name == "mail.example.org")
            out.push_back(plat::ResolvedAddress::fromNumeric("10.1.2.3"));
        else if (name == "multicast.example.org")
            out.push_back(plat::ResolvedAddress::fromNumeric("224.0.0.9"));
        return out.empty() ? EAI_NONAME : 0;
    });
    std::wstring address;
    EXPECT_EQ(ResolveHostAddress(L"mail.example.org\n", address), S_OK);
    EXPECT_EQ(address, L"10.1.2.3");
    EXPECT_TRUE(IsUsableServer(L"mail.example.org"));
    EXPECT_FALSE(IsUsableServer(L"multicast.example.org"));
    EXPECT_FALSE(IsUsableServer(L"nowhere.example.org"));
    plat::setResolveTestHook({});

    for (const wchar_t* good : {L"", L"admin@example.org", L"a.b@c.d"})
        EXPECT_TRUE(IsValidEmailAddress(good)) << good;
    for (const wchar_t* bad : {L"@example.org", L"admin@", L"admin@example.", L"ad min@example.org",
                               L"adminexample.org", L"admin@example"})
        EXPECT_FALSE(IsValidEmailAddress(bad)) << bad;
}
