// The PC-fax settings file as the server reads and writes it, the fax profile record and the scan
// program's fax settings document.
#include "FaxSettingsDocument.h"

#include <plat/text.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using PCScanConfig::FillFaxProfile;
using PCScanConfig::GetFaxSettingsXml;
using PCScanConfig::LoadFaxSettings;

namespace {

// Writes the settings file.
void writeSettings(const RaDorConfig& c, const std::string& text)
{
    fs::path p(plat::toUtf8(c.FilePath()));
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string readSettings(const RaDorConfig& c)
{
    std::ifstream in(plat::toUtf8(c.FilePath()), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A file as the plug-in writes it, with the given name format, image type and device list.
std::string pluginFile(const std::string& nameFormat, const std::string& imageType,
                       const std::string& devices, const std::string& skip = "3")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><pcfaxconfig><common><fromname>Me &amp; Co</fromname>"
           "<fromno>123</fromno><skipcoverpage>" +
           skip +
           "</skipcoverpage><addressbook>AB</addressbook><defaultdevice>10.0.0.5</defaultdevice><saveinfo>"
           "<imagetype>" +
           imageType + "</imagetype><location>/home/faxes</location><prefix>F_</prefix><nameformat>" +
           nameFormat +
           "</nameformat></saveinfo><printfax>1</printfax><alertonfax>1</alertonfax><openonfax>0</openonfax>"
           "<donothing>0</donothing><openwithappid>viewer</openwithappid></common>" +
           devices +
           "<applicationlist><application id=\"viewer\"><name>V</name></application></applicationlist>"
           "</pcfaxconfig>";
}

std::u16string field(const tagQVR_FAX_PROFILE& p, std::size_t offset)
{
    const char* base = reinterpret_cast<const char*>(&p) + offset;
    std::u16string s;
    for (char16_t c;; base += 2) {
        std::memcpy(&c, base, 2);
        if (c == 0)
            return s;
        s += c;
    }
}

} // namespace

TEST(FaxSettingsDocument, Table)
{
    const std::string list = "<receivinginfo><devicelist><device>10.0.0.5</device><device>printer-a</device>"
                             "<device>Printer-B</device></devicelist></receivinginfo>";
    struct Case {
        const char* nameFormat;
        const char* imageType;
        const wchar_t* key;
        bool receiving;
        uint8_t imageByte;
        uint8_t prefixByte;
        const wchar_t* decoration;
        const wchar_t* format;
    } cases[] = {{".d.pdt", "tiff", L"10.0.0.5", true, 1, 1, L"1", L"FORMAT_tiff"},
                 {"PDT", "PDF", L"Printer-A", true, 0, 0, L"0", L"FORMAT_PDF"},
                 {".S.PDT", "PDF", L"Printer-B", false, 0, 2, L"2", L"FORMAT_PDF"},
                 {"PT", "GIF", L"10.0.0.6", false, 7, 7, L"0", L"FORMAT_GIF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nameFormat);
        writeSettings(RaDorConfig(), pluginFile(c.nameFormat, c.imageType, list));
        const RaDorConfig config = LoadFaxSettings(c.key);
        EXPECT_EQ(config.currentReceiving_, c.receiving ? 1 : 0);
        tagQVR_FAX_PROFILE p;
        std::memset(&p, 7, sizeof p);
        FillFaxProfile(config, p);
        EXPECT_EQ(p.bFaxEnable, c.receiving ? 1 : 0);
        EXPECT_EQ(p.bImageType, c.imageByte);
        EXPECT_EQ(p.bPrefixType, c.prefixByte);
        EXPECT_EQ(p.bNotify, 1);
        EXPECT_EQ(field(p, offsetof(tagQVR_FAX_PROFILE, szSaveLocation)), u"/home/faxes");
        EXPECT_EQ(field(p, 4094), u"F_");
        std::wstring xml = GetFaxSettingsXml(config);
        EXPECT_NE(xml.find(std::wstring(L"<decoration>") + c.decoration + L"</decoration>"),
                  std::wstring::npos);
        EXPECT_NE(xml.find(std::wstring(L"<type>") + c.format + L"</type>"), std::wstring::npos)
            << plat::toUtf8(xml);
    }
}

TEST(FaxSettingsDocument, DocumentsDefaultsAndSaves)
{
    RaDorConfig config(nullptr, PCScanConfig::kFaxSettingsDefaults);
    writeSettings(config, pluginFile("PDT", "PDF", "", ""));
    ASSERT_TRUE(config.Load());
    config.skipCoverPage_ = 9;
    config.Load();
    EXPECT_EQ(config.skipCoverPage_, 9);
    config.SetCurrentDevice(L"10.0.0.5");
    EXPECT_EQ(config.currentReceiving_, 0);
    EXPECT_EQ(config.currentIsDefault_, 1);
    EXPECT_EQ(
        GetFaxSettingsXml(config),
        L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><pcfaxsettings><applicationlist><application "
        L"id=\"viewer\"><name>V</name></application></applicationlist><saveto>/home/faxes</saveto><format>"
        L"<type>FORMAT_PDF</type><prefix>F_</prefix><decoration>0</decoration></format><actionaftersaving>"
        L"<notify>1</notify><toemail>0</toemail><application>0</application></actionaftersaving>"
        L"</pcfaxsettings>");

    // Switching a device off keeps every other value, the application list included.
    writeSettings(config,
                  pluginFile("PDT", "PDF",
                             "<receivinginfo><devicelist><device>10.0.0.5</device><device>usb001</device>"
                             "</devicelist></receivinginfo>"));
    config.Load();
    config.SetCurrentDevice(L"USB001");
    ASSERT_EQ(config.currentReceiving_, 1);
    config.currentReceiving_ = 0;
    ASSERT_TRUE(config.Save());
    const RaDorConfig again = LoadFaxSettings(L"");
    EXPECT_EQ(again.receivingDevices_, std::list<std::wstring>{L"10.0.0.5"});
    EXPECT_EQ(again.fromName_, L"Me & Co");
    EXPECT_EQ(again.openWithAppId_, L"viewer");
    EXPECT_EQ(again.skipCoverPage_, 3);
    EXPECT_EQ(again.printFax_, 1);
    EXPECT_NE(readSettings(again).find("<applicationlist><application id=\"viewer\""), std::string::npos);
    EXPECT_NE(GetFaxSettingsXml(again).find(L"<name>V</name>"), std::wstring::npos);

    // No file: the server's defaults, the pictures folder; a long location is cut to its field.
    fs::remove(plat::toUtf8(config.FilePath()));
    RaDorConfig none = LoadFaxSettings(L"10.0.0.5");
    EXPECT_EQ(none.imageType_, L"PDF");
    EXPECT_EQ(none.prefix_, L"FAX_");
    EXPECT_EQ(none.addressBook_, L"AddressBookSelection_Outlook");
    EXPECT_TRUE(fs::is_directory(plat::toUtf8(none.saveFolder_)));
    EXPECT_EQ(fs::path(plat::toUtf8(none.saveFolder_)).filename(), "Pictures");
    none.saveFolder_ = std::wstring(3000, L'x');
    none.prefix_ = std::wstring(254, L'p') + L"\U0001F600";
    tagQVR_FAX_PROFILE p{};
    FillFaxProfile(none, p);
    EXPECT_EQ(field(p, 2).size(), 2045u);
    EXPECT_EQ(field(p, 4094), std::u16string(254, u'p'));
    EXPECT_EQ(p.bPrefixType, 0);
}
