// The emulation page's resource dialogs against the simulated device on port 9100 and over the
// loopback USB device: PCL macro and font adds, lists and deletes, PostScript downloads, the
// storage figures, the erase and the management dialogs.
#include "settings/DeviceSettingsMgr.h"
#include "settings/EmulationSettings.h"
#include "settings/ModalOperationGuard.h"

#include "UIManager.h"
#include "common/FileUtil.h"
#include "controls/Bin2Asc.h"
#include "controls/CAssignID.h"
#include "controls/SystemDialogs.h"
#include "deviceio/NetworkEmulation.h"
#include "deviceio/PjlText.h"
#include "devsim/device.h"
#include "plat/path.h"
#include "qt_app.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "settings/CSendFile.h"
#include "uimanager/CQVRPopupDlg.h"
#include "usb_fixture.h"

#include <plat/text.h>

#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using QVR::DevSett::DeviceSettingsMgr;

namespace {

const std::string kUel = "\x1b%-12345X";

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path scripts()
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "UIScripts";
}

// A file of the test's home.
std::wstring writeFile(const std::string& name, const std::string& bytes)
{
    fs::path p = qvrtest::currentHome().tmp() / "files" / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return plat::toWide(p);
}

// A popup that records its screen and ends at once.
struct RecordingPopup : QWidget, CQVRPopupDlg {
    RecordingPopup(UIManager& m, const CQVRPopupArgs& a, std::vector<std::wstring>& shown)
        : CQVRPopupDlg(m, a)
    {
        shown.push_back(a.screenId);
    }
    int DoModal() override { return 1; }
    ScriptCall CallScript(const std::wstring&, DISPPARAMS*, VARIANT*) override { return ScriptCall::Done; }
    void Navigate(const std::wstring&) override {}
    void GetClientSize(int& w, int& h) override { w = h = 0; }
    void Repaint() override {}
    void EndDialog(int) override {}
    long SendMessageToWindow(unsigned, std::uintptr_t, std::intptr_t) override { return 0; }
};

struct Answer {
    int result = 0;
    std::wstring text;
};

// The page with its manager, a simulated device on port 9100 or USB, the messages shown (answered
// from `answers`, OK when none is left), the popups opened and the send dialog answered.
struct Emulation : ::testing::TestWithParam<bool> {
    qvrtest::ScopedFakeClock clock;
    qvrtest::LoopbackAddress address;
    std::unique_ptr<devsim::Device> net;
    std::unique_ptr<usbtest::SimulatedUsb> usb;
    DeviceSettingsMgr mgr;
    DeviceData record;
    std::vector<std::wstring> shown;
    std::deque<int> answers;
    std::vector<std::wstring> popups;

    bool overUsb() const { return GetParam(); }

    void SetUp() override
    {
        settingstest::app();
        fs::path program = qvrtest::currentHome().root() / "program";
        fs::create_directories(program / "HTML Layouts");
        std::ofstream(program / "HTML Layouts" / "index.html") << "page";
        UIManager::Instance()->SetProgramFolder(program);
        ASSERT_EQ(UIManager::Instance()->Initialize(0), 1);
        mgr.initLogicClass(UIManager::Instance());
        UIManager::Instance()->SetMessageBoxTestHook([this](const std::wstring& text, unsigned) {
            shown.push_back(text);
            if (answers.empty())
                return UIManager::kIdOk;
            int a = answers.front();
            answers.pop_front();
            return a;
        });
        UIManager::Instance()->SetPopupFactory([this](UIManager& m, const CQVRPopupArgs& a) {
            return std::make_unique<RecordingPopup>(m, a, popups);
        });
        CSendFile::SetTestHook([](CSendFile& d) { d.accept(); });
        fs::create_directories(scripts());
        for (const char* page : {"PCLManagement.xml", "PSManagement.xml", "MemoryDetails.xml"})
            fs::copy_file(fs::path(SETTINGS_PAGES) / page, scripts() / page,
                          fs::copy_options::overwrite_existing);
    }
    void TearDown() override
    {
        CSendFile::SetTestHook({});
        CAssignID::SetTestHook({});
        UIManager::Instance()->SetPopupFactory({});
        UIManager::Instance()->SetMessageBoxTestHook({});
        mgr.unInitLogicClass();
        UIManager::Instance()->ClearSelectedDevice();
        UIManager::Instance()->UnInitialize(0);
        UIManager::Instance()->SetProgramFolder({});
        usb.reset();
        net.reset();
    }

