// The server's profile reading, its manager over the saved device list and the configuration, the
// watermark's form and the scan program's document, against files the settings plug-in saved.
#include "ScanProfileListDocument.h"
#include "ScanProfileMgr.h"
#include "WatermarkInfo.h"
#include "WexConfig.h"

#include "Config/IConfigMgr.h"
#include "common/FileUtil.h"
#include "pcscan/ScanProfileMgr.h"
#include "qvrtest/confighome.h"

#include <plat/text.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using PCScanConfig::DeviceLookup;
using ServerMgr = PCScanConfig::ScanProfileMgr;

namespace {

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The shipped configuration's sections with the option lists the tests need.
std::string configSections()
{
    std::string text = readFile(QVR_SHELL_CONFIG_XML);
    std::size_t from = text.find("<section");
    std::size_t to = text.rfind("</QVRConfig>");
    std::string sections = text.substr(from, to - from);
    const std::string lists =
        "<ocrformattypes><type id=\"FORMAT_SPDF\">Searchable PDF</type></ocrformattypes>"
        "<imageformattypes><type id=\"FORMAT_JPEG\">JPEG</type><type id=\"FORMAT_PDF\">PDF</type>"
        "<type id=\"FORMAT_BMP\">BMP</type></imageformattypes>"
        "<keshenocrsupport>1</keshenocrsupport>";
    std::size_t at = sections.find("<section id=\"pcscandata\">");
    sections.insert(at + std::string("<section id=\"pcscandata\">").size(), lists);
    return sections;
}

// The saved device list in the user's configuration.
void saveDeviceList(const std::wstring& list)
{
    std::wstring value = list;
    ASSERT_EQ(IConfigMgr::ISetConfigData(1, L"UI", L"devicelist", value), 0);
}

const std::wstring kDeviceList =
    L"<devicelist>"
    L"<printerinfo portname=\"USB001\" displayhostname=\"0\" hostname=\"\" ipaddress=\"\" modelname=\"U\"/>"
    L"<printerinfo portname=\"\" displayhostname=\"1\" hostname=\"PRN-42\" ipaddress=\"10.0.0.42\" "
    L"modelname=\"N\"/>"
    L"<printerinfo portname=\"\" displayhostname=\"0\" hostname=\"PRN-43\" ipaddress=\"10.0.0.43\" "
    L"modelname=\"M\"/>"
    L"</devicelist>";

// The cached capability document of a device.
void cacheCaps(const std::string& safeName, const char* fixture = "CAP.XML")
{
    fs::path dir = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "DeviceCaps";
    fs::create_directories(dir);
    fs::copy_file(fs::path(QVR_DEVSIM_FIXTURES) / fixture, dir / (safeName + ".xml"),
                  fs::copy_options::overwrite_existing);
}

// The device's configuration file.
fs::path configFile(const std::string& safeName)
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "ScanConfig" / "PCScanConfig" /
           (safeName + ".xml");
}

// Writes a configuration document of the given profiles.
void writeConfig(const std::string& safeName, const std::string& profiles, const std::string& apps = "")
{
    fs::create_directories(configFile(safeName).parent_path());
    std::ofstream(configFile(safeName))
        << "<pcscansettings>" << apps << "<profiles>" << profiles << "</profiles></pcscansettings>";
}

// A stored profile of the given display name and basic children.
std::string profile(const std::string& name, const std::string& basic = "",
                    const std::string& imagesetup = "")
{
    return "<profile name=\"" + name + "\" displayname=\"" + name + "\" supported=\"1\"><basic>" + basic +
           "</basic><imagesetup>" + imagesetup + "</imagesetup></profile>";
}

// Whether xmllint takes the text as a well-formed document.
bool xmllintPasses(const std::wstring& text)
{
    fs::path file = qvrtest::currentHome().root() / "doc.xml";
    std::ofstream(file, std::ios::binary) << plat::toUtf8(text);
    std::string cmd = "xmllint --noout '" + file.string() + "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
}

bool has(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

class ProfileDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        config_ = std::make_unique<qvrtest::ConfigHome>(configSections());
        saveDeviceList(kDeviceList);
        mgr_ = std::make_unique<ServerMgr>();
        mgr_->Initialize();
    }
    void TearDown() override
    {
        mgr_.reset();
        config_.reset();
    }
    std::unique_ptr<qvrtest::ConfigHome> config_;
    std::unique_ptr<ServerMgr> mgr_;
};

} // namespace

