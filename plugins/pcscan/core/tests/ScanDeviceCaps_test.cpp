// The capability reader over the simulated device's fixtures, its option-list fragments and the
// output format table.
#include "pcscan_fixture.h"

#include "pcscan/OutputFormatTable.h"
#include "pcscan/ScanDeviceCaps.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pcscantest;

namespace {

// A list as "a,b,c".
std::wstring joined(const CapsTextList& list)
{
    std::wstring out;
    for (const auto& s : list)
        out += (out.empty() ? L"" : L",") + s;
    return out;
}

std::wstring joined(const std::vector<std::wstring>& list)
{
    return joined(CapsTextList(list.begin(), list.end()));
}

// Reads a fixture into fresh capabilities.
void load(ScanDeviceCaps& caps, const std::string& fixture)
{
    TestUIManager ui;
    ui.capsPath = fixture.empty() ? std::wstring() : capFixture(fixture);
    DeviceData device;
    caps.Load(&ui, device);
    EXPECT_EQ(ui.documentRequests, std::vector<std::wstring>{L"CAP/path/clear"});
}

// The limits and flags every device without them has.
void expectDefaults(const ScanDeviceCaps& c)
{
    EXPECT_TRUE(c.lcdPanel_);
    EXPECT_TRUE(c.fileNameSettable_);
    EXPECT_FALSE(c.processedImageTransfer_);
    EXPECT_EQ(c.maxUser_, 100);
    EXPECT_EQ(c.maxUserIdLength_, 15);
    EXPECT_EQ(c.maxUserPinLength_, 4);
    EXPECT_EQ(c.maxUserGuidLength_, 16);
    EXPECT_EQ(c.maxProfileNo_, 30);
    EXPECT_EQ(c.maxProfileNameLength_, 30);
    EXPECT_EQ(c.timeOut_, 1800);
}

struct Case {
    const char* fixture;
    std::function<void(const ScanDeviceCaps&)> check;
};

} // namespace