    // Starts the device of the test's transport with a <pjl> element and selects it.
    void start(const std::string& pjl, bool rebootRequired = true, std::uint32_t maxTimeOut = 0)
    {
        record = DeviceData();
        record.uniqueid = 3;
        record.status = 2;
        record.isqvrsupported = 0;
        record.modelname = L"QVR T100";
        record.devicecaps.rebootafterupdate = rebootRequired ? 1 : 0;
        record.devicecaps.rebootmaxtimeout = maxTimeOut;
        if (overUsb()) {
            usb = std::make_unique<usbtest::SimulatedUsb>(devsim::parseDescription(
                "<device model=\"QVR T100\"><usb vendor=\"0x1A2B\" product=\"0x3C4D\"/>" + pjl + "</device>",
                "."));
            record.isusb = 1;
            record.portname = L"USB001";
            record.vendorid = usbtest::kVendor;
            record.productid = usbtest::kProduct;
        } else {
            devsim::Options o = devsim::Options::at(address.ip());
            o.httpPort = 0;
            net = std::make_unique<devsim::Device>(
                devsim::parseDescription("<device model=\"QVR T100\">" + pjl + "</device>", "."), o);
            net->start();
            record.ipaddress = plat::fromUtf8(address.ip());
        }
        UIManager::Instance()->SetSelectedDevice(record);
    }
    devsim::Device& device() { return overUsb() ? usb->device() : *net; }
    // The downloads the device took, with the closing lines, once `n` came.
    std::vector<devsim::PjlCommand> downloads(std::size_t n = 0)
    {
        std::vector<devsim::PjlCommand> out;
        for (int i = 0; i < 400; ++i) {
            out.clear();
            for (const auto& c : device().pjl().commands())
                if (c.line.find("DOWNLOAD") != std::string::npos || c.line == "@PJL FLASH MULTIJOBEND")
                    out.push_back(c);
            if (out.size() >= n)
                break;
            usleep(5000);
        }
        return out;
    }
    Answer send(const std::wstring& event, const std::wstring& data = L"", const std::wstring& preset = L"")
    {
        std::vector<wchar_t> buffer(DeviceSettingsMgr::kAnswerChars, 0);
        std::copy(preset.begin(), preset.end(), buffer.begin());
        Answer a;
        a.result = mgr.OnEvent(L"DeviceSettingsMgr", (L"EmulationSettings." + event).c_str(), data.c_str(),
                               buffer.data());
        a.text = buffer.data();
        return a;
    }
    // The assign-ID dialog answers Send with these files and this first number.
    void choose(const std::vector<std::wstring>& files, int id)
    {
        CAssignID::SetTestHook([files, id](CAssignID& d) {
            d.SetFiles(files);
            d.SetID(id);
            return CAssignID::kIdOk;
        });
    }
};