TEST_F(ProfileDocuments, ManagerLookupTable)
{
    cacheCaps("USB001");
    cacheCaps("PRN-42");
    cacheCaps("10.0.0.42", "cap/flatbed.xml");
    writeConfig("PRN-42", profile("Default") + profile("A"));
    struct Case {
        const wchar_t* key;
        DeviceLookup found;
        const char* configName;
    } cases[] = {
        {L"USB001", DeviceLookup::Found, "USB001"},      {L"usb001", DeviceLookup::Found, "usb001"},
        {L"prn-42", DeviceLookup::Found, "PRN-42"},      {L"10.0.0.42", DeviceLookup::Found, "10.0.0.42"},
        {L"PRN-43", DeviceLookup::NotListed, nullptr},   {L"10.0.0.43", DeviceLookup::Found, "10.0.0.43"},
        {L"10.0.0.99", DeviceLookup::NotListed, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.key));
        EXPECT_EQ(mgr_->SelectListedDevice(c.key), c.found);
        if (c.configName) {
            EXPECT_EQ(fs::path(plat::toUtf8(mgr_->ConfigFilePath())).filename(),
                      std::string(c.configName) + ".xml");
        }
    }
    // Found by host name: its own profiles and the DADF capabilities; by address: the flatbed's.
    ASSERT_TRUE(mgr_->SelectDevice(L"prn-42"));
    EXPECT_EQ(mgr_->Profiles().size(), 2u);
    EXPECT_TRUE(mgr_->Caps().dadfSupported_);
    ASSERT_TRUE(mgr_->SelectDevice(L"10.0.0.42"));
    EXPECT_TRUE(mgr_->Profiles().empty());
    EXPECT_FALSE(mgr_->Caps().dadfSupported_);
    EXPECT_FALSE(fs::exists(configFile("10.0.0.42")));
    EXPECT_FALSE(fs::exists(configFile("10.0.0.42").parent_path() / "10.0.0.42.xml.damaged"));

    // An unreadable list is told apart from a device not in it.
    fs::remove(ConfigStore::UserFile());
    IConfigMgr::IInitConfigMgr();
    EXPECT_EQ(mgr_->SelectListedDevice(L"10.0.0.42"), DeviceLookup::ListUnreadable);
    EXPECT_FALSE(mgr_->SelectDevice(L"10.0.0.42"));

    // Option lists and the OCR flag, on a listed device.
    saveDeviceList(kDeviceList);
    ASSERT_TRUE(mgr_->SelectDevice(L"10.0.0.42"));
    EXPECT_EQ(mgr_->GetOptionId(L"styles", L"Bold"), L"1");
    EXPECT_EQ(mgr_->GetOptionId(L"styles", L"bold"), L"");
    EXPECT_EQ(mgr_->GetOptionId(L"nolist", L"Bold"), L"");
    EXPECT_TRUE(mgr_->HasOptionId(L"ocrformattypes", L"format_spdf"));
    EXPECT_FALSE(mgr_->HasOptionId(L"ocrformattypes", L"FORMAT_PDF"));
    EXPECT_EQ(mgr_->GetKeshenOcrSupport(), L"1");
    OutputFormatTable table;
    mgr_->BuildOutputFormatTable(table, true);
    EXPECT_EQ(table.size(), 2u);
    for (const auto& [key, entry] : table)
        EXPECT_EQ(key.rfind(L"IMG_", 0), 0u);
}

