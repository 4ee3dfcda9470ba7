// The watermark record's forms and the page form's labels.
#include "pcscan_fixture.h"

#include "pcscan/ProfileLabels.h"
#include "pcscan/WatermarkInfo.h"

#include <gtest/gtest.h>

using namespace pcscantest;

TEST(WatermarkInfo, CodesNamesAndBothForms)
{
    TestUIManager ui;
    ui.localize.prefix = L"de:";
    ScanProfileMgr* mgr = freshManager(ui, "CAP.XML");
    const std::pair<const wchar_t*, const wchar_t*> styles[] = {
        {L"0", L"Normal"}, {L"2", L"Italic"}, {L"3", L"Bold Italic"}, {L"Italic", L"Italic"}, {L"7", L"7"}};
    for (auto [read, name] : styles) {
        WatermarkInfo w;
        w.ReadInfoXml(std::wstring(L"<info><style>") + read + L"</style><angle><type>" + read +
                      L"</type></angle></info>");
        EXPECT_EQ(w.style, name) << read;
        EXPECT_NE(w.GetInfoXml().find(std::wstring(L"<style>") + name + L"</style>"), std::wstring::npos);
    }
    WatermarkInfo angle;
    angle.ReadInfoXml(L"<info><angle><type>1</type></angle></info>");
    EXPECT_EQ(angle.angleType, L"Vertical");
    angle.ReadInfoXml(L"<info><angle><type>Sideways</type></angle></info>");
    EXPECT_EQ(angle.angleType, L"Sideways") << "neither a code nor a name reads back unchanged";

    WatermarkInfo w;
    w.selected = L"R&D <draft>";
    w.texts = {L"R&D <draft>", L"Top \"secret\""};
    w.font = L"Sans";
    w.size = L"48";
    w.color = L"#808080";
    w.style = L"Bold";
    w.shade = L"50";
    w.angleType = L"Defined";
    w.angleAmount = L"45";
    w.firstPageOnly = true;
    EXPECT_EQ(
        w.GetInfoXml(),
        L"<info><texts><selected>R&amp;D &lt;draft&gt;</selected><text>R&amp;D &lt;draft&gt;</text><text>Top "
        L"\"secret\"</text></texts><font>Sans</font><size>48</size><color>#808080</color><style>Bold</style>"
        L"<shade>50</shade><angle><type>Defined</type><amount>45</amount><angleamount CURRENT=\"45\" "
        L"FACTORY=\"0\" MAX=\"360\" MIN=\"0\" STEP=\"1\" STRING=\"Custom\" TYPE=\"INTEGER\"/></angle>"
        L"<imagefile></imagefile><firstpageonly>1</firstpageonly></info>");
    // The page form: translated names, the page's attribute order, flatbed disables the first-page flag.
    EXPECT_NE(
        w.GetPageInfoXml().find(L"<style>de:Bold</style><shade>50</shade><angle><type>de:Defined</type>"
                                L"<amount>45</amount><angleamount TYPE=\"INTEGER\" STRING=\"Custom\" "
                                L"CURRENT=\"45\" FACTORY=\"0\" MAX=\"360\" MIN=\"0\" STEP=\"1\"/></angle>"
                                L"<imagefile></imagefile><firstpageonly disable=\"true\">1</firstpageonly>"),
        std::wstring::npos)
        << plat::toUtf8(w.GetPageInfoXml());
    mgr->caps_.flatbedSupported_ = false;
    EXPECT_NE(w.GetPageInfoXml().find(L"<firstpageonly disable=\"false\">1</firstpageonly>"),
              std::wstring::npos);

    WatermarkInfo back;
    back.texts = {L"old"};
    back.style = L"old";
    back.ReadInfoXml(w.GetInfoXml());
    EXPECT_EQ(back.selected, w.selected);
    EXPECT_EQ(back.texts, w.texts) << "\"&\" survives a write and a read";
    EXPECT_TRUE(back.firstPageOnly);
    back.ReadInfoXml(L"<info><texts><selected>s</selected></texts></info>");
    EXPECT_TRUE(back.texts.empty());
    EXPECT_EQ(back.style, L"") << "a missing style element empties the style";
    EXPECT_EQ(back.font, L"Sans") << "other members keep their value";
    EXPECT_FALSE(back.firstPageOnly);
    back.ReadInfoXml(L"<info>");
    EXPECT_EQ(back.selected, L"s");

    ScanProfile p(mgr->profileTemplate_);
    ApplyWatermarkXml(
        &p, L"<watermark><type>image</type><info><imagefile>/p/a&amp;b.png</imagefile></info></watermark>");
    EXPECT_EQ(p.watermark.type, L"image");
    EXPECT_EQ(p.watermark.imageFile, L"/p/a&b.png");
    ApplyWatermarkXml(nullptr, L"<watermark/>");
    EXPECT_EQ(GetWatermarkXml(nullptr), L"");
    std::wstring element = GetWatermarkXml(&p);
    EXPECT_EQ(
        element.rfind(L"<watermark LABEL=\"de:Watermark\"><enabled>0</enabled><type>image</type><info>", 0),
        0u)
        << plat::toUtf8(element);
    ScanProfileMgr::DestroyInstance();
}

TEST(ProfileLabels, AttributesInTheUsersLanguage)
{
    TestUIManager ui;
    ScanProfileMgr* mgr = freshManager(ui, "flatbed.xml");
    MsXmlWrapper doc(
        L"<profile><basic LABEL='old'><format/></basic><imagesetup><imageadjustment><autorotation "
        L"keep='1'/></imageadjustment></imagesetup></profile>",
        false);
    AddProfileLabels(doc);
    std::wstring v;
    doc.SelectAttribute(L"/profile/basic", L"LABEL", v);
    EXPECT_EQ(v, L"Scan Settings") << "an existing label is replaced";
    XmlAttributeMap attrs;
    MsXmlWrapper::GetAttributes(doc.SelectFirst(L"//autorotation"), attrs);
    EXPECT_EQ(attrs, (XmlAttributeMap{{L"AUTO", L"Auto"},
                                      {L"LABEL", L"Auto Rotation"},
                                      {L"LANDSCAPE", L"Landscape"},
                                      {L"PORTRAIT", L"Portrait"},
                                      {L"keep", L"1"}}));
    attrs.clear();
    MsXmlWrapper::GetAttributes(doc.SelectFirst(L"//format"), attrs);
    EXPECT_EQ(attrs, (XmlAttributeMap{{L"LABEL", L"Format"}, {L"QUALITY", L"Quality"}}));

    // A device without original types: no such label, the others as usual.
    ScanProfile p(mgr->profileTemplate_);
    p.ReadXml(mgr->profileTemplate_);
    MsXmlWrapper page(p.GetPageXml(), false);
    EXPECT_EQ(page.SelectFirst(L"//*[@LABEL='Original Type']"), nullptr);
    v.clear();
    page.SelectAttribute(L"/profile/imagesetup/imageadjustment/blankpagedetection", L"SEPERATE", v);
    EXPECT_EQ(v, L"Seperated Files");
    page.SelectAttribute(L"/profile/basic/actionaftersaving", L"NONE", v);
    EXPECT_EQ(v, L"None");
    ScanProfileMgr::DestroyInstance();
}
