// Downloads of PCL macros and fonts and PostScript fonts and forms, through the file-sending
// dialog, against the simulated device.
#include "pjl_fixture.h"

#include "controls/CAssignID.h"
#include "deviceio/PjlLink.h"
#include "plat/folders.h"
#include "plat/path.h"
#include "settings/CSendFile.h"

#include <QApplication>
#include <QSpinBox>

#include <fstream>

namespace {

using pjltest::kNotResponding;
using pjltest::kUel;

QApplication& app()
{
    static int argc = 1;
    static char name[] = "deviceio_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

std::wstring writeFile(const std::string& name, const std::string& bytes)
{
    auto p = plat::tempDir() / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return plat::toWide(p);
}

struct Download : pjltest::PjlDevice {
    Download()
    {
        app();
        CSendFile::Install();
        CSendFile::SetTestHook([](CSendFile& d) { d.accept(); });
    }
    ~Download() override
    {
        CSendFile::SetTestHook({});
        CAssignID::SetTestHook({});
        NetworkEmulation::SetSendFileRunner({});
    }
    // The dialog answers OK with these files and this first identifier.
    void choose(const std::vector<std::wstring>& files, int id)
    {
        CAssignID::SetTestHook([files, id](CAssignID& d) {
            d.SetFiles(files);
            d.SetID(id);
            return CAssignID::kIdOk;
        });
    }
    // The downloads the device took, once `n` came.
    std::vector<devsim::PjlCommand> downloads(std::size_t n)
    {
        std::vector<devsim::PjlCommand> out;
        for (int i = 0; i < 400; ++i) {
            out.clear();
            for (const auto& c : dev->pjl().commands())
                if (c.line.find("DOWNLOAD") != std::string::npos || c.line == "@PJL FLASH MULTIJOBEND")
                    out.push_back(c);
            if (out.size() >= n)
                break;
            usleep(5000);
        }
        return out;
    }
};

TEST_F(Download, MacrosGoInReverseOrderWithGrowingIdentifiers)
{
    start("<pjl/>");
    auto a = writeFile("a.mac", "AAAA"), b = writeFile("b.mac", "BB"), c = writeFile("c.mac", "C");
    choose({a, b, c}, 7);
    NetworkEmulation e;
    ASSERT_EQ(e.DownloadPCLMacroToDevice(device), 1);
    auto got = downloads(4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].line, "@PJL FSMULTIDOWNLOADMACRO SIZE=1");
    EXPECT_EQ(got[0].data, "\x1b&f    7Y\x1b&f0XC\x1b&f1X");
    EXPECT_EQ(got[1].data, "\x1b&f    8Y\x1b&f0XBB\x1b&f1X");
    EXPECT_EQ(got[2].line, "@PJL FSMULTIDOWNLOADMACRO SIZE=4");
    EXPECT_EQ(got[2].data, "\x1b&f    9Y\x1b&f0XAAAA\x1b&f1X");
    EXPECT_EQ(got[3].line, "@PJL FLASH MULTIJOBEND");
    EXPECT_EQ(got[3].connection, got[2].connection); // behind the last file's trailer
    EXPECT_NE(got[0].connection, got[1].connection); // one connection per file
}

TEST_F(Download, PclFontIdentifiers)
{
    struct Case {
        std::vector<std::string> files;
        int first;
        std::vector<std::string> announced; // in the order sent
    } cases[] = {
        {{"F"}, 12, {"\x1b*c00012DF"}},
        {{"F", "G"}, 12, {"\x1b*c   12DG", "\x1b*c   13DF"}},
        {{"F", "G", "H"}, 32765, {"\x1b*c32765DH", "\x1b*c32766DG", "\x1b*c32767DF"}},
    };
    for (const auto& c : cases) {
        start("<pjl/>");
        std::vector<std::wstring> paths;
        for (std::size_t i = 0; i < c.files.size(); ++i)
            paths.push_back(writeFile("font" + std::to_string(i) + ".sfp", c.files[i]));
        choose(paths, c.first);
        NetworkEmulation e;
        ASSERT_EQ(e.DownloadPCLFontToDevice(device), 1);
        auto got = downloads(c.announced.size() + (c.files.size() > 1));
        ASSERT_GE(got.size(), c.announced.size());
        for (std::size_t i = 0; i < c.announced.size(); ++i)
            EXPECT_EQ(got[i].data, c.announced[i]) << i;
        if (c.files.size() == 1) {
            EXPECT_EQ(got[0].line, "@PJL FSDOWNLOADFONT SIZE=1");
            EXPECT_EQ(got.size(), 1u);
        } else {
            EXPECT_EQ(got.back().line, "@PJL FLASH MULTIJOBEND");
            std::string all = dev->records().tcpBytes(9100);
            EXPECT_NE(all.find("F" + kUel + "\r\n@PJL FLASH MULTIJOBEND\r\n"), std::string::npos);
        }
        dev.reset();
    }
}

TEST_F(Download, RefusalsSendNothing)
{
    struct Case {
        const char* what;
        std::string pjl;
        std::size_t bytes;
        bool cancel;
        std::wstring message;
    } cases[] = {
        {"cancelled", "<pjl/>", 1, true, L""},
        {"busy", "<pjl fmu=\"BUSY\"/>", 1, false, L"Printer is busy"},
        {"not ready", "<pjl fmu=\"FAIL\"/>", 1, false, kNotResponding},
        {"no storage", "<pjl psfilesys=\"0\"/>", 1, false, L"Not enough memory"},
        {"free size in kilobytes: one byte too many", "<pjl dimmfree=\"1\"/>", 1025, false,
         L"Not enough memory"},
        {"memory answer missing", "<pjl><reply command=\"@PJL INQUIRE PSDIMMSIZE\" body=\"\"/></pjl>", 1,
         false, L"Unable to write to device"},
    };
    for (const auto& c : cases) {
        start(c.pjl);
        shown.clear();
        auto f = writeFile("m.mac", std::string(c.bytes, 'm'));
        if (c.cancel)
            CAssignID::SetTestHook([](CAssignID&) { return CAssignID::kIdCancel; });
        else
            choose({f}, 1);
        NetworkEmulation e;
        EXPECT_EQ(e.DownloadPCLMacroToDevice(device), 0) << c.what;
        EXPECT_EQ(shown,
                  c.message.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.message})
            << c.what;
        EXPECT_TRUE(downloads(0).empty()) << c.what;
        dev.reset();
    }
    // Exactly the free size fits.
    start("<pjl dimmfree=\"1\"/>");
    choose({writeFile("m.mac", std::string(1024, 'm'))}, 1);
    NetworkEmulation e;
    EXPECT_EQ(e.DownloadPCLMacroToDevice(device), 1);
    auto got = downloads(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].line, "@PJL FSDOWNLOADMACRO SIZE=1024");
    EXPECT_EQ(got[0].data, "\x1b&f    1Y\x1b&f0X" + std::string(1024, 'm') + "\x1b&f1X");
}