TEST_F(ProfileDocuments, ProfileReadingTable)
{
    cacheCaps("10.0.0.42", "CAP.XML");
    const std::string custom = "<scansize><type>SIZE_CUSTOM</type><CustomWidth CURRENT=\"210\"/>"
                               "<CustomHeight CURRENT=\"297\" UNIT=\"mm\"/></scansize>";
    writeConfig("10.0.0.42",
                profile("Default") +
                    profile("A", custom +
                                     "<OriginalType>ORIGINAL_TEXT</OriginalType><duplex>DUPLEX_LONG</duplex>"
                                     "<format><type id=\"FORMAT_TIFF\"><quality>9</quality></type>"
                                     "<type id=\"FORMAT_NONE\"><quality>8</quality></type></format>"
                                     "<ocr><deleteonocr>true</deleteonocr></ocr>") +
                    "<profile name=\"x\" displayname=\"Default\"><basic><format><selectedtype>FORMAT_PDF"
                    "</selectedtype><quality>70</quality></format></basic></profile>");
    ASSERT_TRUE(mgr_->SelectDevice(L"10.0.0.42"));
    ASSERT_EQ(mgr_->Profiles().size(), 3u);
    auto it = mgr_->Profiles().begin();
    const PCScanConfig::ScanProfile& def = **it++;
    EXPECT_EQ(def.displayName, L"Default");
    EXPECT_EQ(def.defaultQuality, L"50");
    EXPECT_EQ(def.selectedFormat, L"FORMAT_JPEG");
    const PCScanConfig::ScanProfile& a = **it++;
    EXPECT_EQ(a.scanSize, L"SIZE_CUSTOM");
    EXPECT_EQ(a.customWidth, L"210");
    EXPECT_EQ(a.customUnit, L"mm");
    EXPECT_EQ(a.originalType, L"ORIGINAL_TEXT");
    EXPECT_EQ(a.duplex, L"DUPLEX_LONG");
    EXPECT_FALSE(a.deleteOnOcr);
    EXPECT_EQ(a.formats.at(L"IMG_FORMAT_TIFF").quality, L"9");
    EXPECT_EQ(a.formats.count(L"IMG_FORMAT_NONE"), 0u);
    const PCScanConfig::ScanProfile& x = **it;
    EXPECT_EQ(x.displayName, L"Default");
    EXPECT_EQ(x.defaultQuality, L"70");
    EXPECT_EQ(x.selectedFormat, L"FORMAT_PDF");

    // On a flatbed device without listed options or custom size, those elements are not read.
    cacheCaps("10.0.0.42", "cap/flatbed.xml");
    ASSERT_TRUE(mgr_->SelectDevice(L"10.0.0.42"));
    const PCScanConfig::ScanProfile& flat = **std::next(mgr_->Profiles().begin());
    EXPECT_EQ(flat.customWidth, L"");
    EXPECT_EQ(flat.originalType, L"");

    // Applied by name without recreating: unknown names are skipped.
    mgr_->LoadProfiles(L"<pcscansettings><profiles><profile name=\"nobody\" displayname=\"Z\"/>"
                       L"<profile name=\"A\" displayname=\"A2\"/></profiles></pcscansettings>",
                       false);
    EXPECT_EQ(mgr_->Profiles().size(), 3u);
}

TEST_F(ProfileDocuments, PluginSavedFileReadsBack)
{
    cacheCaps("10.0.0.42");
    // The settings plug-in's manager writes the device's first configuration.
    ::ScanProfileMgr plugin;
    plugin.Initialize(nullptr);
    EXPECT_TRUE(plugin.profileTemplate_.empty());
    plugin.profileTemplate_ = mgr_->ProfileTemplate();
    plugin.SetConfigFile(L"10.0.0.42", L"");
    plugin.Load();
    ASSERT_TRUE(fs::exists(configFile("10.0.0.42")));
    ASSERT_TRUE(mgr_->SelectDevice(L"10.0.0.42"));
    ASSERT_FALSE(mgr_->Profiles().empty());
    EXPECT_EQ(mgr_->Profiles().front()->displayName, L"Default");
    EXPECT_EQ(mgr_->Profiles().front()->ocrLanguage, L"English");
}

