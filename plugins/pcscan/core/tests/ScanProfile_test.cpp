// The profile record's reader and its two writers over the shipped template, for devices of the
// simulated device's fixtures.
#include "pcscan_fixture.h"

#include "pcscan/ScanProfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace pcscantest;

namespace {

// A document's text, attribute or presence by XPath.
struct Doc {
    explicit Doc(const std::wstring& xml) : w(xml, false) {}
    std::wstring text(const wchar_t* path) const
    {
        std::wstring v = L"#none";
        w.SelectText(path, v);
        return v;
    }
    std::wstring attr(const wchar_t* path, const wchar_t* name) const
    {
        std::wstring v = L"#none";
        w.SelectAttribute(path, name, v);
        return v;
    }
    bool has(const wchar_t* path) const { return w.SelectFirst(path) != nullptr; }
    // The name of the last child element of a node.
    std::string lastChild(const wchar_t* path) const
    {
        xmlNode* n = w.SelectFirst(path);
        return n && n->last ? plat::xml::nameOf(n->last) : "";
    }
    MsXmlWrapper w;
};

// A profile of the manager's template read from it.
ScanProfile fromTemplate(ScanProfileMgr* mgr)
{
    ScanProfile p(mgr->profileTemplate_);
    p.ReadXml(mgr->profileTemplate_);
    return p;
}

// The template without the text (an element or an attribute).
std::wstring without(const std::wstring& text, const std::wstring& part)
{
    std::wstring out = text;
    std::size_t at = out.find(part);
    if (at != std::wstring::npos)
        out.erase(at, part.size());
    return out;
}

struct Case {
    const char* what;
    const char* device;
    std::function<void(ScanProfileMgr*)> run;
};

} // namespace