INSTANTIATE_TEST_SUITE_P(Transports, Emulation, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Usb" : "Network"; });

TEST_P(Emulation, PclAddsAreByteExactAndTheDeviceListsThem)
{
    start("<pjl/>");
    // One macro with number 12.
    choose({writeFile("one.mac", std::string(1000, 'm'))}, 12);
    Answer a = send(L"PCLMACROMANAGEMENT_ADD");
    EXPECT_EQ(a.text, L"TRUE");
    EXPECT_EQ(a.result, 1);
    auto got = downloads(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].line, "@PJL FSDOWNLOADMACRO SIZE=1000");
    EXPECT_EQ(got[0].data, "\x1b&f   12Y\x1b&f0X" + std::string(1000, 'm') + "\x1b&f1X");

    // One font with number 7: the USB header pads with blanks, the network one with zeros.
    device().pjl().clear();
    choose({writeFile("one.sfp", std::string(2048, 'f'))}, 7);
    EXPECT_EQ(send(L"PCLFONTMANAGEMENT_ADD").text, L"TRUE");
    got = downloads(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].line, "@PJL FSDOWNLOADFONT SIZE=2048");
    EXPECT_EQ(got[0].data, std::string(overUsb() ? "\x1b*c    7D" : "\x1b*c00007D") + std::string(2048, 'f'));

    // Three macros: the last chosen first, numbers counting up, one closing line.
    device().pjl().clear();
    choose({writeFile("a.mac", "AAAA"), writeFile("b.mac", "BB"), writeFile("c.mac", "C")}, 20);
    EXPECT_EQ(send(L"PCLMACROMANAGEMENT_ADD").text, L"TRUE");
    got = downloads(4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].data, "\x1b&f   20Y\x1b&f0XC\x1b&f1X");
    EXPECT_EQ(got[1].data, "\x1b&f   21Y\x1b&f0XBB\x1b&f1X");
    EXPECT_EQ(got[2].data, "\x1b&f   22Y\x1b&f0XAAAA\x1b&f1X");
    EXPECT_EQ(got[3].line, "@PJL FLASH MULTIJOBEND");

    // Two fonts: the font series puts CR LF between UEL and the closing line.
    device().pjl().clear();
    choose({writeFile("f.sfp", "F"), writeFile("g.sfp", "G")}, 30);
    EXPECT_EQ(send(L"PCLFONTMANAGEMENT_ADD").text, L"TRUE");
    got = downloads(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].data, "\x1b*c   30DG");
    EXPECT_EQ(got[1].data, "\x1b*c   31DF");
    EXPECT_EQ(got[2].line, "@PJL FLASH MULTIJOBEND");

    // The device lists what it took: the macro table and the font table read back.
    EXPECT_EQ(send(L"PCLMACROMANAGEMENT_REFRESH").result, 1);
    EXPECT_EQ(send(L"PCLFONTMANAGEMENT_REFRESH").result, 1);
    const std::string table = readFile(scripts() / "PCLManagement.xml");
    for (const char* row : {"<ROW><ID>12</ID>", "<ROW><ID>20</ID>", "<ROW><ID>22</ID>", "<ROW><ID>7</ID>",
                            "<ROW><ID>31</ID><TYPEFACE>Downloaded</TYPEFACE><SYMBOLSET>8U</SYMBOLSET>"})
        EXPECT_NE(table.find(row), std::string::npos) << row << "\n" << table;
}

TEST_P(Emulation, PclAddRefusalsSendNothing)
{
    struct Case {
        const char* what;
        std::string pjl;
        std::vector<std::size_t> sizes;
        int firstId;
        std::wstring message;
    } cases[] = {
        {"1 KB free takes 1025 bytes", "<pjl dimmfree=\"1\"/>", {1025}, 1, L"Not enough memory"},
        {"no storage kind", "<pjl psfilesys=\"0\"/>", {1}, 1, L"Not enough memory"},
        {"busy", "<pjl fmu=\"BUSY\"/>", {1}, 1, L"Printer is busy"},
        {"cancelled", "<pjl/>", {}, 1, L""},
        {"numbers past 32767",
         "<pjl/>",
         {1, 1, 1},
         32766,
         L"The identification numbers of the files must lie between 0 and 32767."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.pjl);
        shown.clear();
        std::vector<std::wstring> files;
        for (std::size_t i = 0; i < c.sizes.size(); ++i)
            files.push_back(writeFile("r" + std::to_string(i) + ".mac", std::string(c.sizes[i], 'r')));
        if (files.empty())
            CAssignID::SetTestHook([](CAssignID&) { return CAssignID::kIdCancel; });
        else
            choose(files, c.firstId);
        Answer a = send(L"PCLMACROMANAGEMENT_ADD");
        EXPECT_EQ(a.text, L"FALSE");
        EXPECT_EQ(a.result, files.empty() || !overUsb() ? 1 : 0); // the network add always answers 1
        EXPECT_EQ(shown,
                  c.message.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.message});
        EXPECT_TRUE(downloads().empty());
        usb.reset();
        net.reset();
    }
    // Exactly 1 KB fits 1 KB free.
    start("<pjl dimmfree=\"1\"/>");
    choose({writeFile("k.mac", std::string(1024, 'k'))}, 1);
    EXPECT_EQ(send(L"PCLMACROMANAGEMENT_ADD").text, L"TRUE");
    EXPECT_EQ(downloads(1).size(), 1u);
}