TEST_F(ProfileDocuments, WatermarkForTheScanProgram)
{
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct Case {
        const wchar_t* color;
        const wchar_t* shade;
        const wchar_t* style;
        const wchar_t* colorOut;
        const wchar_t* shadeOut;
        const wchar_t* styleOut;
    } cases[] = {{L"1", L"50", L"Bold", L"65536", L"0.50", L"1"},
                 {L"65536", L"7", L"bold", L"1", L"0.07", L""},
                 {L"256", L"", L"1", L"256", L"0.00", L""},
                 {L"red", L"x", L"Normal", L"0", L"0.00", L"0"}};
    for (const Case& c : cases) {
        ::WatermarkInfo w;
        w.ReadInfoXml(std::wstring(L"<info><texts><selected>S</selected></texts><color>") + c.color +
                          L"</color><style>" + c.style + L"</style><shade>" + c.shade +
                          L"</shade><angle><type>Defined</type><amount>45</amount></angle></info>",
                      PCScanConfig::ScanProfile::kReadRules.watermarkAsStored);
        std::wstring xml = PCScanConfig::GetScanInfoXml(w, *mgr_);
        SCOPED_TRACE(plat::toUtf8(xml));
        EXPECT_TRUE(has(xml, std::wstring(L"<color>") + c.colorOut + L"</color>"));
        EXPECT_TRUE(has(xml, std::wstring(L"<shade>") + c.shadeOut + L"</shade>"));
        EXPECT_TRUE(has(xml, std::wstring(L"<style>") + c.styleOut + L"</style>"));
        EXPECT_TRUE(has(xml, L"<texts><selected>S</selected></texts>"));
        EXPECT_TRUE(has(xml, L"<angle><type>2</type><amount>45</amount></angle>"));
        EXPECT_EQ(w.style, c.style);
        if (*c.shade == 0) {
            EXPECT_EQ(w.shade, L"0");
        }
    }
    std::setlocale(LC_NUMERIC, "C");
}

TEST_F(ProfileDocuments, ScanProgramDocumentTable)
{
    cacheCaps("10.0.0.42");
    const std::string apps =
        "<applicationlist><application id=\"a1\" isdefault=\"0\" nameonly=\"0\"><name>Viewer"
        "</name><location>/usr/bin/v</location><cmdline></cmdline></application>"
        "</applicationlist>";
    const std::string custom = "<scansize><type>SIZE_CUSTOM</type><CustomWidth CURRENT=\"210\"/>"
                               "<CustomHeight CURRENT=\"297\" UNIT=\"mm\"/></scansize>";
    auto bg = [](const std::string& type, const std::string& amount) {
        return "<enhancements><backgroundremoval><enabled>1</enabled><type>" + type + "</type><amount>" +
               amount + "</amount></backgroundremoval></enhancements>";
    };
    writeConfig("10.0.0.42",
                profile("Default") +
                    profile("A", custom + "<format><selectedtype>FORMAT_SPDF</selectedtype></format>",
                            bg("Manual", "75")) +
                    profile("B",
                            "<format><selectedtype>FORMAT_XYZ</selectedtype></format>"
                            "<actionaftersaving><type>openwith</type><application>defaultapp</application>"
                            "</actionaftersaving>",
                            bg("Manual", "0")) +
                    profile("default",
                            "<format><selectedtype>FORMAT_PDF</selectedtype></format>"
                            "<actionaftersaving><type>email</type></actionaftersaving>",
                            bg("auto", "90")),
                apps);
    ASSERT_TRUE(mgr_->SelectDevice(L"10.0.0.42"));
    EXPECT_EQ(PCScanConfig::CountUserProfiles(*mgr_), 3);
    std::wstring all = PCScanConfig::BuildScanProfileList(*mgr_, -1);
    SCOPED_TRACE(plat::toUtf8(all));
    EXPECT_TRUE(xmllintPasses(all));
    EXPECT_EQ(all.rfind(L"<?xml version=\"1.0\" encoding=\"utf-8\"?><pcscansettings><HTTPURL><POST "
                        L"Value=\"/scan/ScanToPC.cgi\"/><GET Value=\"/scan/UserSelect.xml\"/></HTTPURL><ScanMethod "
                        L"Value=\"Light Pixop\"/><TransferDataType Value=\"RAW_IMG\"/><keshenocrsupport "
                        L"Value=\"1\"/><UIType Value=\"LCD\"/><applicationlist><application id=\"a1\"",
                        0),
              0u);
    EXPECT_FALSE(has(all, L"defaultapp\"><name>Default Program"));
    EXPECT_TRUE(has(all, L"<custom unit=\"mm\"><width value=\"210\"/><height value=\"297\"/></custom>"));
    EXPECT_TRUE(has(all, L"<ocrformat>FORMAT_SPDF</ocrformat>"));
    EXPECT_TRUE(has(all, L"<type id=\"FORMAT_BMP\" isSelected=\"1\""));
    EXPECT_TRUE(has(all, L"<amount>50</amount>"));
    EXPECT_TRUE(has(all, L"<amount>-100</amount>"));
    EXPECT_TRUE(has(all, L"<amount>0</amount>"));
    EXPECT_TRUE(has(all, L"<application>[DEFAULT]</application>"));
    EXPECT_TRUE(has(all, L"<toemail>1</toemail>"));
    EXPECT_FALSE(has(all, L"selectedtype"));
    EXPECT_FALSE(has(all, L"defaultquality"));
    EXPECT_FALSE(has(all, L"<profile name=\"Default\""));

    std::wstring one = PCScanConfig::BuildScanProfileList(*mgr_, 1);
    EXPECT_TRUE(xmllintPasses(one));
    EXPECT_TRUE(has(one, L"<profile name=\"B\""));
    EXPECT_FALSE(has(one, L"<profile name=\"A\""));
    std::wstring two = PCScanConfig::BuildScanProfileList(*mgr_, 2);
    EXPECT_TRUE(has(two, L"<profile name=\"default\""));

    // A device without a document: no ScanMethod, empty HTTPURL, no LCD panel, no custom size.
    fs::remove(fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "DeviceCaps" / "10.0.0.42.xml");
    ASSERT_TRUE(mgr_->SelectDevice(L"10.0.0.42"));
    std::wstring bare = PCScanConfig::BuildScanProfileList(*mgr_, 0);
    EXPECT_TRUE(xmllintPasses(bare));
    EXPECT_TRUE(has(bare, L"<HTTPURL><POST Value=\"\"/><GET Value=\"\"/></HTTPURL><keshenocrsupport"));
    EXPECT_TRUE(has(bare, L"\"/> <UIType Value=\"NoneLCD\"/>"));
    EXPECT_FALSE(has(bare, L"<custom"));
    EXPECT_FALSE(has(bare, L"ScanMethod"));
}