TEST(ScanProfile, EdgeCaseTable)
{
    const std::vector<Case> cases = {
        {"page form fills an empty listed option with the device default, the stored form leaves it empty",
         "CAP.XML",
         [](ScanProfileMgr* mgr) {
             ScanProfile p = fromTemplate(mgr);
             p.originalType.clear();
             Doc stored(p.GetStoredXml());
             EXPECT_EQ(stored.text(L"/profile/basic/OriginalType"), L"");
             EXPECT_EQ(p.originalType, L"");
             Doc page(p.GetPageXml());
             EXPECT_EQ(page.text(L"/profile/basic/OriginalType"), L"ORIGINAL_TEXT_PHOTO");
             EXPECT_EQ(page.lastChild(L"/profile/basic"), "Quality") << "the four options are appended";
             EXPECT_EQ(p.originalType, L"ORIGINAL_TEXT_PHOTO");
         }},
        {"a device without original types: none written, none read", "flatbed.xml",
         [](ScanProfileMgr* mgr) {
             ScanProfile p = fromTemplate(mgr);
             p.originalType = L"kept";
             p.ReadXml(L"<profile><basic><OriginalType>ORIGINAL_TEXT</OriginalType></basic></profile>");
             EXPECT_EQ(p.originalType, L"kept");
             EXPECT_FALSE(Doc(p.GetStoredXml()).has(L"/profile/basic/OriginalType"));
             EXPECT_FALSE(Doc(p.GetPageXml()).has(L"/profile/basic/OriginalType"));
         }},
        {"reader: an empty option element is empty, a missing one the device default; fixed defaults",
         "CAP.XML",
         [](ScanProfileMgr* mgr) {
             ScanProfile p(mgr->profileTemplate_);
             p.ReadXml(L"<profile><basic><OriginalType/><imagetype>COLOR_GRAY</imagetype></basic>"
                       L"<imagesetup><enhancements><descreen>true</descreen><fringescreen>1</fringescreen>"
                       L"</enhancements></imagesetup></profile>");
             EXPECT_EQ(p.originalType, L"");
             EXPECT_EQ(p.darkness, L"DARKNESS_NORMAL");
             EXPECT_EQ(p.defaultQuality, L"50");
             EXPECT_EQ(p.selectedFormat, L"FORMAT_JPEG");
             EXPECT_FALSE(p.descreen) << "only \"1\" is true";
             EXPECT_TRUE(p.fringeScreen);
             p.ReadXml(L"<profile><basic><format><quality>70</quality><type supported='0'>FORMAT_BMP</type>"
                       L"<type supported='1'>FORMAT_TIFF</type></format></basic></profile>");
             EXPECT_EQ(p.defaultQuality, L"50") << "a value read before stays";
             ScanProfile q(mgr->profileTemplate_);
             q.ReadXml(L"<profile><basic><format><quality>70</quality><type supported='0'>FORMAT_BMP</type>"
                       L"<type supported='1'>FORMAT_TIFF</type></format></basic></profile>");
             EXPECT_EQ(q.defaultQuality, L"70");
             EXPECT_EQ(q.selectedFormat, L"FORMAT_TIFF");
             q.ReadXml(L"<profile");
             EXPECT_EQ(q.defaultQuality, L"70") << "a text that does not parse changes nothing";
         }},
        {"colour not allowed and no device default: kept, not supported", "duplicate-ids.xml",
         [](ScanProfileMgr* mgr) {
             ScanProfile p = fromTemplate(mgr);
             p.imageType = L"COLOR_GRAY";
             p.selectedFormat = L"FORMAT_JPEG";
             Doc page(p.GetPageXml());
             EXPECT_EQ(page.text(L"/profile/basic/imagetype"), L"COLOR_GRAY");
             EXPECT_EQ(page.attr(L"/profile/basic/imagetype", L"supported"), L"0");
         }},
        {"unsupported values with device defaults: the page form takes the defaults", "CAP.XML",
         [](ScanProfileMgr* mgr) {
             ScanProfile p = fromTemplate(mgr);
             p.resolution = L"DPI_1200";
             p.scanSize = L"SIZE_B4";
             p.imageType = L"COLOR_MONO";
             p.selectedFormat = L"FORMAT_JPEG";
             Doc stored(p.GetStoredXml());
             EXPECT_EQ(stored.text(L"/profile/basic/resolution"), L"DPI_1200");
             EXPECT_EQ(stored.attr(L"/profile/basic/resolution", L"supported"), L"0");
             Doc page(p.GetPageXml());
             EXPECT_EQ(page.text(L"/profile/basic/resolution"), L"DPI_300");
             EXPECT_EQ(page.attr(L"/profile/basic/resolution", L"supported"), L"1");
             EXPECT_EQ(page.text(L"/profile/basic/scansize/type"), L"SIZE_A4");
             EXPECT_EQ(page.text(L"/profile/basic/imagetype"), L"COLOR_TRUE");
             EXPECT_EQ(page.attr(L"/profile/basic/imagetype", L"supported"), L"1");
             EXPECT_EQ(p.resolution, L"DPI_300") << "the record holds what the page form chose";
         }},
        {"formats: the selected one marked, empty JPEG and PDF qualities take the default", "CAP.XML",
         [](ScanProfileMgr* mgr) {
             ScanProfile p = fromTemplate(mgr);
             p.selectedFormat = L"FORMAT_TIFF";
             p.defaultQuality = L"50";
             ASSERT_TRUE(p.SetFormatQuality(L"FORMAT_M_PDF", L"80"));
             std::wstring xml = p.GetStoredXml();
             EXPECT_NE(xml.find(L"<type id=\"FORMAT_JPEG\"><quality>50</quality></type>"), std::wstring::npos)
                 << plat::toUtf8(xml);
             EXPECT_NE(xml.find(L"<type id=\"FORMAT_M_PDF\"><quality>80</quality></type>"),
                       std::wstring::npos);
             EXPECT_NE(xml.find(L"<type id=\"FORMAT_TIFF\" isSelected=\"1\"/>"), std::wstring::npos);
             EXPECT_EQ(Doc(xml).attr(L"/profile", L"supported"), L"1");
             std::wstring q;
             EXPECT_TRUE(p.GetFormatQuality(L"FORMAT_JPEG", q));
             EXPECT_EQ(q, L"50");
             p.selectedFormat = L"FORMAT_XPS";
             Doc other(p.GetStoredXml());
             EXPECT_EQ(other.attr(L"/profile", L"supported"), L"0");
             EXPECT_FALSE(other.has(L"/profile/basic/format/type[@isSelected]"));
             // Read back: each format takes its quality; a type of no format is ignored.
             ScanProfile r(mgr->profileTemplate_);
             r.ReadXml(L"<profile><basic><format><type id='FORMAT_M_PDF'><quality>80</quality></type>"
                       L"<type id='FORMAT_XYZ'><quality>1</quality></type></format></basic></profile>");
             EXPECT_TRUE(r.GetFormatQuality(L"FORMAT_M_PDF", q));
             EXPECT_EQ(q, L"80");
             EXPECT_FALSE(r.GetFormatQuality(L"FORMAT_XYZ", q));
         }},
        {"format qualities by key, image entry before OCR entry", "CAP.XML",
         [](ScanProfileMgr* mgr) {
             ScanProfile p = fromTemplate(mgr);
             p.formats[L"OCR_FORMAT_PDF"] = OutputFormatEntry{L"FORMAT_PDF", L"PDF text", 2, {}};
             p.formats[L"OCR_FORMAT_RTF"] = OutputFormatEntry{L"FORMAT_RTF", L"RTF", 2, {}};
             EXPECT_TRUE(p.SetFormatQuality(L"FORMAT_PDF", L"90"));
             EXPECT_EQ(p.formats[L"IMG_FORMAT_PDF"].quality, L"90");
             EXPECT_EQ(p.formats[L"OCR_FORMAT_PDF"].quality, L"");
             EXPECT_TRUE(p.SetFormatQuality(L"FORMAT_RTF", L"10"));
             EXPECT_EQ(p.formats[L"OCR_FORMAT_RTF"].quality, L"10");
             OutputFormatTable before = p.formats;
             EXPECT_FALSE(p.SetFormatQuality(L"FORMAT_NONE", L"1"));
             std::wstring q = L"kept";
             EXPECT_FALSE(p.GetFormatQuality(L"FORMAT_NONE", q));
             EXPECT_EQ(q, L"kept");
             EXPECT_EQ(p.formats.size(), before.size());
             // An OCR format and an image format of one id: one element, the later entry's quality.
             p.formats[L"OCR_FORMAT_PDF"].quality = L"";
             p.formats[L"OCR_FORMAT_RTF"].quality = L"";
             std::wstring xml = p.GetStoredXml();
             // The later entry is the OCR one, whose empty PDF quality took the default quality.
             EXPECT_NE(xml.find(L"<type id=\"FORMAT_PDF\" isSelected=\"1\"><quality>50</quality></type>"),
                       std::wstring::npos);
             EXPECT_EQ(p.formats[L"OCR_FORMAT_PDF"].quality, L"50");
             EXPECT_NE(xml.find(L"<type id=\"FORMAT_RTF\"/>"), std::wstring::npos)
                 << "an OCR format without quality";
         }},
        {"a template without displayname: the stored form gains the internal name, the page form none",
         "CAP.XML",
         [](ScanProfileMgr* mgr) {
             ScanProfile p(without(mgr->profileTemplate_, L" displayname=\"Default\""));
             p.name = L"Mine~1";
             p.displayName = L"Mine";
             EXPECT_EQ(Doc(p.GetStoredXml()).attr(L"/profile", L"displayname"), L"Mine~1");
             EXPECT_EQ(Doc(p.GetPageXml()).attr(L"/profile", L"displayname"), L"#none");
             ScanProfile q(mgr->profileTemplate_);
             q.name = L"Mine~1";
             EXPECT_EQ(Doc(q.GetPageXml()).attr(L"/profile", L"displayname"), L"Mine~1")
                 << "empty display name";
         }},
        {"custom size: the device's limit elements with the profile's values", "two-custom-sizes.xml",
         [](ScanProfileMgr* mgr) {
             ScanProfile p = fromTemplate(mgr);
             p.customWidth.clear();
             p.customHeight = L"210";
             Doc stored(p.GetStoredXml());
             EXPECT_EQ(stored.attr(L"/profile/basic/scansize/CustomWidth", L"CURRENT"), L"100");
             EXPECT_EQ(stored.attr(L"/profile/basic/scansize/CustomWidth", L"MAX"), L"1");
             EXPECT_EQ(stored.attr(L"/profile/basic/scansize/CustomHeight", L"CURRENT"), L"210");
             EXPECT_EQ(stored.lastChild(L"/profile/basic/scansize"), "CustomHeight");
             EXPECT_EQ(p.customWidth, L"100");
             Doc page(p.GetPageXml());
             EXPECT_EQ(page.attr(L"/profile/basic/scansize/CustomHeight", L"CURRENT"), L"210");
             EXPECT_TRUE(page.has(L"/profile/basic/scansize/CustomWidth[@UNIT='']"));
         }},
        {"flatbed: blank page detection disabled, added to the template", "flatbed.xml",
         [](ScanProfileMgr* mgr) {
             ScanProfile p = fromTemplate(mgr);
             Doc page(p.GetPageXml());
             EXPECT_EQ(page.attr(L"/profile/imagesetup/imageadjustment/blankpagedetection", L"disable"),
                       L"true");
             EXPECT_EQ(page.attr(L"/profile/imagesetup/imageadjustment/autorotation/ltor", L"new"), L"1");
             EXPECT_EQ(page.attr(L"/profile/basic/duplex", L"supported"), L"0");
             EXPECT_FALSE(Doc(p.GetStoredXml()).has(L"//blankpagedetection[@disable]"));
         }},
        {"a template that does not parse writes nothing", "CAP.XML",
         [](ScanProfileMgr*) {
             ScanProfile p(L"<profile>");
             p.name = L"x";
             EXPECT_EQ(p.GetStoredXml(), L"");
             EXPECT_EQ(p.GetPageXml(), L"");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestUIManager ui;
        ScanProfileMgr* mgr = freshManager(ui, c.device);
        ASSERT_FALSE(mgr->profileTemplate_.empty());
        c.run(mgr);
    }
    ScanProfileMgr::DestroyInstance();
}

namespace {

// Compares a written form with its golden file; QVR_UPDATE_GOLDEN=1 writes the file instead.
void expectGolden(const std::wstring& xml, const std::string& name)
{
    const std::string file = std::string(QVR_PCSCAN_GOLDEN) + "/" + name;
    if (std::getenv("QVR_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(file, std::ios::binary) << plat::toUtf8(xml) << "\n";
        return;
    }
    EXPECT_EQ(plat::toUtf8(xml) + "\n", readFile(file)) << name;
}

} // namespace

TEST(ScanProfile, GoldenFormsForTwoDevices)
{
    for (const char* device : {"CAP.XML", "flatbed.xml"}) {
        SCOPED_TRACE(device);
        TestUIManager ui;
        ui.localize.prefix = L"de:";
        ScanProfileMgr* mgr = freshManager(ui, device);
        ScanProfile p = fromTemplate(mgr);
        p.name = L"Invoices~1";
        p.displayName = L"Invoices & <Bills>";
        p.saveTo = L"/home/user/Documents/Scan";
        p.imageType = L"COLOR_MONO";
        p.selectedFormat = L"FORMAT_JPEG";
        p.duplex = L"DUPLEX_LONGEDGE";
        p.descreen = true;
        p.watermarkEnabled = true;
        p.watermark.style = L"Bold";
        p.watermark.angleType = L"Vertical";
        p.watermark.texts.push_back(L"R&D");
        const std::string base = std::string(device) == "CAP.XML" ? "full" : "flatbed";
        expectGolden(p.GetStoredXml(), base + "-stored.xml");
        expectGolden(p.GetPageXml(), base + "-page.xml");
    }
    ScanProfileMgr::DestroyInstance();
}