TEST_P(Emulation, DeviceNotReadyRefusesAFontAddWithTheLinksMessage)
{
    start("<pjl fmu=\"FAIL\"/>");
    choose({writeFile("f.sfp", "F")}, 1);
    Answer a = send(L"PCLFONTMANAGEMENT_ADD", L"", L"untouched");
    EXPECT_EQ(a.result, 0);
    // Over USB the answer stays as it was; the network add answers FALSE.
    EXPECT_EQ(a.text, overUsb() ? L"untouched" : L"FALSE");
    EXPECT_EQ(shown, std::vector<std::wstring>{overUsb() ? L"Device not responding"
                                                         : QVR::DevSett::EmulationSettings::kNotResponding});
    EXPECT_TRUE(downloads().empty());
}

TEST_P(Emulation, PclFontTableDeleteAndPrint)
{
    start("<pjl><font id=\"3\" typeface=\"Courier\" symbolset=\"10U\"/>"
          "<font id=\"8\" typeface=\"Letter Gothic\" symbolset=\"8U\"/></pjl>");
    EXPECT_EQ(send(L"PCLFONTMANAGEMENT_REFRESH").result, 1);
    std::string table = readFile(scripts() / "PCLManagement.xml");
    EXPECT_NE(
        table.find("<FONT><TABLEBODY><ROWS><ROW><ID>3</ID><TYPEFACE>Courier</TYPEFACE><SYMBOLSET>10U"
                   "</SYMBOLSET><CHECK>0</CHECK></ROW><ROW><ID>8</ID><TYPEFACE>Letter Gothic</TYPEFACE>"),
        std::string::npos)
        << table;

    // A fetch while another list fetch runs is refused and sends nothing.
    {
        const std::size_t before = device().pjl().lines().size();
        QVR::DevSett::ModalOperationGuard running(5);
        EXPECT_EQ(send(L"PCLFONTMANAGEMENT_REFRESH").result, 0);
        EXPECT_EQ(device().pjl().lines().size(), before);
    }

    // A row without its symbol set names nothing: no question.
    EXPECT_EQ(send(L"PCLFONTMANAGEMENT_DELETE",
                   L"<DeleteInfo><PCL><FONT><ROWS><ROW><ID>3</ID><T>Courier</T></ROW></ROWS></FONT></PCL>"
                   L"</DeleteInfo>")
                  .result,
              0);
    EXPECT_TRUE(shown.empty());
    answers = {UIManager::kIdYes};
    Answer a =
        send(L"PCLFONTMANAGEMENT_DELETE",
             L"<DeleteInfo><PCL><FONT><ROWS><ROW><ID>3</ID><T>Courier</T><S>10U</S></ROW></ROWS></FONT>"
             L"</PCL></DeleteInfo>");
    EXPECT_EQ(a.text, L"TRUE");
    EXPECT_EQ(shown, std::vector<std::wstring>{L"Are you sure you want to delete the font?"});
    table = readFile(scripts() / "PCLManagement.xml");
    EXPECT_EQ(table.find("<ID>3</ID>"), std::string::npos) << table;
    EXPECT_NE(table.find("<ROWS><ROW><ID>8</ID>"), std::string::npos) << table;
    // The device records what it read on its own thread: give it a moment to take the command in.
    auto lines = device().pjl().lines();
    for (int i = 0; i < 400 && std::find(lines.begin(), lines.end(), "@PJL FSDELETEFONT = 3") == lines.end();
         ++i) {
        usleep(5000);
        lines = device().pjl().lines();
    }
    auto removal = std::find(lines.begin(), lines.end(), "@PJL FSDELETEFONT = 3");
    ASSERT_NE(removal, lines.end());
    EXPECT_EQ(std::find(removal, lines.end(), "@PJL FSFONTINFO"), lines.end()); // no new fetch

    // The font list print: the command, then the 15 s wait.
    EXPECT_EQ(send(L"PCLFONTMANAGEMENT_PRINT").result, 1);
    for (int i = 0; i < 400 && device().pjl().lines().back() != "@PJL TEST PRINT = PCLFSFONT"; ++i)
        usleep(5000);
    EXPECT_EQ(device().pjl().lines().back(), "@PJL TEST PRINT = PCLFSFONT");
    auto s = clock->sleeps();
    EXPECT_EQ(s.back(), 15000u);
    EXPECT_EQ(UIManager::Instance()->IsModalDlgShown(), 0);
}

