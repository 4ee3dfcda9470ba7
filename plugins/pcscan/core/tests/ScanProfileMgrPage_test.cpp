// The settings page's data document: its rows in order, the translated lists, the flags of the
// device and of the page, and the page forms of the profiles.
#include "pcscan_fixture.h"

#include "pcscan/SaveButtonFlag.h"

#include <gtest/gtest.h>

using namespace pcscantest;

namespace {

// The names of the root's children in order.
std::wstring childNames(const std::wstring& xml)
{
    MsXmlWrapper doc(xml, false);
    std::wstring out;
    for (xmlNode* c : plat::xml::childElements(plat::xml::rootElement(doc.GetDocument().get())))
        out += (out.empty() ? L"" : L",") + plat::fromUtf8(plat::xml::nameOf(c));
    return out;
}

// A manager with the first configuration of a device.
ScanProfileMgr* firstConfiguration(TestUIManager& ui, const std::string& fixture)
{
    ScanProfileMgr* mgr = freshManager(ui, fixture);
    mgr->SetConfigFile(L"192.168.0.9", L"");
    mgr->Load();
    return mgr;
}

const wchar_t* const kConfiguredLists =
    L"<ocrlanguages><language id=\"English\">English</language><language id=\"German\">German</language>"
    L"<language id=\"French\">French</language><language id=\"Italian\">Italian</language><language "
    L"id=\"Spanish\">Spanish</language></ocrlanguages><ADF_Duplex_Settings><setting id=\"DUPLEX_OFF\">Off"
    L"</setting><setting id=\"DUPLEX_LONG\">Long Edge</setting><setting id=\"DUPLEX_SHORT\">Short Edge"
    L"</setting></ADF_Duplex_Settings><RotaionTypes><type id=\"ROTATION_LTR\">Left to Right</type><type "
    L"id=\"ROTATION_RTL\">Right to Left</type></RotaionTypes>";

} // namespace

TEST(ScanProfileMgrPage, FlatbedDeviceRowsAndFlagsExactly)
{
    TestUIManager ui;
    ScanProfileMgr* mgr = firstConfiguration(ui, "flatbed.xml");
    SaveButtonFlag::Set(false);
    const std::wstring page = mgr->GetPageXml();
    const std::wstring head =
        L"<pcscansettings><applicationlist><application id=\"defaultapp\"><name>Default Program</name>"
        L"</application></applicationlist><imagetypes><imagetype id=\"COLOR_TRUE\">Color</imagetype>"
        L"<imagetype id=\"COLOR_GRAY\">Grayscale</imagetype></imagetypes><resolutions><resolution "
        L"id=\"DPI_100\">100 dpi</resolution><resolution id=\"DPI_200\">200 dpi</resolution></resolutions>"
        L"<scansizes><scansize id=\"SIZE_LETTER\" STRING=\"Letter\">Letter</scansize><scansize "
        L"id=\"SIZE_A4\" "
        L"STRING=\"A4\">A4</scansize></scansizes><imageformattypes><type id=\"FORMAT_JPEG\">JPEG</type><type "
        L"id=\"FORMAT_PDF\">PDF</type></imageformattypes>" +
        std::wstring(kConfiguredLists) +
        L"<selected name=\"My Documents~1\"/><DeviceUIType Value=\"NON_LCD\"/><showbrowsefolderonly "
        L"Value=\"TRUE\"/><HideImageTab Value=\"TRUE\"/><tab name=\"\"/><savebutton status=\"true\"/>"
        L"<profiles><profile name=\"My Documents~1\"";
    EXPECT_EQ(page.substr(0, head.size()), head);
    MsXmlWrapper doc(page, false);
    ASSERT_TRUE(doc.IsLoaded());
    EXPECT_EQ(plat::xml::selectAll(doc.GetDocument().get(), "/pcscansettings/profiles/profile").size(), 1u)
        << "the default profile is not listed";
    EXPECT_EQ(ui.localize.xmlCalls, std::vector<std::wstring>{L"STRING/scansizes/0/4"});
    ScanProfileMgr::DestroyInstance();
}

