// The status engine object and its status decoding: start values, folders of the installation,
// classes, toner levels, matching entries, the refresh, and a USB device's trays.
#include "SMFactory.h"

#include <gtest/gtest.h>

#include "EngineLab.h"
#include "plat/registry.h"

using enginelab::Lab;

namespace {

// Writes a machine key with one string value.
void machineValue(const std::wstring& key, const std::wstring& name, const std::wstring& value)
{
    plat::RegKey k;
    ASSERT_EQ(k.create(HKEY_LOCAL_MACHINE, key), ERROR_SUCCESS);
    ASSERT_EQ(k.setString(name, value), ERROR_SUCCESS);
}

} // namespace

TEST(StatusEngine, StartValuesAndTexts)
{
    SMFactory engine;
    EXPECT_EQ(engine.GetIsDisconnected(), 1);
    EXPECT_EQ(engine.GetNotGMMode(), 1);
    EXPECT_EQ(engine.GetStatusClass(), 0);
    EXPECT_EQ(engine.GetStatusText(), L"");
    EXPECT_EQ(engine.GetUSBPrinterPort(), nullptr);
    EXPECT_EQ(engine.GetIPv4PrinterPort(), nullptr);
    EXPECT_EQ(engine.CalderServer(), nullptr);
    engine.SetStatusText(L"Offline");
    engine.SetStatusText(L"");
    engine.SetStatusText(std::wstring(128, L'x'));
    EXPECT_EQ(engine.GetStatusText(), L"Offline");
    engine.SetMakerKey(std::wstring(257, L'k'));
    EXPECT_EQ(engine.GetMakerKey(), L"");
    EXPECT_EQ(SMFactory::GetRegistryAccessMask(), KEY_READ) << "every processor reads the one view";
}

// The model folder: the program's folder unless universal-driver mode with a user guide, where the
// panel program's option file names it.
TEST(StatusEngine, ModelDirectories)
{
    Lab lab;
    const std::wstring program = plat::fromUtf8(lab.folder().string());
    SMFactory engine;
    engine.SetMakerKey(L"Calder");
    engine.SetCurrentModelDirectory(L"QL-100");
    EXPECT_EQ(engine.GetModelDir(), program);

    engine.SetUniversalDriverInstalled(1);
    engine.SetUserGuideInstalled(1);
    engine.SetCurrentModelDirectory(L"QL-100");
    EXPECT_EQ(engine.GetModelDir(), L"") << "no panel program key";

    machineValue(L"SOFTWARE\\Vistrel\\Calder\\QL-100", L"SMOptionPath", L"C:\\Vendor\\Model\\option.xml");
    engine.SetCurrentModelDirectory(L"QL-100");
    EXPECT_EQ(engine.GetModelDir(), L"C:\\Vendor\\Model");
    engine.ReadOptionPath(L"QL-100");
    EXPECT_EQ(engine.GetGlintpadModelDir(), L"C:\\Vendor\\Model");
    engine.ReadOptionPath(L"Other");
    EXPECT_EQ(engine.GetGlintpadModelDir(), L"");
    engine.SetUniversalDriverInstalled(0);
    engine.SetCurrentModelDirectory(L"QL-100");
    EXPECT_EQ(engine.GetModelDir(), program);
}