TEST_F(Download, FreeSizeThatCannotBeAskedIsNoRoomLeft)
{
    // The status and file-system inquiries reach the device; the connection for the free size does not.
    start("<pjl dimmfree=\"100\"/>");
    int opens = 0;
    NetworkEmulation::SetLinkFactory([&opens](const DeviceData& d) -> std::unique_ptr<PjlLink> {
        return ++opens == 3 ? nullptr : MakeNetworkPjlLink(d);
    });
    choose({writeFile("m.mac", "m")}, 1);
    NetworkEmulation e;
    EXPECT_EQ(e.DownloadPCLMacroToDevice(device), 0);
    EXPECT_EQ(shown, std::vector<std::wstring>{L"Unable to write to device"}); // not "Not enough memory"
    EXPECT_EQ(opens, 3);
    EXPECT_TRUE(downloads(0).empty());
}

TEST_F(Download, PostScriptFontsAndFormsWithChecksums)
{
    start("<pjl/>");
    auto font = writeFile("cour.pfa", "%!PS-AdobeFont-1.0: Courier\n/FontName /Courier def\nabc");
    auto form = writeFile("invoice.ps", "abc");
    std::vector<std::wstring> fonts, forms;
    int count = 0;
    NetworkEmulation e;
    ASSERT_EQ(e.DownloadPSFontFormToDevice(device, {font, form}, L"All", fonts, forms, count), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(fonts, std::vector<std::wstring>{L"Courier"});
    EXPECT_EQ(forms, std::vector<std::wstring>{L"invoice.ps"}); // not a font: a form under its file name
    auto got = downloads(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].line.substr(0, 42), "@PJL PSMULTIDOWNLOADFONT NAME=Courier SIZE");
    EXPECT_EQ(got[1].line, "@PJL PSMULTIDOWNLOADFORM NAME=invoice.ps SIZE=3 CHECKSUM=38");
    EXPECT_EQ(got[2].line, "@PJL FLASH MULTIJOBEND");
    std::string all = dev->records().tcpBytes(9100);
    EXPECT_NE(all.find("abc" + kUel + "@PJL FLASH MULTIJOBEND\r\n"), std::string::npos);

    dev->pjl().clear();
    fonts.clear();
    forms.clear();
    ASSERT_EQ(e.DownloadPSFontFormToDevice(device, {form}, L"Form", fonts, forms, count), 1);
    EXPECT_EQ(downloads(1)[0].line, "@PJL PSDOWNLOADFORM NAME=invoice.ps SIZE=3 CHECKSUM=38");

    // A form is named after its file: a file name with a line break is refused, never sent.
    dev->pjl().clear();
    forms.clear();
    shown.clear();
    auto bad = writeFile("bad\r\n@PJL FLASH FORMAT.ps", "abc");
    ASSERT_EQ(e.DownloadPSFontFormToDevice(device, {bad, form}, L"Form", fonts, forms, count), 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(L"control characters"), std::wstring::npos);
    EXPECT_EQ(forms, std::vector<std::wstring>{L"invoice.ps"});
    got = downloads(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].line, "@PJL PSMULTIDOWNLOADFORM NAME=invoice.ps SIZE=3 CHECKSUM=38");
    EXPECT_EQ(got[1].line, "@PJL FLASH MULTIJOBEND");
    for (const auto& c : dev->pjl().commands())
        EXPECT_EQ(c.line.find("FORMAT"), std::string::npos);
}

