// The status-monitor document reader in both forms: the byte texts, the default mask, all-ones
// masks, the first match, short and missing documents, and entries that must not match by chance.
#include "DeviceIO/SMXMLHelper.h"

#include "common/FileUtil.h"
#include "plat/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The "SM" folder of the test's data folder.
fs::path smFolder()
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "SM";
}

// Writes the document of the model.
void writeDocument(const std::string& model, const std::string& text)
{
    fs::create_directories(smFolder());
    std::ofstream(smFolder() / (model + ".xml"), std::ios::binary | std::ios::trunc) << text;
}

const std::string kDocument = R"(<StatusMonitorInfo><Status>
<CoverOpen STRING="Front cover open" GeneralMSG="MSG_COVER"><Status>[00][10][00][00][00][00][00][00]</Status></CoverOpen>
<PaperJam STRING="Paper jam"><Status>[02][20][00][00][00][00][00][01]</Status><Mask>FFFFFFFFFFFFFFFF</Mask></PaperJam>
<JamAgain STRING="Jam again"><Mask>[00][FF][00][00]</Mask><Status>[00][20][00][00]</Status></JamAgain>
<NoString><Status>[00][30][00][00][00][00][00][00]</Status></NoString>
<Garbled STRING="x"><Status>[00][40][0G][00][00][00][00][00]</Status></Garbled>
<NoPattern STRING="y"><Mask>[00][50][00][00]</Mask></NoPattern>
<BadMask STRING="z"><Status>[00][60][00][00][00][00][00][00]</Status><Mask>[FF]</Mask></BadMask>
<Low STRING="Toner low" LOWTONERSTATUS="1"><Status>[00][70][00][00][00][00][00][00]</Status></Low>
<Later STRING="Later"><Status>[00][10][00][00][00][00][00][00]</Status></Later>
</Status></StatusMonitorInfo>)";

struct Case {
    const char* name;
    SMXMLHelper::Form form;
    std::uint8_t status[8];
    int result;
    const wchar_t* text;
};

constexpr auto kGuide = SMXMLHelper::Form::helpGuide;
constexpr auto kDevice = SMXMLHelper::Form::deviceIO;

const Case kCases[] = {
    {"default mask: only bytes 1 to 3", kGuide, {0xAB, 0x10, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 1, L"CoverOpen"},
    {"the first match wins", kGuide, {0, 0x10, 0, 0, 0, 0, 0, 0}, 1, L"CoverOpen"},
    {"all-ones mask: exact bytes", kGuide, {0x02, 0x20, 0, 0, 0, 0, 0, 0x01}, 1, L"PaperJam"},
    {"all-ones mask misses other low bytes", kGuide, {0x02, 0x20, 0, 0, 0, 0, 0x01, 0x01}, 1, L"JamAgain"},
    {"mask before status, eight digits", kGuide, {0x05, 0x20, 0x33, 0, 0, 0, 0, 0}, 1, L"JamAgain"},
    {"the guide reads no attribute", kGuide, {0, 0x30, 0, 0, 0, 0, 0, 0}, 1, L"NoString"},
    {"a garbled pattern matches nothing", kGuide, {0, 0x40, 0, 0, 0, 0, 0, 0}, 1, L"Unknown Error"},
    {"an entry without a pattern matches nothing", kGuide, {0, 0, 0, 0, 0, 0, 0, 0}, 1, L"Unknown Error"},
    {"a mask that does not read matches nothing", kGuide, {0, 0x60, 0, 0, 0, 0, 0, 0}, 1, L"Unknown Error"},
    {"device form: general message first", kDevice, {0, 0x10, 0, 0, 0, 0, 0, 0}, 1, L"MSG_COVER"},
    {"device form: no STRING, no entry", kDevice, {0, 0x30, 0, 0, 0, 0, 0, 0}, 1, L"Unknown Error"},
    {"device form: the element name", kDevice, {0, 0x70, 0, 0, 0, 0, 0, 0}, 1, L"Low"},
};

} // namespace

TEST(SMXMLHelper, StatusEntriesInBothForms)
{
    writeDocument("QVR M5521cdn", kDocument);
    DEV_INFO info;
    info.modelName = L"QVR M5521cdn";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SMXMLHelper helper(c.form);
        EXPECT_EQ(helper.Initialize(info), 1);
        std::wstring text = L"before";
        int kind = -1;
        EXPECT_EQ(helper.GetStatusNode(c.status, text, &kind), c.result);
        EXPECT_EQ(text, c.text);
    }
    SMXMLHelper device;
    device.Initialize(info);
    const std::uint8_t low[8] = {0, 0x70, 0, 0, 0, 0, 0, 0};
    std::wstring text;
    int kind = -1, toner = 0;
    device.GetStatusNode(low, text, &kind);
    device.isTonerError(toner);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(toner, 1);
}