// A segmented Type 1 font: a text segment, a binary segment and the end mark.
std::string pfb(const std::string& text, const std::string& binary)
{
    auto segment = [](char type, const std::string& body) {
        std::string s = {'\x80', type};
        const auto n = static_cast<std::uint32_t>(body.size());
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
        return s + body;
    };
    return segment(1, text) + segment(2, binary) + std::string("\x80\x03", 2);
}

TEST_P(Emulation, PostScriptDownloadsListAndDelete)
{
    start("<pjl><psform name=\"Invoice\" size=\"1200\"/><psfont name=\"Courier\" size=\"35000\"/></pjl>");
    // The dialog lists forms first, then fonts.
    EXPECT_EQ(send(L"PSFONTMANAGEMENT_CLICK").text, L"FALSE");
    EXPECT_EQ(popups, std::vector<std::wstring>{L"PSManagement"});
    std::string table = readFile(scripts() / "PSManagement.xml");
    EXPECT_NE(table.find("<ROWS><ROW TYPE=\"Form\" Title=\"Invoice\" CHECK=\"0\"/><ROW TYPE=\"Font\" "
                         "Title=\"Courier\" CHECK=\"0\"/></ROWS>"),
              std::string::npos)
        << table;

    // A PFB font with type "Font": sent converted, SIZE and CHECKSUM of the converted text.
    const std::string font =
        pfb("%!PS-AdobeFont-1.0: Demo\r/FontName /Demo-Bold def\r", std::string("\x01\xff", 2));
    std::string text;
    ASSERT_EQ(Bin2Asc::ToText(font, text), Bin2Asc::Walk::Converted);
    unsigned sum = 0;
    for (unsigned char c : text)
        sum = (sum + c) & 0xFF;
    const std::wstring path = writeFile("demo.pfb", font);
    // The browse dialog is answered through the system dialog hook.
    SystemDialogs::SetFileTestHook([&](QFileDialog&, std::wstring& chosen) {
        chosen = path;
        return true;
    });
    EXPECT_EQ(send(L"PSMANAGEMENT_BROWSE").text, path);
    SystemDialogs::SetFileTestHook({});
    Answer a = send(L"PSMANAGEMENT_ADD", L"<local>font</local>");
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.text, L"TRUE");
    auto got = downloads(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].line, "@PJL PSDOWNLOADFONT NAME=Demo-Bold SIZE=" + std::to_string(text.size()) +
                               " CHECKSUM=" + std::to_string(sum));
    EXPECT_EQ(got[0].data, text);
    // The list was read again and shows the new font; the dialog reports the change once.
    table = readFile(scripts() / "PSManagement.xml");
    EXPECT_NE(table.find("Title=\"Demo-Bold\""), std::string::npos) << table;
    EXPECT_EQ(send(L"PSFONTMANAGEMENT_CLICK").text, L"TRUE");
    EXPECT_EQ(send(L"PSFONTMANAGEMENT_CLICK").text, L"FALSE");

    // A font name with a line break would start a command of its own: refused, nothing sent.
    device().pjl().clear();
    shown.clear();
    const std::wstring evil =
        writeFile("evil.pfa", "%!PS-AdobeFont-1.0\n/FontName /Evil\r\n@PJL FLASH FORMAT def\n");
    SystemDialogs::SetFileTestHook([&](QFileDialog&, std::wstring& chosen) {
        chosen = evil;
        return true;
    });
    EXPECT_EQ(send(L"PSMANAGEMENT_BROWSE").result, 1);
    SystemDialogs::SetFileTestHook({});
    EXPECT_EQ(send(L"PSMANAGEMENT_ADD", L"<LOCAL>Font</LOCAL>").result, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(L"control characters"), std::wstring::npos);
    EXPECT_TRUE(downloads().empty());
    for (const auto& line : device().pjl().lines())
        EXPECT_EQ(line.find("FORMAT"), std::string::npos) << line;

    // Delete: the type cell in any case, the question first; the list is read again.
    shown.clear();
    answers = {UIManager::kIdYes};
    a = send(L"PSFONTFORMMANAGEMENT_DELETE",
             L"<DeleteInfo><PS><PSFONTFORM><ROWS><ROW><TYPE>fORM</TYPE>"
             L"<Title>Invoice</Title></ROW></ROWS></PSFONTFORM></PS></DeleteInfo>");
    EXPECT_EQ(a.text, L"TRUE");
    EXPECT_EQ(shown.at(0), L"Are you sure you want to delete ?");
    auto lines = device().pjl().lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "@PJL PSDELETEFORM NAME=Invoice"), lines.end());
    table = readFile(scripts() / "PSManagement.xml");
    EXPECT_EQ(table.find("Invoice"), std::string::npos) << table;
}