TEST_F(Download, FontKindRejectsWhatIsNoType1FontAndNamesThatWouldBreakTheCommand)
{
    start("<pjl/>");
    auto noSlash = writeFile("bad.pfa", "%!PS-AdobeFont-1.0\n/FontName Courier def\n");
    auto injected = writeFile("evil.pfa", "%!PS-AdobeFont-1.0\n/FontName /Evil\r\n@PJL FLASH FORMAT def\n");
    auto good = writeFile("good.pfa", "%!PS-AdobeFont-1.0\n/FontName   /Good-Font   def\n");
    std::vector<std::wstring> fonts, forms;
    int count = 0;
    NetworkEmulation e;
    ASSERT_EQ(e.DownloadPSFontFormToDevice(device, {noSlash, injected, good}, L"Font", fonts, forms, count),
              1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], L"This type is wrong. It supports only \"Adobe Type1\" (ASCII type).");
    EXPECT_NE(shown[1].find(L"control characters"), std::wstring::npos);
    EXPECT_EQ(fonts, std::vector<std::wstring>{L"Good-Font"});
    auto got = downloads(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].line.substr(0, 45), "@PJL PSMULTIDOWNLOADFONT NAME=Good-Font SIZE=");
    EXPECT_EQ(got[1].line, "@PJL FLASH MULTIJOBEND");
    for (const auto& c : dev->pjl().commands())
        EXPECT_EQ(c.line.find("FORMAT"), std::string::npos);

    char name[260];
    EXPECT_EQ(NetworkEmulation::ValidateFont(good, name, sizeof name), 1);
    EXPECT_STREQ(name, "Good-Font");
    EXPECT_EQ(NetworkEmulation::ValidateFont(good, name, 5), 1);
    EXPECT_STREQ(name, "Good");
    EXPECT_EQ(NetworkEmulation::ValidateFont(noSlash, name, sizeof name), 0);
    EXPECT_EQ(NetworkEmulation::ValidateFont(writeFile("x", "/FontName /X def"), name, sizeof name), 0);

    // The file that was to close the run is rejected: the run is closed all the same.
    dev->pjl().clear();
    fonts.clear();
    ASSERT_EQ(e.DownloadPSFontFormToDevice(device, {good, noSlash}, L"Font", fonts, forms, count), 1);
    got = downloads(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].line.substr(0, 45), "@PJL PSMULTIDOWNLOADFONT NAME=Good-Font SIZE=");
    EXPECT_EQ(got[1].line, "@PJL FLASH MULTIJOBEND");
}

