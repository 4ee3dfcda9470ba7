#include "commands/MacroParams.h"

#include "UIManager.h"
#include "plat/path.h"
#include "plat/text.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(MacroParams, ExpansionOfDeviceMacros)
{
    DeviceData usb;
    usb.uniqueid = 7;
    usb.isusb = 1;
    usb.portname = L"USB001";
    usb.printername = L"Office Printer";
    usb.ipaddress = L"10.0.0.5";
    usb.modelname = L"T1";
    struct Case {
        const wchar_t* text;
        const wchar_t* selected; // with the USB printer
        const wchar_t* none;     // no device selected
    } cases[] = {
        {L"^[PRN_NAME]^ on ^[PORT]^", L"Office Printer on USB001", L" on "},
        {L"^[IP_OR_PORT]^|^[IP_ADDRESS]^|^[MODEL_SHORT]^", L"USB001|10.0.0.5|T1", L"||"},
        {L"^[prn_name]^", L"^[prn_name]^", L"^[prn_name]^"},
        {L"a ^[PRN_NAME", L"a ^[PRN_NAME", L"a ^[PRN_NAME"},
        {L"^[PORT]^ then ^[PORT", L"USB001 then ^[PORT", L" then ^[PORT"},
        {L"no macro", L"no macro", L"no macro"},
    };
    MacroParams macros;
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.text));
        UIManager::Instance()->SetSelectedDevice(usb);
        EXPECT_EQ(macros.Expand(c.text), c.selected);
        UIManager::Instance()->ClearSelectedDevice();
        EXPECT_EQ(macros.Expand(c.text), c.none);
    }
}

TEST(MacroParams, ModelNameAsksTheUIManagerWithTheManufacturer)
{
    // The installed description gives "Calder" a prefix "Calder" and a postfix "Series".
    struct Case {
        const wchar_t* model;
        const wchar_t* manufacturer;
        const wchar_t* full;
    } cases[] = {
        {L"T1", L"Calder", L"Calder T1 Series"},
        {L"Calder T2", L"Calder", L"Calder T2 Series"},
        {L"T3", L"", L"T3"},
        {L"T4", L"Other", L"Other T4"},
    };
    MacroParams macros;
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.model));
        DeviceData device;
        device.uniqueid = 9;
        device.modelname = c.model;
        device.manufacturer = c.manufacturer;
        UIManager::Instance()->SetSelectedDevice(device);
        EXPECT_EQ(macros.Expand(L"^[MODEL_NAME]^"), c.full);
    }
    UIManager::Instance()->ClearSelectedDevice();
}

TEST(MacroParams, OemPropertiesExpandTheirMacros)
{
    fs::path file = qvrtest::currentHome().root() / "oem.xml";
    std::ofstream(file) << R"(<oem><aliases><alias name="^[OEM_NAME]^" value="oem.properties.name"/></aliases>
      <properties><property name="name" value="Calder"/>
      <property name="share" value="^[OEM_NAME]^ on ^[PRN_NAME]^ (^[MODEL_NAME]^) ^[other]^"/></properties>
      <manufacturers><manufacturer name="Calder"><properties><property name="model_postfix" value="Series"/>
      </properties></manufacturer></manufacturers></oem>)";
    UIManager* ui = UIManager::Instance();
    ui->UseOemDescription(plat::toWide(file));
    DeviceData device;
    device.uniqueid = 10;
    device.printername = L"Desk";
    device.modelname = L"T1";
    device.manufacturer = L"Calder";
    ui->SetSelectedDevice(device);
    std::wstring value;
    EXPECT_EQ(ui->GetOemProperty(L"oem.properties.share", value), 0);
    EXPECT_EQ(value, L"Calder on Desk (Calder T1 Series) ^[other]^");
    ui->ClearSelectedDevice();
    ui->UseOemDescription(L"");
    ui->GetOemProperty(L"oem.properties.name", value);
    EXPECT_EQ(value, L"Calder");
}

TEST(MacroParams, ValuesAreNotExpandedAgainAndKeyPathsRefuseEscapes)
{
    DeviceData device;
    device.uniqueid = 8;
    device.printername = L"^[PORT]^";
    device.portname = L"P";
    device.modelname = L"..\\Other";
    UIManager::Instance()->SetSelectedDevice(device);
    MacroParams macros;
    EXPECT_EQ(macros.Expand(L"x^[PRN_NAME]^"), L"x^[PORT]^");
    std::wstring key;
    EXPECT_TRUE(macros.ExpandKeyPath(L"HKCU\\Software\\^[PORT]^\\v", key));
    EXPECT_EQ(key, L"HKCU\\Software\\P\\v");
    EXPECT_FALSE(macros.ExpandKeyPath(L"HKCU\\Software\\^[MODEL_SHORT]^\\v", key));
    UIManager::Instance()->ClearSelectedDevice();
}

TEST(MacroParams, ParseAndCancelledDialogs)
{
    MacroParams two;
    two.Parse(L"<filter>Text|*.txt|</filter><other>x</other>");
    EXPECT_EQ(two.Values().size(), 2u);
    EXPECT_EQ(two.Values().at(L"filter"), L"Text|*.txt|");
    MacroParams first;
    first.Parse(L"<filter>a</filter><other>x");
    EXPECT_EQ(first.Values().size(), 1u);
    MacroParams repeated;
    repeated.Parse(L"<a>1</a><a>2</a>");
    EXPECT_EQ(repeated.Values().at(L"a"), L"1");
    // No dialog answers here: a picked file or folder is empty.
    EXPECT_EQ(two.Expand(L"[^[FILE]^][^[FOLDER]^]"), L"[][]");
}