TEST_P(Emulation, MemoryFiguresAndTheEraseOutcome)
{
    start(
        "<pjl dimmtotal=\"2048\" dimmfree=\"1500\"><macro id=\"5\"/><psfont name=\"A\" size=\"10\"/></pjl>");
    EXPECT_EQ(send(L"UPDATEMEMORY").result, 1);
    std::string details = readFile(scripts() / "MemoryDetails.xml");
    EXPECT_NE(details.find("name=\"Total Memory\" value=\"2,048\""), std::string::npos) << details;
    EXPECT_NE(details.find("name=\"Used Memory\" value=\"548\""), std::string::npos) << details;
    EXPECT_NE(details.find("name=\"Available Memory\" value=\"1,500\""), std::string::npos) << details;

    // "No" asks and sends nothing.
    answers = {UIManager::kIdNo};
    EXPECT_EQ(send(L"FORMATMEMORY").text, L"FALSE");
    auto lines = device().pjl().lines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "@PJL FLASH FORMAT"), lines.end());

    struct Case {
        bool rebootRequired;
        std::uint32_t maxTimeOut;
        const wchar_t* answer;
        bool message;
    } cases[] = {
        {true, 0, L"TRUE", false},
        {false, 30, L"STORAGERESETTRUE", true},
        {false, 0, L"TRUE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxTimeOut);
        usb.reset();
        net.reset();
        start("<pjl dimmtotal=\"2048\" dimmfree=\"1500\"><macro id=\"5\"/></pjl>", c.rebootRequired,
              c.maxTimeOut);
        shown.clear();
        Answer a = send(L"CLEARMEMORY");
        EXPECT_EQ(a.result, 1);
        EXPECT_EQ(a.text, c.answer);
        EXPECT_EQ(shown.size(), c.message ? 1u : 0u);
        // The device's storage was emptied; the figures were read again unless the erase is reported.
        for (int i = 0; i < 400 && !device().pjl().state().macros.empty(); ++i)
            usleep(5000);
        EXPECT_TRUE(device().pjl().state().macros.empty());
        details = readFile(scripts() / "MemoryDetails.xml");
        const bool reread = details.find("name=\"Available Memory\" value=\"2,048\"") != std::string::npos;
        EXPECT_EQ(reread, !c.message) << details;
        EXPECT_EQ(UIManager::Instance()->IsModalDlgShown(), 0);
        fs::copy_file(fs::path(SETTINGS_PAGES) / "MemoryDetails.xml", scripts() / "MemoryDetails.xml",
                      fs::copy_options::overwrite_existing);
    }
}