TEST(ScanProfileMgrPage, FullDeviceTranslatedListsSaveButtonAndEmptyProfiles)
{
    TestUIManager ui;
    ui.localize.translations = {
        {L"dpi", L"ppp"}, {L"Color", L"Farbe"}, {L"Portrait", L"Hochformat"}, {L"Off", L"Aus"}};
    ScanProfileMgr* mgr = firstConfiguration(ui, "CAP.XML");
    mgr->selectedTabName_ = L"imagesetup";
    mgr->selectedProfileName_ = L"a\"b<c";
    SaveButtonFlag::Set(true);
    std::wstring page = mgr->GetPageXml();
    SaveButtonFlag::Set(false);
    EXPECT_EQ(childNames(page),
              L"applicationlist,Dependencies,imagetypes,resolutions,OriginalTypes,Qualities,"
              L"DarknessN,OrientationsP,scansizes,imageformattypes,ocrlanguages,"
              L"ADF_Duplex_Settings,RotaionTypes,selected,DeviceUIType,showbrowsefolderonly,"
              L"HideImageTab,tab,savebutton,profiles");
    EXPECT_NE(page.find(L"<Dependencies><ScanSize>"), std::wstring::npos)
        << "the rules as the device gave them";
    EXPECT_NE(page.find(L"<resolution id=\"DPI_75\">75 ppp</resolution>"), std::wstring::npos);
    EXPECT_NE(page.find(L"<imagetype id=\"COLOR_TRUE\">Farbe</imagetype>"), std::wstring::npos);
    EXPECT_NE(page.find(L"<OrientationP id=\"PORTRAIT\">Hochformat</OrientationP>"), std::wstring::npos);
    EXPECT_NE(page.find(L"<setting id=\"DUPLEX_OFF\">Aus</setting>"), std::wstring::npos);
    EXPECT_NE(
        page.find(L"<selected name=\"a&quot;b&lt;c\"/><DeviceUIType Value=\"LCD\"/><showbrowsefolderonly "
                  L"Value=\"FALSE\"/><HideImageTab Value=\"FALSE\"/><tab name=\"imagesetup\"/>"
                  L"<savebutton status=\"false\"/>"),
        std::wstring::npos);
    EXPECT_EQ(mgr->GetPageResolutions().find(L"dpi"), std::wstring::npos);

    // With the default profile alone the profiles element is empty; without configured lists those
    // rows are left out.
    mgr->DeleteProfile(L"My Documents~1");
    ui.config.overrides = {{L"pcscandata/ocrlanguages", L""}, {L"pcscandata/RotaionTypes", L""}};
    page = mgr->GetPageXml();
    EXPECT_NE(page.find(L"<savebutton status=\"true\"/><profiles></profiles></pcscansettings>"),
              std::wstring::npos);
    EXPECT_EQ(childNames(page).find(L"ocrlanguages"), std::wstring::npos);
    EXPECT_EQ(childNames(page).find(L"RotaionTypes"), std::wstring::npos);
    EXPECT_NE(childNames(page).find(L"ADF_Duplex_Settings"), std::wstring::npos);
    ScanProfileMgr::DestroyInstance();
}

TEST(ScanProfileMgrPage, OptionListTranslation)
{
    TestUIManager ui;
    ui.localize.prefix = L"T:";
    ScanProfileMgr* mgr = freshManager(ui, "none.xml");
    EXPECT_EQ(mgr->LocalizeOptionList(L"<l><!-- note --><a id=\"1\">One</a><b>Two &amp; more</b></l>"),
              L"<l><a id=\"1\">T:One</a><b>T:Two &amp; more</b></l>");
    EXPECT_EQ(mgr->LocalizeOptionList(L"<l>"), L"");
    // A device without lists contributes none of its rows; the file formats stand as an empty pair.
    EXPECT_EQ(mgr->GetPageImageTypes(), L"");
    EXPECT_EQ(mgr->GetPageScanSizes(), L"");
    EXPECT_EQ(mgr->GetPageEnumOptions(CAPS_QUALITY), L"");
    EXPECT_EQ(mgr->GetPageImageFormatTypes(), L"<imageformattypes/>");
    ScanProfileMgr::DestroyInstance();
}