TEST_F(Download, FailedSendAsksToRetry)
{
    std::vector<std::string> headers;
    int failures = 1;
    start("<pjl/>");
    NetworkEmulation::SetSendFileRunner([&](const DeviceData&, const std::wstring&, const std::string& header,
                                            const std::optional<std::string>&, bool) {
        headers.push_back(header);
        return failures-- > 0 ? 0 : 1;
    });
    auto form = writeFile("f.ps", "abc");
    struct Case {
        int answer;
        std::size_t sends;
        std::size_t stored;
    } cases[] = {{UIManager::kIdYes, 2, 1}, {UIManager::kIdNo, 1, 0}};
    for (const auto& c : cases) {
        failures = 1;
        headers.clear();
        shown.clear();
        answers = {c.answer};
        std::vector<std::wstring> fonts, forms;
        int count = 0;
        NetworkEmulation e;
        EXPECT_EQ(e.DownloadPSFontFormToDevice(device, {form}, L"Form", fonts, forms, count), 1);
        EXPECT_EQ(shown, std::vector<std::wstring>{L"Failed to download form. Retry?"});
        EXPECT_EQ(styles.back(), 4u);
        EXPECT_EQ(headers.size(), c.sends);
        EXPECT_EQ(forms.size(), c.stored);
    }
}

TEST_F(Download, StoppedPclRunStillClosesTheMultiJob)
{
    start("<pjl/>");
    auto a = writeFile("a.mac", "AAAA"), b = writeFile("b.mac", "BB"), c = writeFile("c.mac", "C");
    choose({a, b, c}, 7);
    std::vector<std::string> headers;
    struct Case {
        const char* what;
        int failAt; // the dialog that fails, from 0; -1: the first file of the list vanishes
    } cases[] = {{"file gone", -1}, {"send failed", 1}};
    for (const auto& k : cases) {
        writeFile("a.mac", "AAAA");
        headers.clear();
        dev->pjl().clear();
        NetworkEmulation::SetSendFileRunner([&](const DeviceData&, const std::wstring&,
                                                const std::string& header, const std::optional<std::string>&,
                                                bool) {
            headers.push_back(header);
            if (k.failAt < 0)
                std::filesystem::remove(plat::toPath(a));
            return static_cast<int>(headers.size()) - 1 == k.failAt ? 0 : 1;
        });
        NetworkEmulation e;
        EXPECT_EQ(e.DownloadPCLMacroToDevice(device), 0) << k.what;
        EXPECT_EQ(headers.size(), 2u) << k.what;
        for (int i = 0; i < 400 && dev->pjl().lines().back() != "@PJL FLASH MULTIJOBEND"; ++i)
            usleep(5000);
        EXPECT_EQ(dev->pjl().lines().back(), "@PJL FLASH MULTIJOBEND") << k.what;
    }
}

} // namespace