TEST_P(Emulation, PclDialogOpensWhenTheListsWereRead)
{
    start("<pjl><macro id=\"5\"/></pjl>");
    EXPECT_EQ(send(L"PCLFONTMANAGEMENT_CLICK").text, L"FALSE");
    EXPECT_EQ(popups, std::vector<std::wstring>{L"PCLManagement"});
    EXPECT_TRUE(shown.empty());
    // A device that keeps silent on the font list: the message instead of the dialog.
    usb.reset();
    net.reset();
    start("<pjl><reply command=\"@PJL FSFONTINFO\" body=\"\"/></pjl>");
    popups.clear();
    send(L"PCLFONTMANAGEMENT_CLICK");
    EXPECT_TRUE(popups.empty());
    EXPECT_EQ(shown, std::vector<std::wstring>{QVR::DevSett::EmulationSettings::kNotResponding});
}

TEST(EmulationUsb, UnopenedDeviceRefusesThePostScriptAddWithAMessage)
{
    // No simulated USB device: the add says so and answers 0.
    std::vector<std::wstring> shown;
    settingstest::app();
    UIManager::Instance()->SetMessageBoxTestHook([&](const std::wstring& t, unsigned) {
        shown.push_back(t);
        return UIManager::kIdOk;
    });
    ::setenv("QVR_USB_BACKEND", ("loopback:" + (qvrtest::currentHome().tmp() / "none.usb").string()).c_str(),
             1);
    DeviceData d;
    d.uniqueid = 3;
    d.status = 2;
    d.isusb = 1;
    d.portname = L"USB001";
    d.vendorid = usbtest::kVendor;
    d.productid = usbtest::kProduct;
    UIManager::Instance()->SetSelectedDevice(d);
    QVR::DevSett::EmulationSettings page;
    page.initLogicClass(UIManager::Instance());
    const std::wstring file = writeFile("form.ps", "abc");
    SystemDialogs::SetFileTestHook([&](QFileDialog&, std::wstring& chosen) {
        chosen = file;
        return true;
    });
    wchar_t answer[1024] = L"untouched";
    EXPECT_EQ(page.OnEvent(L"", L"PSMANAGEMENT_BROWSE", L"", answer), 1);
    wcscpy(answer, L"untouched");
    EXPECT_EQ(page.OnEvent(L"", L"PSMANAGEMENT_ADD", L"<LOCAL>Form</LOCAL>", answer), 0);
    EXPECT_STREQ(answer, L"untouched");
    EXPECT_EQ(shown, std::vector<std::wstring>{L"Unable to connect to device"});
    SystemDialogs::SetFileTestHook({});
    page.unInitLogicClass();
    ::unsetenv("QVR_USB_BACKEND");
    UIManager::Instance()->ClearSelectedDevice();
    UIManager::Instance()->SetMessageBoxTestHook({});
}

TEST(EmulationPage, ReadsTheProductAndIgnoresADeleteWhileAnOperationRuns)
{
    settingstest::app();
    QVR::DevSett::EmulationSettings page;
    std::wstring code, name, title;
    NetworkEmulation::ReadProductInfo(code, name, title);
    EXPECT_FALSE(title.empty());
    EXPECT_EQ(page.GetProductCode(), code);
    EXPECT_EQ(page.GetProductName(), name);
    EXPECT_EQ(page.GetProductTitle(), title);

    int asked = 0;
    UIManager::Instance()->SetMessageBoxTestHook([&](const std::wstring&, unsigned) {
        ++asked;
        return UIManager::kIdNo;
    });
    const wchar_t* request = L"<DeleteInfo><PS><PSFONTFORM><ROWS><ROW><TYPE>Font</TYPE><Title>A</Title></ROW>"
                             L"</ROWS></PSFONTFORM></PS></DeleteInfo>";
    wchar_t answer[1024] = L"untouched";
    {
        QVR::DevSett::ModalOperationGuard running(4);
        EXPECT_EQ(page.OnEvent(L"", L"PSFONTFORMMANAGEMENT_DELETE", request, answer), 1);
        EXPECT_STREQ(answer, L"untouched");
        EXPECT_EQ(asked, 0);
    }
    EXPECT_EQ(page.OnEvent(L"", L"PSFONTFORMMANAGEMENT_DELETE", request, answer), 0);
    EXPECT_STREQ(answer, L"FALSE");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(UIManager::Instance()->IsModalDlgShown(), 0);
    UIManager::Instance()->SetMessageBoxTestHook({});
}

} // namespace