TEST(SMXMLHelper, DocumentsMissingShortOrWithoutStatus)
{
    const std::uint8_t status[8] = {0, 0x10, 0, 0, 0, 0, 0, 0};
    DEV_INFO info;
    info.printerName = L"Second choice";
    SMXMLHelper guide(SMXMLHelper::Form::helpGuide);
    // No document: the help guide's topic is "UsbCableOff"; the device form leaves the text.
    EXPECT_EQ(guide.Initialize(info), 0);
    std::wstring text;
    EXPECT_EQ(guide.GetStatusNode(status, text), 0);
    EXPECT_EQ(text, L"UsbCableOff");
    SMXMLHelper device;
    device.Initialize(info);
    text = L"kept";
    EXPECT_EQ(device.GetStatusNode(status, text), 0);
    EXPECT_EQ(text, L"kept");
    // Fewer than 30 bytes: not there for Initialize, still read by the lookup.
    writeDocument("Second choice", "<StatusMonitorInfo/>");
    EXPECT_EQ(guide.Initialize(info), 0);
    EXPECT_EQ(guide.GetStatusNode(status, text), 0);
    EXPECT_EQ(text, L"Printer status not available");
    // A model that names another folder stays one file name in "SM".
    info.modelName = L"../../escape";
    SMXMLHelper outside(SMXMLHelper::Form::helpGuide);
    outside.Initialize(info);
    EXPECT_EQ(fs::path(plat::toUtf8(outside.GetDocumentPath())).parent_path(), smFolder());
    // Without any name the document path is the folder, which does not load.
    SMXMLHelper unnamed(SMXMLHelper::Form::helpGuide);
    EXPECT_EQ(unnamed.Initialize(DEV_INFO{}), 0);
    EXPECT_EQ(unnamed.GetStatusNode(status, text), 0);
    EXPECT_EQ(text, L"UsbCableOff");
}

TEST(SMXMLHelper, StatusStringsAndFlags)
{
    writeDocument("QVR T100", kDocument);
    SMXMLHelper helper;
    DEV_INFO info;
    info.modelName = L"QVR T100";
    ASSERT_EQ(helper.Initialize(info), 1);
    struct StringCase {
        std::uint8_t status[8];
        const wchar_t* text;
        int toner;
    };
    const StringCase cases[] = {
        {{0xAB, 0x10, 0, 0, 0xFF, 0, 0, 0}, L"Front cover open", 0}, // default mask, the first of two matches
        {{0x02, 0x20, 0, 0, 0, 0, 0, 0x01}, L"Paper jam", 0},        // all-ones mask
        {{0, 0x30, 0, 0, 0, 0, 0, 0}, L"Unknown Error", 0},          // no STRING: no entry
        {{0, 0x70, 0, 0, 0, 0, 0, 0}, L"Toner low", 1},              // LOWTONERSTATUS
        {{0, 0x71, 0, 0, 0, 0, 0, 0}, L"Unknown Error", 0},          // the last entry tried (no mark) sets it
    };
    for (const StringCase& c : cases) {
        std::wstring text;
        EXPECT_EQ(helper.GetStatusString(c.status, text), 1);
        EXPECT_EQ(text, c.text);
        int flag = -1;
        helper.isTonerError(flag);
        EXPECT_EQ(flag, c.toner) << plat::toUtf8(c.text);
        helper.isError(flag);
        EXPECT_EQ(flag, 0);
        helper.isWarning(flag);
        EXPECT_EQ(flag, 0);
    }
    // An empty general message gives the element name, kind 1.
    writeDocument(
        "Empty",
        R"(<StatusMonitorInfo><Status><Quiet STRING="q" GeneralMSG=""><Status>[00][10][00][00][00][00][00][00]</Status></Quiet></Status></StatusMonitorInfo>)");
    SMXMLHelper empty;
    info.modelName = L"Empty";
    empty.Initialize(info);
    std::wstring text;
    int kind = -1;
    const std::uint8_t cover[8] = {0, 0x10, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(empty.GetStatusNode(cover, text, &kind), 1);
    EXPECT_EQ(text, L"Quiet");
    EXPECT_EQ(kind, 1);
    // No document: "Cable off"; no Status element: not available.
    SMXMLHelper none;
    EXPECT_EQ(none.GetStatusString(cover, text), 0);
    EXPECT_EQ(text, L"Cable off");
    // (The device form fetches such a document again; the help guide's reads it as it stands.)
    writeDocument("NoList", "<StatusMonitorInfo><Other/><Padding>............</Padding></StatusMonitorInfo>");
    SMXMLHelper noList(SMXMLHelper::Form::helpGuide);
    info.modelName = L"NoList";
    noList.Initialize(info);
    EXPECT_EQ(noList.GetStatusString(cover, text), 0);
    EXPECT_EQ(text, L"Printer status not available");
}