TEST(ScanDeviceCaps, FixtureTable)
{
    const std::vector<Case> cases = {
        {"CAP.XML",
         [](const ScanDeviceCaps& c) {
             EXPECT_TRUE(c.scan2pcInfoPresent_);
             EXPECT_EQ(c.GetProductKey(), L"1A2B3C4D");
             EXPECT_EQ(c.modelCode_, L"QVR M5521cdn");
             EXPECT_EQ(joined(c.uiLanguages_), L"EN,DE,IT");
             EXPECT_TRUE(c.IsLanguageSupported(L"IT"));
             EXPECT_FALSE(c.IsLanguageSupported(L"FR"));
             EXPECT_TRUE(c.lcdPanel_);
             EXPECT_TRUE(c.dadfSupported_ && c.flatbedSupported_);
             EXPECT_EQ(c.maxUser_, 50);
             EXPECT_EQ(c.maxUserGuidLength_, 32);
             EXPECT_EQ(c.maxProfileNameLength_, 20);
             EXPECT_EQ(c.timeOut_, 600);
             EXPECT_EQ(c.postUrl_, L"/scan/ScanToPC.cgi");
             EXPECT_EQ(c.getUrl_, L"/scan/UserSelect.xml");
             EXPECT_EQ(joined(c.bookScanIds_), L"BOOKSCAN_OFF,BOOKSCAN_ON");
             EXPECT_EQ(joined(c.scanSizeIds_), L"SIZE_A4,SIZE_LETTER,SIZE_LEGAL,SIZE_A5,SIZE_CUSTOM");
             EXPECT_EQ(c.scanSizeItemsXml_.size(), 5u);
             EXPECT_EQ(joined(c.resolutionNames_), L"75 dpi,150 dpi,200 dpi,300 dpi,600 dpi");
             std::wstring v;
             EXPECT_TRUE(c.GetListDefault(CAPS_DEFAULT_FILE_FORMAT, v));
             EXPECT_EQ(v, L"FORMAT_PDF");
             EXPECT_EQ(c.GetEnumDefault(CAPS_ORIENTATION), L"PORTRAIT");
             EXPECT_EQ(c.GetEnumDefault(CAPS_QUALITY), L"QUALITY_NORMAL");
             EXPECT_TRUE(c.customSizeSupported_);
             EXPECT_EQ(
                 joined(c.GetCustomSizeLimits()),
                 L"<CustomWidth MIN=\"50\" MAX=\"216\" STEP=\"1\" STRING=\"X\" TYPE=\"INTEGER\" UNIT=\"mm\" "
                 L"FACTORY=\"210\" CURRENT=\"210\"/>,"
                 L"<CustomHeight MIN=\"50\" MAX=\"356\" STEP=\"1\" STRING=\"Y\" TYPE=\"INTEGER\" UNIT=\"mm\" "
                 L"FACTORY=\"297\" CURRENT=\"297\"/>");
             EXPECT_EQ(joined(c.sizeHiddenByOrientation_.at(L"LANDSCAPE")), L"SIZE_LEGAL,SIZE_A5");
             EXPECT_FALSE(c.IsColorAllowedForFormat(L"COLOR_MONO", L"FORMAT_JPEG"));
             EXPECT_TRUE(c.IsColorAllowedForFormat(L"COLOR_MONO", L"FORMAT_PDF"));
             EXPECT_EQ(c.GetDependenciesXml().rfind(L"<Dependencies><ScanSize><Hide>", 0), 0u);
         }},
        {"none.xml",
         [](const ScanDeviceCaps& c) {
             expectDefaults(c);
             EXPECT_FALSE(c.scan2pcInfoPresent_);
             EXPECT_EQ(c.GetProductKey(), L"0A0B0C0D");
             EXPECT_TRUE(c.scanSizeIds_.empty() && c.fileFormatIds_.empty() && c.scanColorIds_.empty());
             EXPECT_TRUE(c.originalTypeNames_.empty() && c.qualityNames_.empty());
             EXPECT_TRUE(c.IsLanguageSupported(L"XX")) << "no language element: every language";
             EXPECT_FALSE(c.customSizeSupported_);
         }},
        {"missing.xml", [](const ScanDeviceCaps& c) { expectDefaults(c); }},
        {"", [](const ScanDeviceCaps& c) { expectDefaults(c); }},
        {"languages-unsupported.xml",
         [](const ScanDeviceCaps& c) {
             EXPECT_EQ(joined(c.uiLanguages_), L"EN");
             EXPECT_FALSE(c.IsLanguageSupported(L"DE"));
         }},
        {"languages.xml",
         [](const ScanDeviceCaps& c) {
             // A child without isSupported or without ID supports nothing, whatever came before it.
             EXPECT_EQ(joined(c.uiLanguages_), L"EN,DE");
         }},
        {"flatbed.xml",
         [](const ScanDeviceCaps& c) {
             EXPECT_FALSE(c.lcdPanel_) << "a panel of another kind";
             EXPECT_TRUE(c.processedImageTransfer_);
             EXPECT_FALSE(c.fileNameSettable_);
             EXPECT_TRUE(c.flatbedSupported_);
             EXPECT_FALSE(c.dadfSupported_);
             EXPECT_EQ(c.maxProfileNo_, 5);
         }},
        {"duplicate-ids.xml",
         [](const ScanDeviceCaps& c) {
             EXPECT_FALSE(c.lcdPanel_) << "UIType without Value";
             EXPECT_EQ(c.maxUser_, 0);
             EXPECT_EQ(c.maxUserIdLength_, 0);
             EXPECT_EQ(c.timeOut_, -42);
             EXPECT_TRUE(c.fileNameSettable_) << "\"False\" is neither spelling";
             EXPECT_EQ(joined(c.bookScanIds_), L"BOOKSCAN_ON");
             EXPECT_EQ(joined(c.scanOrientationIds_), L"ORIENTATION_UPRIGHT,");
             EXPECT_EQ(joined(c.scanSizeNames_), L"SIZE_A4");
             EXPECT_EQ(joined(c.scanColorNames_), L"COLOR_TRUE,Gray");
             EXPECT_EQ(joined(c.originalTypeIds_), L"ORIGINAL_TEXT,ORIGINAL_PHOTO,ORIGINAL_TEXT,ORIGINAL_X");
             EXPECT_EQ(c.originalTypeNames_.at(L"ORIGINAL_TEXT"), L"Text");
             EXPECT_EQ(c.originalTypeNames_.at(L"ORIGINAL_PHOTO"), L"");
             std::wstring v = L"kept";
             EXPECT_FALSE(c.GetListDefault(CAPS_DEFAULT_SCAN_COLOR, v));
             EXPECT_EQ(v, L"kept");
             EXPECT_EQ(c.GetEnumDefault(110), L"");
             ASSERT_EQ(c.colorHiddenByFormat_.size(), 1u) << "empty lists and conditions store nothing";
             EXPECT_EQ(joined(c.colorHiddenByFormat_.at(L"FORMAT_JPEG")), L"COLOR_GRAY");
             EXPECT_TRUE(c.IsColorAllowedForFormat(L"COLOR_TRUE", L"FORMAT_JPEG"));
             EXPECT_FALSE(c.IsColorAllowedForFormat(L"COLOR_GRAY", L"FORMAT_JPEG"));
             EXPECT_TRUE(c.IsColorAllowedForFormat(L"COLOR_GRAY", L"FORMAT_TIFF"));
             EXPECT_FALSE(c.IsColorAllowedForFormat(L"COLOR_MONO", L"FORMAT_TIFF"));
         }},
        {"two-custom-sizes.xml",
         [](const ScanDeviceCaps& c) {
             EXPECT_EQ(
                 joined(c.GetCustomSizeLimits()),
                 L"<CustomWidth MIN=\"10\" MAX=\"1\" STEP=\"1\" STRING=\"X\" TYPE=\"INTEGER\" UNIT=\"\" "
                 L"FACTORY=\"100\" CURRENT=\"100\"/>,"
                 L"<CustomHeight MIN=\"20\" MAX=\"400\" STEP=\"1\" STRING=\"Y\" TYPE=\"INTEGER\" UNIT=\"\" "
                 L"FACTORY=\"0\" CURRENT=\"0\"/>");
             std::wstring v;
             EXPECT_TRUE(c.GetListDefault(CAPS_DEFAULT_SCAN_SIZE, v));
             EXPECT_EQ(v, L"SIZE_CUSTOM");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        ScanDeviceCaps caps;
        load(caps, c.fixture);
        c.check(caps);
    }
}

TEST(ScanDeviceCaps, SecondLoadKeepsNothingOfTheFirst)
{
    ScanDeviceCaps caps;
    load(caps, "CAP.XML");
    ASSERT_FALSE(caps.GetDependenciesXml().empty());
    load(caps, "none.xml");
    EXPECT_EQ(caps.postUrl_, L"");
    EXPECT_EQ(caps.getUrl_, L"");
    EXPECT_EQ(caps.modelCode_, L"");
    EXPECT_EQ(caps.GetDependenciesXml(), L"");
    EXPECT_TRUE(caps.colorHiddenByFormat_.empty());
    EXPECT_FALSE(caps.dadfSupported_ || caps.flatbedSupported_ || caps.customSizeSupported_);
    EXPECT_TRUE(caps.GetCustomSizeLimits().empty());
    // Without a UI manager the path stays.
    DeviceData device;
    caps.Load(nullptr, device);
    EXPECT_EQ(caps.GetProductKey(), L"0A0B0C0D");
}

TEST(ScanOptionLists, FragmentsAreExact)
{
    ScanDeviceCaps full;
    load(full, "CAP.XML");
    std::wstring sizes = full.GetScanSizesXml();
    EXPECT_EQ(
        sizes.rfind(
            L"<scansizes><scansize id=\"SIZE_A4\" HEIGHT=\"297\" STRING=\"A4\" WIDTH=\"210\">A4</scansize>",
            0),
        0u);
    EXPECT_NE(
        sizes.find(
            L"<scansize id=\"SIZE_CUSTOM\" DefaultHeight=\"297\" DefaultWidth=\"210\" HeightMAX=\"356\" "
            L"HeightMIN=\"50\" STRING=\"Custom\" UNIT=\"mm\" WidthMAX=\"216\" WidthMIN=\"50\">Custom"
            L"</scansize></scansizes>"),
        std::wstring::npos);
    EXPECT_EQ(
        full.GetImageTypesXml(),
        L"<imagetypes><imagetype id=\"COLOR_TRUE\">Color</imagetype><imagetype id=\"COLOR_GRAY\">Grayscale"
        L"</imagetype><imagetype id=\"COLOR_256\">256 Colors</imagetype><imagetype id=\"COLOR_MONO\">Black "
        L"&amp; White</imagetype></imagetypes>");
    EXPECT_EQ(
        full.GetEnumOptionsXml(CAPS_ORIENTATION),
        L"<OrientationsP><OrientationP id=\"PORTRAIT\">Portrait</OrientationP><OrientationP id=\"LANDSCAPE\">"
        L"Landscape</OrientationP></OrientationsP>");
    EXPECT_EQ(full.GetEnumOptionsXml(115), L"");

    ScanDeviceCaps odd;
    load(odd, "duplicate-ids.xml");
    // Code-unit order: upper case before lower case; no STRING, no content.
    EXPECT_EQ(odd.GetScanSizesXml(),
              L"<scansizes><scansize id=\"SIZE_A4\" Zeta=\"z\" note=\"n\"/></scansizes>");
    EXPECT_EQ(odd.GetImageFormatTypesXml(), L"<imageformattypes></imageformattypes>");
    EXPECT_EQ(
        odd.GetImageTypesXml(),
        L"<imagetypes><imagetype id=\"COLOR_TRUE\">COLOR_TRUE</imagetype><imagetype id=\"COLOR_GRAY\">Gray"
        L"</imagetype></imagetypes>");
    EXPECT_EQ(odd.GetResolutionsXml(), L"");
    // A repeated item twice with the first text; "_HOLDER_" in a text becomes the item name too.
    EXPECT_EQ(odd.GetEnumOptionsXml(CAPS_ORIGINAL_TYPE),
              L"<OriginalTypes><OriginalType id=\"ORIGINAL_TEXT\">Text</OriginalType><OriginalType "
              L"id=\"ORIGINAL_PHOTO\"></OriginalType><OriginalType id=\"ORIGINAL_TEXT\">Text</OriginalType>"
              L"<OriginalType id=\"ORIGINAL_X\">a OriginalType &amp; b</OriginalType></OriginalTypes>");
    EXPECT_EQ(odd.GetEnumOptionsXml(CAPS_QUALITY), L"");

    ScanDeviceCaps none;
    load(none, "none.xml");
    EXPECT_EQ(none.GetScanSizesXml(), L"");
    EXPECT_EQ(none.GetImageTypesXml(), L"");

    CapsTextMap names{{L"OTHER", L"kept"}, {L"FORMAT_PDF", L"old"}};
    full.GetImageFormatNames(names);
    EXPECT_EQ(names.size(), 7u);
    EXPECT_EQ(names[L"FORMAT_PDF"], L"PDF");
    EXPECT_EQ(names[L"OTHER"], L"kept");
    EXPECT_EQ(ScanDeviceCaps::BuildHolderItems({L"a", L"missing", L"b"}, {{L"a", L"1"}, {L"b", L"<2>"}}),
              L"<_HOLDER_ id=\"a\">1</_HOLDER_><_HOLDER_ id=\"b\">&lt;2&gt;</_HOLDER_>");
}

TEST(OutputFormatTable, ExtensionsAndEntries)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {{L"FORMAT_JPEG", L".jpg"},
                                                               {L"jpg", L".jpg"},
                                                               {L"pdf and tiff", L".pdf"},
                                                               {L"FORMAT_M_TIFF", L".tif"},
                                                               {L"FORMAT_BMP", L".bmp"},
                                                               {L"FORMAT_PNG", L".png"},
                                                               {L"XPS", L".xps"},
                                                               {L"OCR_53_47", L".pdf"},
                                                               {L"47", L".csv"},
                                                               {L"44", L".doc"},
                                                               {L"35", L".html"},
                                                               {L"29", L".rtf"},
                                                               {L"52", L".txt"},
                                                               {L"FORMAT_PCX", L".jpg"},
                                                               {L"", L".jpg"}};
    for (auto [format, extension] : cases)
        EXPECT_EQ(GetFileExtension(format), extension) << format;

    TestUIManager ui;
    ScanProfileMgr* mgr = freshManager(ui, "CAP.XML");
    OutputFormatTable table{{L"stale", {}}};
    mgr->BuildOutputFormatTable(table);
    ASSERT_EQ(table.size(), 6u) << "without OCR only image formats";
    for (const auto& [key, entry] : table) {
        EXPECT_EQ(key, L"IMG_" + entry.id);
        EXPECT_EQ(entry.kind, 1);
        EXPECT_TRUE(entry.quality.empty());
    }
    EXPECT_EQ(table.at(L"IMG_FORMAT_M_PDF").name, L"Multi-page PDF");
    EXPECT_FALSE(IsOcrFormat(L"FORMAT_PDF"));
    ScanProfileMgr::DestroyInstance();
}
