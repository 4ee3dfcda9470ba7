#include "alertcore/StatusInfoDecoder.h"

#include "plat/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using Alert::StatusInfoDecoder;

namespace {

namespace fs = std::filesystem;

const char* kStatusInfo = R"(<statusinfo>
  <statustype datatype="BIT" loc="status_0">
    <type name="Info" value="0"/><!-- a note -->
    <type name="Warning" value="1"/>
    <type name="Error" value="2"/>
    <type name="Busy" value="3"/>
  </statustype>
  <errors datatype="DEC" loc="status_1">
    <e name="Jam" substat2="tray"/>
    <e name="Door"><detail datatype="BIT" loc="status_3"><d name="Front" value="0"/><d name="Back" value="1"/></detail></e>
    <e name="Toner"><level datatype="DEC" loc="status_4"><l name="Low"/><l name="Out"/></level></e>
    <e name="Odd"><x datatype="HEX" loc="status_4"/></e>
  </errors>
  <tray datatype="DEC" loc="status_2"><t name="Tray1"/><t name="Tray2"/></tray>
  <beyond datatype="BIT" loc="status_8"><b name="Never" value="0"/></beyond>
  <beyonddec datatype="DEC" loc="status_8"><b name="Never"/></beyonddec>
  <other datatype="HEX" loc="status_0"><b name="Never" value="0"/></other>
</statusinfo>)";

// Writes the description file where the decoder looks for it.
void writeStatusInfo(const StatusInfoDecoder& decoder, const std::string& text)
{
    fs::path file = plat::toUtf8(decoder.FilePath());
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

} // namespace

TEST(AlertStatusInfoDecoder, DecodesBitsValuesAndSubStatus)
{
    struct Case {
        const char* name;
        unsigned char status[8];
        int result;
        const wchar_t* text;
    } cases[] = {
        {"statustype", {0x09, 0, 0, 0, 0, 0, 0, 0}, 1, L"Info Busy "},
        {"statustype", {0x06, 0, 0, 0, 0, 0, 0, 0}, 1, L"Warning Error "},
        {"statustype", {0xF0, 0, 0, 0, 0, 0, 0, 0}, 0, L""},
        {"errors", {0, 0, 0, 0, 0, 0, 0, 0}, 1, L""},
        {"errors", {0, 5, 0, 0, 0, 0, 0, 0}, 1, L""},
        {"errors", {0, 1, 2, 0, 0, 0, 0, 0}, 1, L"Jam:Tray2:"},
        {"errors", {0, 1, 3, 0, 0, 0, 0, 0}, 1, L"Jam:"},
        {"errors", {0, 2, 0, 3, 0, 0, 0, 0}, 1, L"Door:Front Back "},
        {"errors", {0, 3, 0, 0, 2, 0, 0, 0}, 1, L"Toner:Out:"},
        {"errors", {0, 4, 0, 0, 1, 0, 0, 0}, 0, L"Odd:"},
        {"tray", {0, 0, 1, 0, 0, 0, 0, 0}, 1, L"Tray1:"},
        // A "loc" past the 8 bytes reads nothing.
        {"beyond", {1, 1, 1, 1, 1, 1, 1, 1}, 0, L""},
        {"beyonddec", {1, 1, 1, 1, 1, 1, 1, 1}, 0, L""},
        {"other", {1, 0, 0, 0, 0, 0, 0, 0}, 0, L""},
        {"missing", {1, 0, 0, 0, 0, 0, 0, 0}, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusInfoDecoder decoder(c.status);
        writeStatusInfo(decoder, kStatusInfo);
        std::wstring text = L"";
        EXPECT_EQ(decoder.Decode(plat::fromUtf8(c.name), text), c.result);
        EXPECT_EQ(text, c.text);
    }
}

TEST(AlertStatusInfoDecoder, AppendsToEarlierWordsAndLeavesTheFileAsItWas)
{
    unsigned char status[8] = {0x04, 0, 0, 0, 0, 0, 0, 0};
    StatusInfoDecoder decoder(status);
    writeStatusInfo(decoder, kStatusInfo);
    fs::path file = plat::toUtf8(decoder.FilePath());
    auto written = fs::last_write_time(file);
    std::wstring text = L"Printer: ";
    EXPECT_EQ(decoder.DecodeStatusType(text), 1);
    EXPECT_EQ(text, L"Printer: Error ");
    EXPECT_EQ(fs::last_write_time(file), written);
    EXPECT_EQ(fs::file_size(file), std::string(kStatusInfo).size());

    writeStatusInfo(
        decoder,
        "<other><statustype datatype=\"BIT\" loc=\"s_0\"><t name=\"E\" value=\"2\"/></statustype></other>");
    text.clear();
    EXPECT_EQ(decoder.DecodeStatusType(text), 0);
    fs::remove(file);
    EXPECT_EQ(decoder.DecodeStatusType(text), 0);
    EXPECT_EQ(text, L"");
}