TEST(StatusDecoding, ClassesTonersAndEntries)
{
    struct Class {
        std::uint8_t byte0;
        std::uint8_t want;
    } classes[] = {{0x05, 1}, {0x04, 4}, {0x00, 0}, {0x08, 0}, {0x07, 1}, {0x06, 2}};
    for (const Class& c : classes) {
        const std::uint8_t status[8] = {c.byte0};
        EXPECT_EQ(SMFactory::ClassifyStatusBytes(status), c.want) << int(c.byte0);
    }

    Lab lab;
    SMFactory engine;
    lab.received(engine);
    ASSERT_EQ(Lab::decode(engine, {0x01, 0x00, 0x01, 0x00, 0x40, 0x20, 0x10, 0x00}), 1);
    EXPECT_EQ(engine.GetStatusText(), L"Ready");
    EXPECT_EQ(engine.GetStatusClass(), 1);
    EXPECT_EQ(std::vector<int>(engine.GetTonerLevels(), engine.GetTonerLevels() + 4),
              (std::vector<int>{64, 32, 16, 0}));
    EXPECT_EQ(engine.GetXmlRead(), 1);
    EXPECT_EQ(engine.GetHasTrayList(), 1);
    EXPECT_EQ(engine.GetTrayCount(), 5);
    EXPECT_EQ(SMFactory::GetDeviceKindFromXml(), 1);

    // An entry that hides the toners; bytes outside the default mask do not matter.
    ASSERT_EQ(Lab::decode(engine, {0x02, 0x00, 0x04, 0x00, 0x40, 0x20, 0x10, 0x00}), 1);
    EXPECT_EQ(engine.GetStatusText(), L"CoverOpen");
    EXPECT_EQ(std::vector<int>(engine.GetTonerLevels(), engine.GetTonerLevels() + 4),
              (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(engine.GetIgnorePrintingStatus(), 1);
    ASSERT_EQ(Lab::decode(engine, {0x02, 0x00, 0x03, 0x00, 0x05, 0, 0, 0}), 1);
    EXPECT_EQ(engine.GetStatusText(), L"TonerLow");
    EXPECT_EQ(engine.GetLowTonerStatus(), 1);
    EXPECT_EQ(engine.GetIgnorePrintingStatus(), 0);

    // No entry: not an error, the last key stays.
    ASSERT_EQ(Lab::decode(engine, {0x00, 0x00, 0x77, 0x00, 0, 0, 0, 0}), 1);
    EXPECT_EQ(engine.GetStatusText(), L"TonerLow");
    // The cable-off key fails the decode.
    EXPECT_EQ(Lab::decode(engine, {0x00, 0x0F, 0x0F, 0x00, 0, 0, 0, 0}), 0);
    EXPECT_EQ(engine.GetStatusText(), L"TonerLow");

    // A missing or unreadable document fails it too, and keeps the tables.
    lab.received(engine, "<StatusMonitorInfo><Status>");
    EXPECT_EQ(Lab::decode(engine, {0x01, 0x00, 0x01, 0x00, 0, 0, 0, 0}), 0);
    EXPECT_EQ(engine.GetXmlRead(), 0);
    engine.SetReceivedXml(L"/nonexistent/sm.xml");
    EXPECT_EQ(Lab::decode(engine, {0x01, 0x00, 0x01, 0x00, 0, 0, 0, 0}), 0);
}

// The refresh decodes against the tables read before; no match gives the caption and 0.
TEST(StatusDecoding, RefreshWithAndWithoutAMatch)
{
    Lab lab;
    lab.write("Brisel.trs",
              "[GeneralMessageSupport]\nIsNotSupportedGM=1\n"
              "[FN]\nThe printer status is not available.=Statut indisponible\nPrinting=Impression\n");
    SMFactory engine;
    ASSERT_EQ(engine.SetLocalizedStringToControl(L"FN"), 1);
    lab.received(engine);
    ASSERT_EQ(Lab::decode(engine, {0x01, 0x00, 0x01, 0x00, 0, 0, 0, 0}), 1);
    enginelab::StatusPort port;
    port.set({0x01, 0x01, 0x05, 0x00, 9, 9, 9, 9});
    engine.TakePortStatus(port, true);
    EXPECT_EQ(engine.IsJobPrinting(), 1);
    ASSERT_EQ(engine.RefreshStatusLocalizedMessage(), 1);
    EXPECT_EQ(engine.GetRefreshed(), 1);
    EXPECT_EQ(engine.GetStatusText(), L"Printing");
    EXPECT_EQ(engine.GetLocalizedStatus(), L"Impression") << "the language file's mode: by English text";
    EXPECT_EQ(std::vector<int>(engine.GetStatusLookupBytes(), engine.GetStatusLookupBytes() + 8),
              (std::vector<int>{9, 9, 9, 9, 0, 5, 1, 1}));
    port.set({0x01, 0x00, 0x66, 0x00, 0, 0, 0, 0});
    engine.TakePortStatus(port, true);
    EXPECT_EQ(engine.RefreshStatusLocalizedMessage(), 0);
    EXPECT_EQ(engine.GetRefreshed(), 0);
    EXPECT_EQ(engine.GetLocalizedStatus(), L"Statut indisponible");
    EXPECT_EQ(engine.GetStatusText(), L"Printing");
}
