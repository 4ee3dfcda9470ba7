// The server's capability record over the cache folder: the devsim fixtures and small documents.
#include "pcscan/ScanDeviceCaps.h"

#include "common/FileUtil.h"

#include <plat/text.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The cache folder of the test's home.
fs::path cacheDir()
{
    fs::path dir = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "DeviceCaps";
    fs::create_directories(dir);
    return dir;
}

// A fixture of devsim cached under a file name.
void cacheFixture(const char* fixture, const std::string& fileName)
{
    fs::copy_file(fs::path(QVR_DEVSIM_FIXTURES) / fixture, cacheDir() / fileName,
                  fs::copy_options::overwrite_existing);
}

// A small document whose Scan2PCInfo and Dependencies are given.
void cacheDocument(const std::string& fileName, const std::string& info, const std::string& rules = "")
{
    std::ofstream(cacheDir() / fileName) << "<DeviceCapability><ProductInfo><Vid>11</Vid></"
                                            "ProductInfo><SoftwareInterfaceInfo><Scan2PC><Scan2PCInfo>"
                                         << info << "</Scan2PCInfo><Dependencies>" << rules
                                         << "</Dependencies></Scan2PC></SoftwareInterfaceInfo>"
                                         << "</DeviceCapability>";
}

} // namespace

TEST(ServerScanDeviceCaps, Table)
{
    cacheFixture("CAP.XML", "10.0.0.1.xml");
    cacheFixture("cap/flatbed.xml", "10.0.0.12.xml");
    cacheFixture("CAP.XML", "fe80__1.xml");
    cacheDocument("lower-custom.xml",
                  "<ScanSize><Item ID=\"size_custom\"/><Item ID=\"\"/></ScanSize>"
                  "<Quality><Item ID=\"Q1\" STRING=\"first\"/><Item ID=\"Q1\" STRING=\"second\"/>"
                  "</Quality><ScanColor><Item ID=\"COLOR_MONO\"/></ScanColor>"
                  "<FileFormat><Item ID=\"FORMAT_JPEG\"/></FileFormat>",
                  "<ScanSize><Hide><Condition><FileFormat CURRENT=\"FORMAT_JPEG\"/></Condition>"
                  "<Value><COLOR_MONO/></Value></Hide></ScanSize>");

    ScanDeviceCaps caps;
    caps.LoadFromCache(L"10.0.0.1");
    EXPECT_EQ(fs::path(plat::toUtf8(caps.capsFilePath_)).filename(), "10.0.0.1.xml");
    EXPECT_TRUE(caps.dadfSupported_);
    EXPECT_TRUE(caps.lcdPanel_);
    EXPECT_EQ(caps.vid_, L"1A2B");
    EXPECT_EQ(caps.pid_, L"3C4D");
    EXPECT_EQ(caps.modelCode_, L"QVR M5521cdn");
    EXPECT_EQ(caps.postUrl_, L"/scan/ScanToPC.cgi");
    EXPECT_EQ(caps.getUrl_, L"/scan/UserSelect.xml");
    EXPECT_EQ(caps.scanMethod_, L"Light Pixop");
    EXPECT_EQ(caps.transferDataType_, L"RAW_IMG");
    EXPECT_TRUE(caps.customSizeSupported_);
    EXPECT_TRUE(caps.IsScanSizeSupported(L"SIZE_A5"));
    EXPECT_TRUE(caps.IsResolutionSupported(L"DPI_600"));
    EXPECT_TRUE(caps.IsFileFormatSupported(L"FORMAT_M_TIFF"));
    EXPECT_FALSE(caps.IsFileFormatSupported(L"format_jpeg"));
    EXPECT_FALSE(caps.IsColorAllowedForFormat(L"COLOR_MONO", L"FORMAT_JPEG"));
    EXPECT_TRUE(caps.IsColorAllowedForFormat(L"COLOR_MONO", L"FORMAT_PDF"));
    EXPECT_TRUE(caps.ListsEnumOption(113));
    EXPECT_TRUE(caps.ListsEnumOption(112));
    EXPECT_FALSE(caps.ListsEnumOption(115));
    std::map<std::wstring, std::wstring> formats;
    caps.CopyFileFormats(formats);
    EXPECT_EQ(formats.size(), 6u);
    EXPECT_EQ(formats[L"FORMAT_BMP"], L"FORMAT_BMP");

    // The neighbour whose name begins the same is its own document: a flatbed one.
    caps.LoadFromCache(L"10.0.0.12");
    EXPECT_EQ(fs::path(plat::toUtf8(caps.capsFilePath_)).filename(), "10.0.0.12.xml");
    EXPECT_FALSE(caps.dadfSupported_);
    EXPECT_FALSE(caps.lcdPanel_);
    EXPECT_EQ(caps.pid_, L"0F10");
    EXPECT_FALSE(caps.customSizeSupported_);
    EXPECT_EQ(caps.scanMethod_, L"");

    caps.LoadFromCache(L"fe80::1%12");
    EXPECT_EQ(fs::path(plat::toUtf8(caps.capsFilePath_)).filename(), "fe80__1.xml");
    EXPECT_TRUE(caps.dadfSupported_);

    // Another case of the custom size, a repeated Quality id, a ScanSize-only rule.
    caps.LoadFromCache(L"lower-custom");
    EXPECT_FALSE(caps.customSizeSupported_);
    EXPECT_TRUE(caps.IsScanSizeSupported(L""));
    EXPECT_EQ(caps.qualityNames_.at(L"Q1"), L"first");
    EXPECT_TRUE(caps.IsColorAllowedForFormat(L"COLOR_MONO", L"FORMAT_JPEG"));
    EXPECT_FALSE(caps.ListsEnumOption(113));

    // A device without a document after one with: nothing of the earlier one is kept.
    caps.LoadFromCache(L"10.0.0.1");
    caps.LoadFromCache(L"10.0.0.99");
    EXPECT_EQ(caps.capsFilePath_, L"");
    EXPECT_EQ(caps.vid_, L"");
    EXPECT_EQ(caps.pid_, L"");
    EXPECT_EQ(caps.modelCode_, L"");
    EXPECT_FALSE(caps.lcdPanel_);
    EXPECT_FALSE(caps.dadfSupported_);
    EXPECT_EQ(caps.postUrl_, L"");
    EXPECT_FALSE(caps.IsScanSizeSupported(L"SIZE_A4"));
    EXPECT_FALSE(caps.ListsEnumOption(111));

    // A document that does not load: empty, both flags false.
    std::ofstream(cacheDir() / "broken.xml") << "<DeviceCapability>";
    caps.LoadFromCache(L"broken");
    EXPECT_FALSE(caps.lcdPanel_);
    EXPECT_TRUE(caps.scanSizeIds_.empty());
}
