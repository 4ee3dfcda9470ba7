// The fax-to-PC settings readers over documents as the configuration server and the PC-fax
// settings write them, and the cases they must not get wrong.
#include "XMLNSProtocolHelper.h"

#include <plat/text.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Settings(const std::string& actions, const std::string& rest = "")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><pcfaxsettings><saveto>/home/u/Faxe \xC3\xA4\xE2\x82\xAC</saveto>"
           "<format><type>FORMAT_PDF</type><prefix>Fax\xC3\xA9</prefix><decoration>2</decoration></format>"
           "<actionaftersaving>" +
           actions + "</actionaftersaving>" + rest + "</pcfaxsettings>";
}

TEST(FaxSettingsReaders, NumbersReadFromTheTextsStart)
{
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"-1", 0}, {"2", 2}, {"x", 0}, {"7abc", 7}, {" 3", 3}, {"", 0}, {"99999999999", 2147483647}};
    for (const Case& c : cases) {
        XMLNSProtocol::pcfaxconfig doc;
        ASSERT_EQ(doc.Load(Settings(std::string("<notify>") + c.text + "</notify><toemail>" + c.text +
                                    "</toemail><application>" + c.text + "</application>")),
                  0);
        EXPECT_EQ(doc.getnotify(), c.value) << c.text;
        EXPECT_EQ(doc.getemailoption(), c.value) << c.text;
        EXPECT_EQ(doc.getlinkapp(), c.value) << c.text;
    }
}

TEST(FaxSettingsReaders, TextsAndDefaults)
{
    XMLNSProtocol::pcfaxconfig doc;
    ASSERT_EQ(doc.Load(Settings("<notify>1</notify>")), 0);
    EXPECT_EQ(doc.getSaveTo(), L"/home/u/Faxe \u00E4\u20AC");
    EXPECT_EQ(doc.getprefix(), L"Fax\u00E9");
    EXPECT_EQ(doc.getimageformat(), "FORMAT_PDF");
    EXPECT_EQ(doc.getprefixdeco(), 2);
    EXPECT_EQ(doc.getemailoption(), 0);
    EXPECT_EQ(doc.getlinkapp(), 0);
    EXPECT_EQ(doc.getlinkappid(), "");

    XMLNSProtocol::pcfaxconfig bare;
    ASSERT_EQ(bare.Load("<pcfaxsettings><saveto/><format><type></type></format></pcfaxsettings>"), 0);
    EXPECT_EQ(bare.getSaveTo(), L"");
    EXPECT_EQ(bare.getimageformat(), "");
    EXPECT_EQ(bare.getprefix(), L"");
    EXPECT_EQ(bare.getprefixdeco(), 0);
    EXPECT_EQ(bare.getnotify(), 0);
}

TEST(FaxSettingsReaders, WithoutApplicationListEverythingIsEmpty)
{
    XMLNSProtocol::pcfaxconfig doc;
    ASSERT_EQ(doc.Load(Settings("<notify>0</notify><application>1</application>")), 0);
    EXPECT_EQ(doc.getAppName(), "");
    std::string id = "1";
    EXPECT_EQ(doc.findApplication(id), nullptr);
    EXPECT_EQ(doc.getAppExePath(id), L"");
    EXPECT_EQ(doc.getAppCmd(id), L"");
}

TEST(FaxSettingsReaders, EntriesMatchInAnyCaseFirstWins)
{
    const std::string list =
        "<applicationlist><!-- a note --><app><name>no id</name></app>"
        "<app id=\"viewer\"><name>First</name><location>/usr/bin/first</location>"
        "<cmdline>--open [IMG::PATH]</cmdline></app>"
        "<other id=\"VIEWER\"><name>Second</name><location>/usr/bin/second</location></other>"
        "<app id=\"bare\"/></applicationlist>";
    XMLNSProtocol::pcfaxconfig doc;
    ASSERT_EQ(doc.Load(Settings("<notify>0</notify><application>Viewer</application>", list)), 0);
    EXPECT_EQ(doc.getAppName(), "First");
    std::string id = doc.getlinkappid();
    EXPECT_EQ(id, "Viewer");
    EXPECT_EQ(doc.getAppExePath(id), L"/usr/bin/first");
    EXPECT_EQ(id, "VIEWER") << "the caller's id is upper-cased";
    std::string again = "vIeWeR";
    EXPECT_EQ(doc.getAppCmd(again), L"--open [IMG::PATH]");
    std::string bare = "bare";
    ASSERT_NE(doc.findApplication(bare), nullptr);
    EXPECT_EQ(doc.getAppExePath(bare), L"") << "an entry without its parts reads as empty";
    EXPECT_EQ(doc.getAppCmd(bare), L"");
}

TEST(FaxSettingsReaders, SelectedIdInTheSystemCodePage)
{
    const std::string before = plat::systemCodePage();
    plat::setSystemCodePage("ISO-8859-1");
    XMLNSProtocol::pcfaxconfig doc;
    ASSERT_EQ(doc.Load(Settings("<application>\xC3\xA4\xE2\x82\xAC</application>")), 0);
    const std::string id = doc.getlinkappid();
    plat::setSystemCodePage(before);
    ASSERT_EQ(id.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(id[0]), 0xE4) << "a character the code page has stays";
    EXPECT_EQ(id[1], '?') << "one it lacks becomes the replacement";
}

} // namespace