TEST_F(ProfileDocuments, GetScanProfileListThroughTheObject)
{
    cacheCaps("10.0.0.42");
    writeConfig("10.0.0.42", profile("Default") + profile("A") + profile("B"));
    ComPtr<IWexConfig_CALDER> wex;
    ASSERT_EQ(plat::com::createObject<PCScanConfig::WexConfig>(nullptr, IID_IWexConfig_CALDER, wex.putVoid()),
              S_OK);
    BSTR out(L"untouched");
    EXPECT_EQ(wex->GetScanProfileList(&out, L"10.0.0.42", 2), S_FALSE);
    EXPECT_EQ(out.str(), L"untouched");
    EXPECT_EQ(wex->GetScanProfileList(&out, L"10.0.0.42", -1), S_OK);
    EXPECT_TRUE(has(out.str(), L"<profile name=\"A\""));
    EXPECT_TRUE(has(out.str(), L"<profile name=\"B\""));
    EXPECT_EQ(wex->GetScanProfileList(&out, L"10.0.0.99", -1), S_OK);
    EXPECT_TRUE(has(out.str(), L"<profiles></profiles>"));
}

TEST_F(ProfileDocuments, UsableProfilesCounted)
{
    cacheCaps("10.0.0.42");
    const auto basic = [](const std::string& format, const std::string& resolution = "DPI_300",
                          const std::string& color = "COLOR_TRUE") {
        return "<imagetype>" + color + "</imagetype><resolution>" + resolution +
               "</resolution><scansize><type>SIZE_A4</type></scansize><format><selectedtype>" + format +
               "</selectedtype></format>";
    };
    writeConfig("10.0.0.42", profile("Default", basic("FORMAT_JPEG")) + profile("Pdf", basic("FORMAT_PDF")) +
                                 profile("Ocr", basic("FORMAT_SPDF")) +
                                 profile("Unknown", basic("FORMAT_XYZ")) +
                                 profile("Dpi", basic("FORMAT_JPEG", "DPI_12345")) +
                                 profile("Colour", basic("FORMAT_JPEG", "DPI_300", "COLOR_NONE")));
    ComPtr<PCScanConfig::WexConfig> wex;
    ASSERT_EQ(plat::com::createObject<PCScanConfig::WexConfig>(nullptr, IID_IWexConfig_CALDER, wex.putVoid()),
              S_OK);
    int count = -1;
    // Default and Pdf: an OCR format counts only when the device lists it too.
    EXPECT_EQ(wex->CountUsableProfiles(&count, L"10.0.0.42"), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(wex->CountUsableProfiles(&count, L"10.0.0.99"), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(wex->CountUsableProfiles(nullptr, L"10.0.0.42"), E_POINTER);
}
