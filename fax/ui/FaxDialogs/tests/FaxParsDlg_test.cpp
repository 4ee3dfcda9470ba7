// The send options dialog answered as a user does: numbers typed and taken from the phonebook, the
// fax device shown from the port and the device engine, Close and Escape, Send with its image work,
// and the fax's deletion at the end.
#include "CCoverPageStyleDlg.h"
#include "CFaxParsDlg.h"
#include "CFaxPreviewDlg.h"
#include "CFaxSendDlg.h"
#include "FakeDeviceEngine.h"
#include "FaxDialogsTestSupport.h"
#include "FaxImageFile.h"
#include "NfpTempFile.h"
#include "fax_agents.h"

#include "controls/QVRMessageBox.h"
#include "controls/UserHook.h"

#include <faxcommon/Beep.h>
#include <faxcommon/HelpWindow.h>
#include <faxcommon/FaxCredentials.h>

#include <plat/folders.h>
#include <plat/library.h>
#include <plat/resolve.h>
#include <plat/text.h>
#include <qvrtest/child.h>
#include <qvrtest/netlab.h>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <tiffio.h>

#include <netdb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

namespace faxtest {

DeviceAnswers& Device()
{
    static DeviceAnswers d;
    return d;
}

HRESULT FakeDeviceEngine::EnumLocalFaxes(IEnumString** out)
{
    Asked();
    return plat::com::createStringEnumerator({L"/dev/usb/fax0"}, out);
}

} // namespace faxtest

using faxtest::ImageReply;
using faxtest::ScriptedRelay;
namespace fs = std::filesystem;

namespace {

// A TIFF of the pages, each of one grey value (16 x 8 pixels unless said).
std::string TiffOf(const std::vector<unsigned char>& pages, int width = 16, int height = 8)
{
    const std::string path = (std::filesystem::temp_directory_path() / "pages.tif").string();
    TIFF* t = TIFFOpen(path.c_str(), "w");
    for (unsigned char grey : pages) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 8);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 196.0f);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        std::vector<unsigned char> row(width, grey);
        for (int y = 0; y < height; ++y)
            TIFFWriteScanline(t, row.data(), y);
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a TIFF's bytes hold on each page: its first grey value, its size, its resolution and how
// many of its pixels are dark.
struct PageSeen {
    int first = -1;
    QSize size;
    float xres = 0;
    int dark = 0;
};
std::vector<PageSeen> PagesSeen(const std::string& bytes)
{
    const std::string path = (std::filesystem::temp_directory_path() / "uploaded.tif").string();
    std::ofstream(path, std::ios::binary) << bytes;
    std::vector<PageSeen> out;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t)
        return out;
    do {
        PageSeen page;
        std::uint32_t width = 0, height = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetField(t, TIFFTAG_XRESOLUTION, &page.xres);
        page.size = QSize(static_cast<int>(width), static_cast<int>(height));
        std::vector<unsigned char> row(TIFFScanlineSize(t));
        for (std::uint32_t y = 0; y < height; ++y) {
            TIFFReadScanline(t, row.data(), y);
            if (y == 0)
                page.first = row.empty() ? -1 : row[0];
            page.dark += static_cast<int>(std::count_if(row.begin(), row.end(), [](unsigned char v) { return v < 128; }));
        }
        out.push_back(page);
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return out;
}

// The grey value of each page of a TIFF's bytes.
std::vector<int> PagesOf(const std::string& bytes)
{
    std::vector<int> out;
    for (const PageSeen& p : PagesSeen(bytes))
        out.push_back(p.first);
    return out;
}

// The image of an upload request, unscrambled.
std::string UploadedImage(const std::string& u)
{
    if (u.size() < faxpipe::kRequestSize + 16)
        return {};
    std::string data = u.substr(faxpipe::kRequestSize + 16, faxpipe::GetU32(u, faxpipe::kRequestSize + 4));
    DWORD length = static_cast<DWORD>(data.size());
    if (FAILED(CFaxCredentials::Scramble(data.data(), length, data.data(), &length, false)))
        return {};
    data.resize(length);
    return data;
}

// The server's answer to an upload: taken.
HRESULT UploadTaken(std::string& r)
{
    r.resize(faxpipe::kRequestSize);
    faxpipe::PutU32(r, 8, 0);
    return S_OK;
}

// The user's stored cover page: the texts and the style, kept as defaults.
void StoreCoverDefaults(const std::wstring& from, const std::wstring& to, const std::wstring& subject,
                        const std::wstring& style = L"Standard")
{
    CoverPageInfo info;
    info.SaveAsDefault = true;
    info.From = from;
    info.To = to;
    info.Subject = subject;
    info.Style = style;
    ASSERT_TRUE(SaveCoverDefaults(info));
}

class FaxParsDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvrtest::qtApp();
        faxtest::UsePrinter(L"FAXPORT");
        ASSERT_EQ(relay.Start(), S_OK);
        ASSERT_EQ(port.Start(L"FAXPORT"), S_OK);
        relay.On(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE, ImageReply(TiffOf({200}), false));
        CFaxParsDlg::SetPhonebookLibraryForTests(PHONEBOOK_DOUBLE);
        faxui::SetBeepHook([this] { ++beeps; });
        plat::com::registerClass(CLSID_DeviceEngine, &plat::com::createObject<faxtest::FakeDeviceEngine>);
        faxtest::Device() = {};
        faxtest::Device().localModel = L"Calder FX-1 USB";
        faxtest::Device().dialogThread = std::this_thread::get_id();
        // The host names of the ports' devices.
        plat::setResolveTestHook([](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
            static const std::map<std::string, std::string> known = {
                {"fax.example", "10.0.0.7"}, {"held.example", "10.0.0.8"}, {"old.example", "10.0.0.9"}};
            const auto found = known.find(name);
            if (found == known.end())
                return EAI_NONAME;
            out.push_back(plat::ResolvedAddress::fromNumeric(found->second));
            return 0;
        });
        // A box no test asked for fails the test and is closed, rather than waiting for a user.
        DialogHook<QVRMessageBox>::Set([](QVRMessageBox& box) {
            ADD_FAILURE() << "unexpected message box: " << box.text().toStdString();
            return 2; // Cancel
        });
    }
    void TearDown() override
    {
        UserHook<CFaxParsDlg>::Set({});
        UserHook<CFaxSendDlg>::Set({});
        UserHook<CCoverPageStyleDlg>::Set({});
        DialogHook<CFaxPreviewDlg>::Set({});
        DialogHook<QVRMessageBox>::Set({});
        SetFaxPrinterReader({});
        CFaxSendDlg::SetExchangeBound(0);
        CFaxParsDlg::SetImageExchangeMsForTests(0);
        CFaxParsDlg::SetPhonebookLibraryForTests({});
        faxui::SetBeepHook({});
        plat::com::unregisterClass(CLSID_DeviceEngine);
        plat::setResolveTestHook({});
        EXPECT_FALSE(faxtest::Device().askedOnDialogThread)
            << "the device engine asked on the dialog's thread";
    }

    // The port's device before a change: "old.example", model "Old" in "Room 1".
    void UseOldNetworkDevice()
    {
        port.On(faxpipe::FAXWATCH_CMD_GET_PORT_INFO, [](std::string& r) {
            faxpipe::PutU32(r, 8, 0xFFFFFFFF);
            faxpipe::PutText16(r, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize, L"old.example");
            return S_OK;
        });
        faxtest::Device().deviceId = L"MDL:Old;";
        faxtest::Device().location = L"Room 1";
    }
    // Runs the dialog for fax 9 with the hook as its user once the port answered: its result.
    int Run(std::function<void(CFaxParsDlg&)> hook, const wchar_t* numbers = L"")
    {
        UserHook<CFaxParsDlg>::Set([hook = std::move(hook)](CFaxParsDlg& d) {
            WaitForPort(d);
            hook(d);
        });
        CFaxParsDlg dlg(L"Fax Printer", 9, true, numbers);
        dlg.SetCredentials(L"anna", L"pw", false);
        return dlg.DoModal();
    }
    // Runs the dialog's events until the port's answers, and its device's, were taken.
    static void WaitForPort(CFaxParsDlg& d)
    {
        EXPECT_TRUE(faxtest::SpinUntil([&] { return !d.AskingPort() && !d.AskingDevice(); }))
            << "the port and its device answered";
        faxtest::Settle();
    }
    // Clicks the button and runs the dialog's events until the fax image's exchanges it began were
    // answered.
    static void Press(CFaxParsDlg& d, const char* id)
    {
        Button(d, id)->click();
        EXPECT_TRUE(faxtest::SpinUntil([&] { return !d.AskingImage(); })) << "the server answered";
        faxtest::Settle();
    }
    static QPushButton* Button(QDialog& d, const char* id) { return d.findChild<QPushButton*>(QString::fromLatin1(id)); }
    static QLineEdit* Edit(QDialog& d, const char* id) { return d.findChild<QLineEdit*>(QString::fromLatin1(id)); }
    static QCheckBox* UseCover(QDialog& d) { return d.findChild<QCheckBox*>(QStringLiteral("1022")); }
    static QString Label(QDialog& d, const char* id) { return d.findChild<QLabel*>(QString::fromLatin1(id))->text(); }
    static void Type(CFaxParsDlg& d, const char* text)
    {
        ASSERT_NE(d.RecipientList()->Editor(), nullptr);
        QTest::keyClicks(d.RecipientList()->Editor(), text);
        QTest::keyClick(d.RecipientList()->Editor(), Qt::Key_Return);
        faxtest::Settle();
    }
    // The fax deletions the server was asked for.
    void ExpectDeleted()
    {
        const auto deletes = relay.Requests(faxpipe::FAXWATCH_CMD_DELETE_FAX);
        ASSERT_EQ(deletes.size(), 1u);
        EXPECT_EQ(faxpipe::GetU32(deletes[0], 4), 9u);
        EXPECT_EQ(faxpipe::GetU32(deletes[0], 8), 0u);
    }

    // The real clock: under a test clock a pipe wait runs out within a few real milliseconds whatever
    // its time-out, so a server the machine's load slowed down would count as silent.
    ScriptedRelay relay;
    ScriptedRelay port;
    int beeps = 0;
};

} // namespace

TEST_F(FaxParsDlgTest, AddedNumbersAreEditedUntilTheyPassTheStrictCheck)
{
    const int result = Run([&](CFaxParsDlg& d) {
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        EXPECT_FALSE(Button(d, "1039")->isEnabled()) << "Send needs a number";
        Button(d, "1018")->click();
        CFaxRcpListView* list = d.RecipientList();
        ASSERT_TRUE(list->IsEditing());
        EXPECT_EQ(list->Editor()->selectedText(), QStringLiteral("000-00-00"));
        EXPECT_TRUE(Button(d, "1039")->isEnabled());
        Type(d, "12");
        EXPECT_TRUE(list->IsEditing()) << "two digits are edited again";
        list->Editor()->selectAll();
        Type(d, "(089) 1");
        EXPECT_TRUE(list->IsEditing()) << "brackets and spaces are refused";
        list->Editor()->selectAll();
        QTest::keyClicks(list->Editor(), "x");
        EXPECT_EQ(beeps, 1);
        Type(d, "0891234567");
        EXPECT_FALSE(list->IsEditing());
        EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("0891234567"));
        faxtest::Screenshot(d, "FaxParsDlg-numbers");
    });
    EXPECT_EQ(result, 2);
    ExpectDeleted();
}

TEST_F(FaxParsDlgTest, ThePhonebookFillsUpToFifteenNumbersAndBeeps)
{
    std::wstring thirteen;
    for (int i = 0; i < 13; ++i)
        thirteen += L"089100" + std::to_wstring(i) + L'\0';
    Run(
        [&](CFaxParsDlg& d) {
            ASSERT_NE(d.PhonebookHost()->findChild<QListWidget*>(QStringLiteral("PhonebookList")), nullptr);
            EXPECT_TRUE(Button(d, "1012")->isVisible());
            EXPECT_FALSE(d.findChild<QRadioButton*>(QStringLiteral("1020"))->isEnabled()) << "no Outlook here";
            EXPECT_EQ(d.RecipientList()->rowCount(), 13);
            Button(d, "1012")->click();
            EXPECT_EQ(d.RecipientList()->rowCount(), 15);
            EXPECT_EQ(beeps, 1);
            EXPECT_EQ(d.RecipientList()->item(13, 0)->text(), QStringLiteral("4989100-01"));
            EXPECT_EQ(d.RecipientList()->item(14, 0)->text(), QStringLiteral("4989100-02"));
            EXPECT_FALSE(Button(d, "1018")->isEnabled());
            EXPECT_FALSE(Button(d, "1012")->isEnabled());
            faxtest::Screenshot(d, "FaxParsDlg-phonebook");
            d.RecipientList()->selectRow(14);
            Button(d, "1041")->click();
            EXPECT_EQ(d.RecipientList()->rowCount(), 14);
            EXPECT_TRUE(Button(d, "1018")->isEnabled());
        },
        thirteen.c_str());
    ExpectDeleted();
}

TEST_F(FaxParsDlgTest, WithoutThePhonebookItsButtonsAreHidden)
{
    CFaxParsDlg::SetPhonebookLibraryForTests("/nonexistent/MiboPhonebook.so");
    Run([&](CFaxParsDlg& d) {
        EXPECT_FALSE(Button(d, "1012")->isVisible());
        EXPECT_FALSE(d.findChild<QRadioButton*>(QStringLiteral("1019"))->isVisible());
    });
}

TEST_F(FaxParsDlgTest, TheFaxMachineShowsTheDeviceIdsModelAndTheLocation)
{
    port.On(faxpipe::FAXWATCH_CMD_GET_PORT_INFO, [](std::string& r) {
        faxpipe::PutU32(r, 8, 0x0100007F);
        faxpipe::PutText16(r, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize, L"fax.example");
        return S_OK;
    });
    port.On(faxpipe::FAXWATCH_CMD_GET_PORT_INFO_2, [](std::string& r) {
        faxpipe::PutText16(r, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize, L"private1");
        return S_OK;
    });
    struct Case {
        const wchar_t* deviceId;
        const char* model;
    } cases[] = {{L"MFG:X;MDL:Y;", "Y"}, {L"\"MODEL: Z ;MDL:Y\"", "Z"}, {L"MFG:X", ""}};
    for (const Case& c : cases) {
        faxtest::Device().deviceId = c.deviceId;
        faxtest::Device().location = L"Room 2";
        Run([&](CFaxParsDlg& d) {
            EXPECT_EQ(Label(d, "1003"), QString::fromLatin1(c.model));
            EXPECT_EQ(Label(d, "1005"), QStringLiteral("fax.example (Room 2)"));
            EXPECT_TRUE(Button(d, "1008")->isEnabled());
        });
        EXPECT_EQ(faxtest::Device().asked, L"10.0.0.7") << "at the address its name was looked up for";
        EXPECT_EQ(faxtest::Device().community, L"private1");
    }
}

TEST_F(FaxParsDlgTest, ALocalPortShowsTheUsbDeviceAndARemoteQueueCannotChangeIt)
{
    port.On(faxpipe::FAXWATCH_CMD_GET_PORT_INFO, [](std::string& r) {
        faxpipe::PutU32(r, 8, 0);
        return S_OK;
    });
    Run([&](CFaxParsDlg& d) {
        EXPECT_EQ(Label(d, "1003"), QStringLiteral("Calder FX-1 USB"));
        EXPECT_EQ(Label(d, "1005"), QStringLiteral("USB"));
        EXPECT_TRUE(Button(d, "1008")->isEnabled());
    });
    faxtest::UsePrinter(L"FAXPORT", 0);
    Run([&](CFaxParsDlg& d) { EXPECT_FALSE(Button(d, "1008")->isEnabled()) << "a print server's queue"; });
}

// A port whose answer could not be read (a failure, or bytes no reply is made of), or a printer that
// could not be read as its scheduler is unreachable, shows its device as not known, rather than as the
// local device.
TEST_F(FaxParsDlgTest, APortThatCouldNotBeReadShowsItsDeviceAsNotKnown)
{
    {
        const std::string socket = (plat::tempDir() / "no-scheduler.sock").string();
        ::setenv("CUPS_SERVER", socket.c_str(), 1);
        SetFaxPrinterReader({});
        Run([&](CFaxParsDlg& d) {
            EXPECT_EQ(Label(d, "1005"), QStringLiteral("Not known: the fax printer could not be read."));
            EXPECT_TRUE(Label(d, "1003").isEmpty()) << "no local device's model";
        });
        ::unsetenv("CUPS_SERVER");
        faxtest::UsePrinter(L"FAXPORT");
    }
    for (const HRESULT garbage : {E_FAIL, HRESULT_FROM_WIN32(ERROR_INVALID_DATA)}) {
        port.On(faxpipe::FAXWATCH_CMD_GET_PORT_INFO, [garbage](std::string& r) {
            r.assign(7, '\x5A');
            return garbage;
        });
        Run([&](CFaxParsDlg& d) {
            EXPECT_EQ(Label(d, "1005"), QStringLiteral("Not known: the fax port could not be read."));
            EXPECT_TRUE(Label(d, "1003").isEmpty()) << "no local device's model";
            EXPECT_EQ(d.cursor().shape(), Qt::ArrowCursor);
            faxtest::Screenshot(d, "faxoptions-port-not-known");
        });
    }
    port.On(faxpipe::FAXWATCH_CMD_GET_PORT_INFO, {});
}

// A port that takes the request and holds its answer: the dialog opens and is served meanwhile,
// shows the device once the port answered, and its end waits for no port still silent.
TEST_F(FaxParsDlgTest, APortHoldingItsAnswerLeavesTheDialogServed)
{
    using Clock = std::chrono::steady_clock;
    const auto networkDevice = [](std::string& r) {
        faxpipe::PutU32(r, 8, 0xFFFFFFFF);
        faxpipe::PutText16(r, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize, L"held.example");
        return S_OK;
    };
    faxtest::Device().deviceId = L"MDL:Held;";
    faxtest::Device().location = L"Room 5";
    faxtest::HeldAnswer held, silent;
    {
        port.On(faxpipe::FAXWATCH_CMD_GET_PORT_INFO, held.Then(networkDevice));
        const Clock::time_point begun = Clock::now();
        Clock::time_point served{};
        QTimer::singleShot(0, [&] { served = Clock::now(); });
        UserHook<CFaxParsDlg>::Set([&](CFaxParsDlg& d) {
            ASSERT_TRUE(faxtest::SpinUntil([&] { return served != Clock::time_point{}; }));
            EXPECT_LT(served - begun, std::chrono::seconds(1)) << "the dialog's events waited for the port";
            EXPECT_TRUE(Label(d, "1005").isEmpty()) << "no device before the port answered";
            EXPECT_FALSE(Button(d, "1008")->isEnabled()) << "a device is changed from the one answered";
            held.Release();
            EXPECT_TRUE(faxtest::SpinUntil([&] { return Label(d, "1005") == QStringLiteral("held.example (Room 5)"); }));
            EXPECT_EQ(Label(d, "1003"), QStringLiteral("Held"));
            EXPECT_TRUE(Button(d, "1008")->isEnabled());
        });
        CFaxParsDlg dlg(L"Fax Printer", 9, true, L"");
        dlg.DoModal();
        held.Release();
    }
    port.On(faxpipe::FAXWATCH_CMD_GET_PORT_INFO, silent.Then(networkDevice));
    Clock::time_point ending{};
    UserHook<CFaxParsDlg>::Set([&](CFaxParsDlg&) {
        EXPECT_TRUE(faxtest::SpinUntil([&] { return port.Requests(faxpipe::FAXWATCH_CMD_GET_PORT_INFO).size() == 2; }));
        ending = Clock::now();
    });
    {
        CFaxParsDlg dlg(L"Fax Printer", 9, true, L"");
        dlg.DoModal();
        EXPECT_LT(Clock::now() - ending, std::chrono::seconds(1)) << "the dialog's end waited for the port";
    }
    silent.Release();
    port.Stop(); // its held answers ended
}

TEST_F(FaxParsDlgTest, CloseAsksEscapeDoesNot)
{
    std::vector<std::wstring> asked;
    int answer = 7;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox& box) {
        asked.push_back(box.text().toStdWString());
        return answer;
    });
    Run([&](CFaxParsDlg& d) {
        Button(d, "1040")->click();
        EXPECT_TRUE(d.isVisible()) << "No keeps the dialog";
        answer = 6;
        Button(d, "1040")->click();
        EXPECT_FALSE(d.isVisible());
    });
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], L"Do you want to close the window without sending fax message?");
    ExpectDeleted();

    Run([&](CFaxParsDlg& d) {
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(asked.size(), 2u) << "Escape closes without asking";
    EXPECT_EQ(relay.Requests(faxpipe::FAXWATCH_CMD_DELETE_FAX).size(), 2u);
}

TEST_F(FaxParsDlgTest, SendRunsTheProgressWindowWithTheListsNumbers)
{
    relay.On(faxpipe::FAXWATCH_CMD_FAX_START_SEND, [](std::string& r) {
        faxpipe::PutU32(r, 4, 5);
        return S_OK;
    });
    bool progressShown = false;
    UserHook<CFaxSendDlg>::Set([&](CFaxSendDlg& s) {
        progressShown = true;
        faxtest::WaitForExchange(s);
        EXPECT_EQ(s.GetState(), CFaxSendDlg::Sending);
    });
    const int result = Run(
        [&](CFaxParsDlg& d) {
            d.findChild<QRadioButton*>(QStringLiteral("1032"))->click();
            Press(d, "1039");
            EXPECT_FALSE(d.isVisible());
        },
        L"0891111\0" L"0892222\0");
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(relay.Requests(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE).empty()) << "no cover change, no upload";
    const auto starts = relay.Requests(faxpipe::FAXWATCH_CMD_FAX_START_SEND);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(faxpipe::GetU32(starts[0], 4), 9u);
    EXPECT_EQ(faxpipe::GetU32(starts[0], 8), 1u) << "Fine";
    EXPECT_EQ(faxpipe::GetText16(starts[0], 536, 750), L"0891111");
    EXPECT_EQ(faxpipe::GetText16(starts[0], 536 + 16, 750), L"0892222");
    ExpectDeleted();
}

TEST_F(FaxParsDlgTest, AStoredCoverPageIsRemovedBeforeTheSend)
{
    relay.On(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE, ImageReply(TiffOf({10, 20, 30}), true));
    relay.On(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE, UploadTaken);
    UserHook<CFaxSendDlg>::Set([](CFaxSendDlg&) {});
    EXPECT_EQ(Run([&](CFaxParsDlg& d) { Press(d, "1039"); }, L"0891111\0"), 1);
    const auto uploads = relay.Requests(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE);
    ASSERT_EQ(uploads.size(), 1u);
    const std::string& u = uploads[0];
    ASSERT_GT(u.size(), faxpipe::kRequestSize + 16);
    EXPECT_EQ(faxpipe::GetU32(u, 4), 9u);
    EXPECT_EQ(faxpipe::GetU32(u, faxpipe::kRequestSize + 8), 0u) << "uploaded without a cover";
    EXPECT_EQ(PagesOf(UploadedImage(u)), (std::vector<int>{20, 30}));
}

// An image the server could not read, or a server that did not answer its fetch or its upload in
// time: the fax is kept and the user is told which it was.
TEST_F(FaxParsDlgTest, AFailedImageFetchKeepsTheFaxAndSaysSo)
{
    const std::wstring unanswered = L"The fax could not be prepared for sending: the fax server did not answer. It "
                                    L"is kept: try again, or close the window.";
    struct Case {
        const char* what;
        std::uint32_t held; // the request whose answer is held past the bound; 0: none
        bool cover;         // a cover page (kept from here on): the image is uploaded
        std::wstring text;
    } cases[] = {
        {"refused", 0, false,
         L"The fax could not be prepared for sending (80070005h). It is kept: try again, or close the window."},
        {"fetch unanswered", faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE, false, unanswered},
        {"upload unanswered", faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE, true, unanswered},
    };
    CFaxParsDlg::SetImageExchangeMsForTests(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        faxtest::HeldAnswer held;
        if (c.cover)
            StoreCoverDefaults(L"Anna", L"Bob", L"Held");
        if (c.held)
            relay.On(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE, ImageReply(TiffOf({200}), false));
        else
            relay.On(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE, [](std::string& r) {
                r.assign(16, '\0');
                faxpipe::PutU32(r, 0, 16);
                faxpipe::PutU32(r, 12, static_cast<std::uint32_t>(E_ACCESSDENIED));
                return S_OK;
            });
        relay.On(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE, UploadTaken);
        if (c.held)
            relay.On(c.held, held.Then(c.held == faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE
                                           ? ImageReply(TiffOf({200}), false)
                                           : ScriptedRelay::Answer(UploadTaken)));
        std::vector<std::wstring> said;
        DialogHook<QVRMessageBox>::Set([&](QVRMessageBox& box) {
            said.push_back(box.text().toStdWString());
            return 1;
        });
        bool progressShown = false;
        UserHook<CFaxSendDlg>::Set([&](CFaxSendDlg&) { progressShown = true; });
        const std::size_t deletes = relay.Requests(faxpipe::FAXWATCH_CMD_DELETE_FAX).size();
        Run(
            [&](CFaxParsDlg& d) {
                Press(d, "1039");
                EXPECT_TRUE(d.isVisible()) << "the dialog stays for another try";
                EXPECT_EQ(relay.Requests(faxpipe::FAXWATCH_CMD_DELETE_FAX).size(), deletes);
                held.Release(); // the server takes the delete
            },
            L"0891111\0");
        EXPECT_FALSE(progressShown);
        EXPECT_EQ(said, std::vector<std::wstring>{c.text});
    }
    CFaxParsDlg::SetImageExchangeMsForTests(0);
    relay.On(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE, ImageReply(TiffOf({200}), false));
}

TEST_F(FaxParsDlgTest, AnUntypedNewNumberIsNotSent)
{
    bool progressShown = false;
    UserHook<CFaxSendDlg>::Set([&](CFaxSendDlg&) { progressShown = true; });
    Run([&](CFaxParsDlg& d) {
        Button(d, "1018")->click();
        QTest::keyClick(d.RecipientList()->Editor(), Qt::Key_Return);
        faxtest::Settle();
        EXPECT_EQ(d.RecipientList()->item(0, 0)->text(), QStringLiteral("000-00-00"));
        Press(d, "1039");
        EXPECT_TRUE(d.RecipientList()->IsEditing()) << "the placeholder is edited again";
        EXPECT_TRUE(d.isVisible());
    });
    EXPECT_FALSE(progressShown);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(relay.Requests(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE).empty());
}

TEST_F(FaxParsDlgTest, ChangeSetsThePortsNewDeviceAndShowsIt)
{
    plat::SharedLibrary monitor;
    ASSERT_TRUE(monitor.load(PORTMONITOR_DOUBLE)) << monitor.error();
    CFaxParsDlg::SetPortMonitorLibraryForTests(PORTMONITOR_DOUBLE);
    UseOldNetworkDevice();
    HRESULT setResult = S_OK;
    port.On(faxpipe::FAXWATCH_CMD_SET_PORT_INFO, [&](std::string&) { return setResult; });
    Run([&](CFaxParsDlg& d) {
        EXPECT_EQ(Label(d, "1005"), QStringLiteral("old.example (Room 1)"));
        Button(d, "1008")->click();
        WaitForPort(d);
        EXPECT_EQ(Label(d, "1003"), QStringLiteral("Calder FX-9"));
        EXPECT_EQ(Label(d, "1005"), QStringLiteral("127.0.0.1 (Lab 3)"));
        // A port the monitor does not change keeps its device: the group is read again.
        setResult = E_ACCESSDENIED;
        Button(d, "1008")->click();
        WaitForPort(d);
        EXPECT_EQ(Label(d, "1003"), QStringLiteral("Old"));
        EXPECT_EQ(Label(d, "1005"), QStringLiteral("old.example (Room 1)"));
    });
    using ShownFn = const wchar_t* (*)();
    EXPECT_EQ(std::wstring(monitor.function<ShownFn>("PortMonitorDoubleShown")()), L"FAXPORT|127.0.0.1")
        << "the address shown without its location";
    const auto sets = port.Requests(faxpipe::FAXWATCH_CMD_SET_PORT_INFO);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(faxpipe::GetText16(sets[0], faxpipe::kRequestDataAt, 4096), L"127.0.0.1");
    const auto communities = port.Requests(faxpipe::FAXWATCH_CMD_SET_PORT_INFO_2);
    ASSERT_EQ(communities.size(), 1u);
    EXPECT_EQ(faxpipe::GetU32(communities[0], 4), 1u);
    EXPECT_EQ(faxpipe::GetText16(communities[0], faxpipe::kRequestDataAt, 4096), L"office");
    CFaxParsDlg::SetPortMonitorLibraryForTests({});
}

// A device chosen by host name: the name is looked up off the dialog's thread, so a look-up that
// hangs leaves the dialog served with the name shown; the device's texts come once the name
// answered, and a name that does not resolve shows the port's device as read again.
TEST_F(FaxParsDlgTest, ADeviceChosenByNameIsShownOnceItsLookUpAnswered)
{
    struct Gate {
        std::mutex lock;
        std::condition_variable open;
        bool released = false;
        std::vector<std::string> asked;
        bool onDialogThread = false;
    };
    auto gate = std::make_shared<Gate>();
    const std::thread::id dialogThread = std::this_thread::get_id();
    plat::setResolveTestHook([gate, dialogThread](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
        std::unique_lock<std::mutex> l(gate->lock);
        gate->asked.push_back(name);
        gate->onDialogThread = gate->onDialogThread || std::this_thread::get_id() == dialogThread;
        if (name == "old.example") {
            out.push_back(plat::ResolvedAddress::fromNumeric("10.0.0.9"));
            return 0;
        }
        if (name != "fax.example")
            return EAI_NONAME;
        if (std::this_thread::get_id() != dialogThread)
            gate->open.wait_for(l, std::chrono::seconds(20), [&] { return gate->released; });
        out.push_back(plat::ResolvedAddress::fromNumeric("10.0.0.7"));
        return 0;
    });
    const auto release = [gate] {
        {
            std::lock_guard<std::mutex> l(gate->lock);
            gate->released = true;
        }
        gate->open.notify_all();
    };
    plat::SharedLibrary monitor;
    ASSERT_TRUE(monitor.load(PORTMONITOR_DOUBLE)) << monitor.error();
    const auto choose = monitor.function<void (*)(const wchar_t*)>("PortMonitorDoubleChoose");
    ASSERT_TRUE(choose);
    CFaxParsDlg::SetPortMonitorLibraryForTests(PORTMONITOR_DOUBLE);
    UseOldNetworkDevice();
    Run([&](CFaxParsDlg& d) {
        choose(L"fax.example");
        const auto t0 = std::chrono::steady_clock::now();
        Button(d, "1008")->click();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1)) << "the click waited for the name";
        WaitForPort(d);
        EXPECT_EQ(Label(d, "1005"), QStringLiteral("fax.example")) << "the name shown while it is looked up";
        release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Label(d, "1003") == QStringLiteral("Calder FX-9"); }, 5000));
        EXPECT_EQ(Label(d, "1005"), QStringLiteral("fax.example (Lab 3)"));

        choose(L"nowhere.example");
        Button(d, "1008")->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Label(d, "1003") == QStringLiteral("Old"); }, 5000));
        EXPECT_EQ(Label(d, "1005"), QStringLiteral("old.example (Room 1)"));
    });
    choose(L"127.0.0.1");
    CFaxParsDlg::SetPortMonitorLibraryForTests({});
    plat::setResolveTestHook({});
    std::lock_guard<std::mutex> l(gate->lock);
    EXPECT_EQ(gate->asked,
              (std::vector<std::string>{"old.example", "fax.example", "nowhere.example", "old.example"}));
    EXPECT_FALSE(gate->onDialogThread) << "no look-up on the dialog's thread";
}

TEST_F(FaxParsDlgTest, ThePhonebookControlBesideTheLibraryFeedsTheList)
{
    const fs::path contacts = plat::userDataDir() / "Contacts";
    fs::create_directories(contacts);
    std::ofstream(contacts / "ann.vcf") << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a1\r\nFN:Ann\r\nTEL;TYPE=FAX:+49 (89) 12345\r\nEND:VCARD\r\n";
    std::ofstream(contacts / "bob.vcf") << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:b1\r\nFN:Bob\r\nTEL;TYPE=FAX:0891 777\r\nEND:VCARD\r\n";
    CFaxParsDlg::SetPhonebookLibraryForTests(MIBOPHONEBOOK);
    Run([&](CFaxParsDlg& d) {
        QTableWidget* book = nullptr;
        for (int i = 0; i < 500; ++i) {
            for (QTableWidget* t : d.PhonebookHost()->findChildren<QTableWidget*>())
                if (t->rowCount() == 2)
                    book = t;
            if (book)
                break;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_NE(book, nullptr) << "the control lists the user's contacts";
        book->selectAll();
        faxtest::Settle();
        Button(d, "1012")->click();
        ASSERT_EQ(d.RecipientList()->rowCount(), 2);
        std::set<QString> numbers{d.RecipientList()->item(0, 0)->text(), d.RecipientList()->item(1, 0)->text()};
        EXPECT_EQ(numbers, (std::set<QString>{QStringLiteral("498912345"), QStringLiteral("0891777")}));
        faxtest::Screenshot(d, "FaxParsDlg-real-phonebook");
    });
}

TEST_F(FaxParsDlgTest, HelpShowsTheOptionsTopic)
{
    std::vector<std::wstring> pages;
    faxui::SetHelpHook([&](const std::wstring& page) {
        pages.push_back(page);
        return true;
    });
    Run([&](CFaxParsDlg& d) {
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        QTest::keyClick(Button(d, "1018"), Qt::Key_F1);
        Button(d, "9")->click();
    });
    faxui::SetHelpHook({});
    ASSERT_EQ(pages.size(), 2u);
    for (const std::wstring& page : pages)
        EXPECT_NE(page.find(L"ravidezu_options.htm"), std::wstring::npos) << plat::toUtf8(page);
}

TEST_F(FaxParsDlgTest, ASendTheServerRefusesComesBackToTheOptions)
{
    relay.On(faxpipe::FAXWATCH_CMD_FAX_START_SEND, [](std::string&) { return E_ACCESSDENIED; });
    int progressShown = 0;
    UserHook<CFaxSendDlg>::Set([&](CFaxSendDlg& s) {
        ++progressShown;
        faxtest::WaitForExchange(s);
        EXPECT_EQ(s.SendBegan(), progressShown == 2) << "the second start is taken";
    });
    const int result = Run(
        [&](CFaxParsDlg& d) {
            Press(d, "1039");
            EXPECT_TRUE(d.isVisible()) << "the fax is not dropped";
            EXPECT_TRUE(relay.Requests(faxpipe::FAXWATCH_CMD_DELETE_FAX).empty());
            relay.On(faxpipe::FAXWATCH_CMD_FAX_START_SEND, [](std::string& r) {
                faxpipe::PutU32(r, 4, 6);
                return S_OK;
            });
            Press(d, "1039");
            EXPECT_FALSE(d.isVisible());
        },
        L"0891111\0");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(progressShown, 2);
    ExpectDeleted();
}

// A start the server refuses, or leaves unanswered, or that the user cancels before its answer,
// through the dialogs' own loops: the send window says so (or ends at once) and Fax Options comes
// back with the fax kept; only the user's Close there deletes it, after the send a cancelled start
// began after all was cancelled.
TEST_F(FaxParsDlgTest, AFailedStartKeepsTheFaxAndBringsTheOptionsBack)
{
    enum Start { Refused, Unanswered, Cancelled };
    struct Case {
        const char* what;
        Start start;
        std::wstring text;
    } cases[] = {
        {"refused", Refused, L"Unknown Fax error (80004005h)."},
        {"unanswered", Unanswered,
         L"The fax server does not answer. The fax journal shows the outcome of the fax once the server runs again."},
        {"cancelled", Cancelled, L"Transferring fax to MFP ..."},
    };
    std::vector<std::wstring> asked;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox& box) {
        asked.push_back(box.text().toStdWString());
        return 6; // Yes
    });
    relay.On(faxpipe::FAXWATCH_CMD_GET_JOURNAL, faxtest::Journal({}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        // The unanswered start runs out at once; the cancelled one is answered once the user is back.
        CFaxSendDlg::SetExchangeBound(c.start == Unanswered ? 300 : 0);
        faxtest::HeldAnswer held;
        const auto refuse = [](std::string&) { return E_FAIL; };
        const auto begin = [](std::string& r) {
            faxpipe::PutU32(r, 4, 77);
            return S_OK;
        };
        relay.On(faxpipe::FAXWATCH_CMD_FAX_START_SEND, c.start == Refused      ? ScriptedRelay::Answer(refuse)
                                                       : c.start == Unanswered ? held.Then(refuse)
                                                                               : held.Then(begin));
        const std::size_t deletes = relay.Requests(faxpipe::FAXWATCH_CMD_DELETE_FAX).size();
        const std::size_t starts = relay.Requests(faxpipe::FAXWATCH_CMD_FAX_START_SEND).size();
        const std::size_t commands = relay.Commands().size();
        std::size_t deletesWhenBack = 0;
        faxtest::ModalUser user;
        user.Then("101", [](QWidget& w) { return !static_cast<CFaxParsDlg&>(w).AskingPort(); },
                  [](QWidget& w) { Button(static_cast<QDialog&>(w), "1039")->click(); })
            .Then(
                "104",
                [&](QWidget& w) {
                    return static_cast<CFaxSendDlg&>(w).GetState() ==
                           (c.start == Cancelled ? CFaxSendDlg::Starting : CFaxSendDlg::Idle);
                },
                [&](QWidget& w) {
                    auto& sending = static_cast<CFaxSendDlg&>(w);
                    EXPECT_EQ(sending.StatusText().toStdWString(), c.text);
                    EXPECT_FALSE(sending.SendBegan());
                    faxtest::Screenshot(sending, (std::string("FaxSendDlg-start-") + c.what).c_str());
                    if (c.start == Unanswered)
                        held.Release();
                    // The cancelled start is the close box's, answered Yes: the window's close ends no other loop.
                    if (c.start == Cancelled)
                        sending.close();
                    else
                        Button(sending, "1055")->click();
                })
            .Then("101", [&](QWidget& w) {
                deletesWhenBack = relay.Requests(faxpipe::FAXWATCH_CMD_DELETE_FAX).size();
                EXPECT_TRUE(Button(static_cast<QDialog&>(w), "1039")->isEnabled()) << "another try";
                EXPECT_EQ(static_cast<CFaxParsDlg&>(w).RecipientList()->rowCount(), 1);
                faxtest::Screenshot(w, (std::string("FaxParsDlg-back-after-") + c.what).c_str());
                held.Release();
                Button(static_cast<QDialog&>(w), "1040")->click();
            });
        user.Start();
        CFaxParsDlg dlg(L"Fax Printer", 9, true, L"0891111\0");
        EXPECT_EQ(dlg.DoModal(), 2);
        held.Release();
        EXPECT_TRUE(user.Done()) << "Fax Options came back";
        EXPECT_EQ(deletesWhenBack, deletes) << "the fax was kept";
        // After a cancelled start the delete waits for the start's answer and the send's cancel, which
        // the start's follow-up sends on its own thread once the window has ended.
        faxtest::SpinUntil([&] { return relay.Requests(faxpipe::FAXWATCH_CMD_DELETE_FAX).size() > deletes; });
        EXPECT_EQ(relay.Requests(faxpipe::FAXWATCH_CMD_DELETE_FAX).size(), deletes + 1) << "the user's Close deletes it";
        EXPECT_EQ(relay.Requests(faxpipe::FAXWATCH_CMD_FAX_START_SEND).size(), starts + 1);
        std::vector<std::wstring> questions{L"Do you want to close the window without sending fax message?"};
        if (c.start == Cancelled)
            questions.insert(questions.begin(),
                             L"The fax is still being transferred to the MFP. Do you want to cancel the transfer?");
        EXPECT_EQ(asked, questions);
        std::vector<std::uint32_t> after = relay.Commands();
        after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(commands));
        after.erase(std::remove(after.begin(), after.end(), faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE), after.end());
        std::vector<std::uint32_t> expected{faxpipe::FAXWATCH_CMD_FAX_START_SEND, faxpipe::FAXWATCH_CMD_DELETE_FAX};
        if (c.start == Cancelled)
            expected.insert(expected.begin() + 1, faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND);
        // After the unanswered start, the journal is asked whether a send of the fax is under way.
        if (c.start == Cancelled)
            expected.insert(expected.begin(), faxpipe::FAXWATCH_CMD_GET_JOURNAL);
        EXPECT_EQ(after, expected) << "the send a cancelled start began is cancelled before the fax goes";
        if (c.start == Cancelled) {
            const auto cancels = relay.Requests(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND);
            ASSERT_FALSE(cancels.empty());
            EXPECT_EQ(faxpipe::GetU32(cancels.back(), 4), 77u);
        }
    }
    CFaxSendDlg::SetExchangeBound(0);
}

// A fax port and a fax server that take every request and answer none, through the dialog's own
// loop: the dialog is served throughout, with the port's device and the image of a Send awaited,
// and its Close ends it at once.
TEST_F(FaxParsDlgTest, AgainstASilentServerTheOptionsAreServedAndEndAtOnce)
{
    using Clock = std::chrono::steady_clock;
    faxtest::HeldAnswer portHeld, imageHeld;
    port.On(faxpipe::FAXWATCH_CMD_GET_PORT_INFO, portHeld.Then([](std::string&) { return S_OK; }));
    relay.On(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE, imageHeld.Then(ImageReply(TiffOf({200}), false)));
    DialogHook<QVRMessageBox>::Set([](QVRMessageBox&) { return 6; }); // Yes, close
    bool sendWindow = false;
    UserHook<CFaxSendDlg>::Set([&](CFaxSendDlg&) { sendWindow = true; });
    Clock::time_point closed{};
    faxtest::ModalUser user;
    user.Then("101", [&](QWidget&) { return !port.Requests(faxpipe::FAXWATCH_CMD_GET_PORT_INFO).empty(); },
              [](QWidget& w) {
                  EXPECT_TRUE(static_cast<CFaxParsDlg&>(w).AskingPort());
                  Button(static_cast<QDialog&>(w), "1039")->click();
              })
        .Then("101", [&](QWidget&) { return !relay.Requests(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE).empty(); },
              [&](QWidget& w) {
                  auto& d = static_cast<CFaxParsDlg&>(w);
                  EXPECT_TRUE(d.AskingImage());
                  EXPECT_FALSE(Button(d, "1039")->isEnabled()) << "the Send in flight";
                  UseCover(d)->click();
                  QTest::keyClicks(Edit(d, "1028"), "Anna");
                  EXPECT_EQ(Edit(d, "1028")->text(), "Anna") << "the fields take the user's typing";
              })
        .Then("101", [&](QWidget& w) {
            user.StopTiming();
            closed = Clock::now();
            Button(static_cast<QDialog&>(w), "1040")->click();
            EXPECT_FALSE(w.isVisible()) << "Close ends the dialog at once";
            // The server takes the delete of the dialog's end.
            portHeld.Release();
            imageHeld.Release();
        });
    user.Start();
    {
        CFaxParsDlg dlg(L"Fax Printer", 9, true, L"0891111\0");
        EXPECT_EQ(dlg.DoModal(), 2);
        EXPECT_TRUE(user.Done());
        EXPECT_LT(Clock::now() - closed, std::chrono::seconds(1)) << "the dialog's end waited for the server";
    }
    portHeld.Release();
    imageHeld.Release();
    EXPECT_LT(user.LongestPause(), std::chrono::milliseconds(100)) << "the dialog was served throughout";
    EXPECT_FALSE(sendWindow);
    ExpectDeleted();
    port.On(faxpipe::FAXWATCH_CMD_GET_PORT_INFO, {});
    relay.On(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE, ImageReply(TiffOf({200}), false));
}

// The port's device at an address that drops every packet, asked through the fax engine's device
// engine from the dialog's own loop: the loop is served throughout (no pause of 100 ms) while the
// device is asked, with "Change ..." off and a busy cursor; once the question gave up the address is
// shown alone and no cursor is left. Asked again (the port read again after a chosen name that does
// not resolve), the dialog ends soon after the user's Cancel: its end waits for the question's own
// SNMP time-out of half a second, never for the question's 15 s bound or a name's 5 s lookup.
TEST_F(FaxParsDlgTest, AgainstASilentDeviceTheOptionsAreServedAndEndSoonAfterCancel)
{
    using Clock = std::chrono::steady_clock;
    qvrtest::NetLab lab(qvrtest::NetLab::HostSide::OwnNetwork);
    QVRTEST_REQUIRE_NETLAB(lab);
    qvrtest::NetLab::Link device;
    ASSERT_TRUE(lab.addReachable("faxopts", device)) << lab.error();
    ASSERT_TRUE(lab.exec(device.ns, {"/usr/sbin/nft", "add table ip qvr"})) << lab.error();
    ASSERT_TRUE(
        lab.exec(device.ns, {"/usr/sbin/nft",
                             "add chain ip qvr in { type filter hook input priority 0 ; policy drop ; }"}))
        << lab.error();
    plat::com::unregisterClass(CLSID_DeviceEngine);
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_DeviceEngine, QVR_FAXCORE, true), S_OK);
    const QString silent = QString::fromStdString(device.nsIp);
    port.On(faxpipe::FAXWATCH_CMD_GET_PORT_INFO, [&](std::string& r) {
        faxpipe::PutU32(r, 8, 0xFFFFFFFF);
        faxpipe::PutText16(r, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize, silent.toStdWString());
        return S_OK;
    });
    plat::setResolveTestHook(
        [](const std::string&, std::vector<plat::ResolvedAddress>&) { return EAI_NONAME; });
    plat::SharedLibrary monitor;
    ASSERT_TRUE(monitor.load(PORTMONITOR_DOUBLE)) << monitor.error();
    const auto choose = monitor.function<void (*)(const wchar_t*)>("PortMonitorDoubleChoose");
    ASSERT_TRUE(choose);
    choose(L"nowhere.example");
    CFaxParsDlg::SetPortMonitorLibraryForTests(PORTMONITOR_DOUBLE);

    // The port has answered for the n-th time: its device is asked.
    const auto portAnswered = [&](std::size_t n) {
        return [&, n](QWidget& w) {
            return port.Requests(faxpipe::FAXWATCH_CMD_GET_PORT_INFO_2).size() == n &&
                   !static_cast<CFaxParsDlg&>(w).AskingPort();
        };
    };
    Clock::time_point closed{};
    faxtest::ModalUser user;
    user.Then("101", portAnswered(1),
              [&](QWidget& w) {
                  auto& d = static_cast<CFaxParsDlg&>(w);
                  EXPECT_FALSE(Button(d, "1008")->isEnabled())
                      << "no second question while the device is asked";
                  EXPECT_EQ(d.cursor().shape(), Qt::BusyCursor);
                  EXPECT_TRUE(Label(d, "1003").isEmpty());
                  EXPECT_TRUE(Label(d, "1005").isEmpty()) << "the fields fill in once the device answered";
                  faxtest::Screenshot(d, "faxoptions-asking-device");
                  user.Skip();
              })
        .Then(
            "101", [](QWidget& w) { return !Label(static_cast<QDialog&>(w), "1005").isEmpty(); },
            [&](QWidget& w) {
                auto& d = static_cast<CFaxParsDlg&>(w);
                EXPECT_EQ(Label(d, "1005"), silent) << "a device that did not answer: its address alone";
                EXPECT_TRUE(Label(d, "1003").isEmpty());
                EXPECT_EQ(d.cursor().shape(), Qt::ArrowCursor) << "no busy cursor left";
                EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "no wait cursor left";
                Button(d, "1008")->click();
            })
        .Then("101", portAnswered(2), [&](QWidget& w) {
            EXPECT_FALSE(Button(static_cast<QDialog&>(w), "1008")->isEnabled());
            user.StopTiming();
            closed = Clock::now();
            QTest::keyClick(&w, Qt::Key_Escape);
        });
    user.Start();
    {
        CFaxParsDlg dlg(L"Fax Printer", 9, true, L"");
        EXPECT_EQ(dlg.DoModal(), 2);
        EXPECT_TRUE(user.Done());
    }
    EXPECT_LT(Clock::now() - closed, std::chrono::seconds(3)) << "the dialog's end waited for the device";
    EXPECT_LT(user.LongestPause(), std::chrono::milliseconds(100)) << "the dialog was served throughout";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ExpectDeleted();
    CFaxParsDlg::SetPortMonitorLibraryForTests({});
    choose(L"127.0.0.1");
    plat::com::unregisterInprocServer(CLSID_DeviceEngine, true);
}

// The port's device asked through the fax engine's device engine of a simulated device that answers,
// with the port's community: its model from its device id, its address with its location.
TEST_F(FaxParsDlgTest, TheSimulatedDeviceOfThePortShowsItsModel)
{
    plat::com::unregisterClass(CLSID_DeviceEngine);
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_DeviceEngine, QVR_FAXCORE, true), S_OK);
    faxtest::FaxAgent agent("MFG:Calder;CMD:PCL;MDL:CF 700;MODE:PCL,FAX3;", "fax7");
    port.On(faxpipe::FAXWATCH_CMD_GET_PORT_INFO, [&](std::string& r) {
        faxpipe::PutU32(r, 8, 0xFFFFFFFF);
        faxpipe::PutText16(r, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize, agent.ip());
        return S_OK;
    });
    port.On(faxpipe::FAXWATCH_CMD_GET_PORT_INFO_2, [](std::string& r) {
        faxpipe::PutText16(r, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize, L"fax7");
        return S_OK;
    });
    Run([&](CFaxParsDlg& d) {
        EXPECT_TRUE(faxtest::SpinUntil([&] { return !Label(d, "1005").isEmpty(); }));
        EXPECT_EQ(Label(d, "1003"), QStringLiteral("CF 700"));
        EXPECT_EQ(Label(d, "1005"), QString::fromStdWString(agent.ip() + L" (room 4)"));
        EXPECT_TRUE(Button(d, "1008")->isEnabled());
        EXPECT_EQ(d.cursor().shape(), Qt::ArrowCursor);
    });
    plat::com::unregisterInprocServer(CLSID_DeviceEngine, true);
}

TEST_F(FaxParsDlgTest, TheStoredCoverPageIsDrawnFirstOnSend)
{
    StoreCoverDefaults(L"Anna", L"Bob", L"Our offer", L"Business");
    relay.On(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE, ImageReply(TiffOf({200, 100}, 420, 594), false));
    relay.On(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE, UploadTaken);
    UserHook<CFaxSendDlg>::Set([](CFaxSendDlg&) {});
    const int result = Run(
        [&](CFaxParsDlg& d) {
            EXPECT_TRUE(UseCover(d)->isChecked()) << "the stored texts ask for a cover page";
            EXPECT_TRUE(UseCover(d)->isEnabled());
            EXPECT_EQ(Edit(d, "1028")->text(), "Anna");
            EXPECT_EQ(Edit(d, "1027")->text(), "Bob");
            EXPECT_EQ(Edit(d, "1030")->text(), "Our offer");
            for (const char* id : {"1028", "1027", "1030"})
                EXPECT_TRUE(Edit(d, id)->isEnabled()) << id;
            EXPECT_TRUE(Button(d, "1037")->isEnabled());
            EXPECT_TRUE(Button(d, "1038")->isEnabled());
            auto* message = d.findChild<QPlainTextEdit*>(QStringLiteral("1035"));
            QTest::keyClicks(message, "See the pages behind.");
            faxtest::Screenshot(d, "FaxParsDlg-cover");
            Press(d, "1039");
        },
        L"0891111\0");
    EXPECT_EQ(result, 1);
    const auto uploads = relay.Requests(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(faxpipe::GetU32(uploads[0], faxpipe::kRequestSize + 8), 1u) << "uploaded with a cover";
    const std::vector<PageSeen> pages = PagesSeen(UploadedImage(uploads[0]));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].size, QSize(420, 594)) << "the cover page has the fax's page size";
    EXPECT_FLOAT_EQ(pages[0].xres, 204.0f);
    EXPECT_EQ(pages[0].first, 255);
    EXPECT_GT(pages[0].dark, 500) << "its texts and lines are drawn";
    EXPECT_EQ(pages[1].first, 200);
    EXPECT_EQ(pages[2].first, 100);
    EXPECT_EQ(pages[1].dark, 0);
}

// A server without the secure upload is sent the plain one, with the image in the clear, and the
// send goes on.
TEST_F(FaxParsDlgTest, AServerWithoutTheSecureUploadIsSentThePlainOne)
{
    StoreCoverDefaults(L"Anna", L"", L"");
    relay.On(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE, ImageReply(TiffOf({10, 20}, 210, 297), true));
    relay.On(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE, [](std::string& r) {
        r.resize(faxpipe::kRequestSize);
        faxpipe::PutU32(r, 8, static_cast<std::uint32_t>(E_NOTIMPL));
        return S_OK;
    });
    relay.On(faxpipe::FAXWATCH_CMD_SET_IMAGE, UploadTaken);
    bool sent = false;
    UserHook<CFaxSendDlg>::Set([&](CFaxSendDlg&) { sent = true; });
    EXPECT_EQ(Run([&](CFaxParsDlg& d) { Press(d, "1039"); }, L"0891111\0"), 1);
    EXPECT_EQ(relay.Requests(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE).size(), 1u);
    const auto plain = relay.Requests(faxpipe::FAXWATCH_CMD_SET_IMAGE);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_NE(plain[0].find(std::string("II*\0", 4), faxpipe::kRequestSize), std::string::npos)
        << "the image in the clear";
    EXPECT_TRUE(sent);
}

TEST_F(FaxParsDlgTest, AStoredCoverPageIsReplacedAndClearedTextsDropIt)
{
    // The fax came with a cover page: Send draws the current one in its place.
    StoreCoverDefaults(L"Anna", L"", L"");
    relay.On(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE, ImageReply(TiffOf({10, 20}, 210, 297), true));
    relay.On(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE, UploadTaken);
    UserHook<CFaxSendDlg>::Set([](CFaxSendDlg&) {});
    EXPECT_EQ(Run([&](CFaxParsDlg& d) { Press(d, "1039"); }, L"0891111\0"), 1);
    auto uploads = relay.Requests(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(PagesOf(UploadedImage(uploads[0])), (std::vector<int>{255, 20}));
    // The user empties the only text and leaves the cover page: it is off, and the fax goes without.
    Run(
        [&](CFaxParsDlg& d) {
            d.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            ASSERT_TRUE(UseCover(d)->isChecked());
            Edit(d, "1028")->setFocus();
            Edit(d, "1028")->clear();
            Button(d, "1037")->setFocus(); // still within the cover page
            EXPECT_TRUE(UseCover(d)->isChecked());
            d.RecipientList()->setFocus();
            EXPECT_FALSE(UseCover(d)->isChecked());
            EXPECT_FALSE(Edit(d, "1028")->isEnabled());
            EXPECT_FALSE(Button(d, "1037")->isEnabled());
            // Ticked again with a text typed: it stays on when the focus leaves.
            UseCover(d)->click();
            Edit(d, "1027")->setFocus();
            QTest::keyClicks(Edit(d, "1027"), "Bob");
            d.RecipientList()->setFocus();
            EXPECT_TRUE(UseCover(d)->isChecked());
            UseCover(d)->click();
            Press(d, "1039");
        },
        L"0891111\0");
    uploads = relay.Requests(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(faxpipe::GetU32(uploads[1], faxpipe::kRequestSize + 8), 0u);
    EXPECT_EQ(PagesOf(UploadedImage(uploads[1])), (std::vector<int>{20}));
}

TEST_F(FaxParsDlgTest, AdvancedEditsTheCoverPageAtTheFaxsPageSize)
{
    relay.On(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE, ImageReply(TiffOf({200}, 300, 400), false));
    int styleRuns = 0;
    UserHook<CCoverPageStyleDlg>::Set([&](CCoverPageStyleDlg& s) {
        ++styleRuns;
        EXPECT_EQ(s.GetCoverPageInfo().From, L"Anna") << "the fields' texts";
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.Renders() == 1; }, 3000));
        EXPECT_EQ(s.PreviewBitmap().size(), QSize(300, 400)) << "the page size of the fax";
        if (styleRuns == 1) {
            s.findChild<QTabWidget*>(QStringLiteral("1079"))->setCurrentIndex(0);
            auto* subject = s.findChild<QLineEdit*>(QStringLiteral("1030"));
            subject->setFocus();
            QTest::keyClicks(subject, "Prices");
            faxtest::Screenshot(s, "FaxParsDlg-cover-style");
            s.accept();
        } else {
            s.findChild<QLineEdit*>(QStringLiteral("1030"))->setText(QStringLiteral("dropped"));
            s.reject();
        }
    });
    Run([&](CFaxParsDlg& d) {
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        EXPECT_FALSE(UseCover(d)->isChecked()) << "no stored cover page";
        EXPECT_FALSE(Button(d, "1037")->isEnabled());
        UseCover(d)->click();
        Edit(d, "1028")->setFocus();
        QTest::keyClicks(Edit(d, "1028"), "Anna");
        Press(d, "1037");
        EXPECT_EQ(Edit(d, "1030")->text(), "Prices");
        EXPECT_EQ(Edit(d, "1028")->text(), "Anna");
        EXPECT_TRUE(UseCover(d)->isChecked()) << "the style dialog's focus changes leave it";
        EXPECT_EQ(d.CoverPage().Subject, L"Prices");
        Press(d, "1037"); // cancelled: nothing taken
        EXPECT_EQ(Edit(d, "1030")->text(), "Prices");
    });
    EXPECT_EQ(styleRuns, 2);
    EXPECT_TRUE(relay.Requests(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE).empty()) << "the stored fax is not changed";
}

TEST_F(FaxParsDlgTest, PreviewShowsTheFaxWithItsCoverPageAndItsSendSends)
{
    StoreCoverDefaults(L"Anna", L"Bob", L"Our offer");
    relay.On(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE, ImageReply(TiffOf({200, 100}, 420, 594), false));
    relay.On(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE, UploadTaken);
    std::vector<bool> sendOffered;
    DialogHook<CFaxPreviewDlg>::Set([&](CFaxPreviewDlg& p) {
        p.show();
        faxtest::Settle();
        EXPECT_EQ(p.PageCount(), 3) << "the cover page and the fax's two";
        const bool send = p.findChild<QPushButton*>(QStringLiteral("1039"))->isEnabled();
        sendOffered.push_back(send);
        if (send)
            faxtest::Screenshot(p, "FaxParsDlg-preview");
        return send ? CFaxPreviewDlg::IDC_SEND : CFaxPreviewDlg::IDCANCEL;
    });
    bool progressShown = false;
    UserHook<CFaxSendDlg>::Set([&](CFaxSendDlg&) { progressShown = true; });
    // Without a number the preview offers no Send.
    Run([&](CFaxParsDlg& d) {
        Press(d, "1038");
        EXPECT_TRUE(d.isVisible());
    });
    EXPECT_FALSE(progressShown);
    EXPECT_TRUE(relay.Requests(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE).empty()) << "a preview uploads nothing";
    EXPECT_EQ(Run([&](CFaxParsDlg& d) { Press(d, "1038"); }, L"0891111\0"), 1);
    EXPECT_EQ(sendOffered, (std::vector<bool>{false, true}));
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(relay.Requests(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE).size(), 3u) << "fetched again for the send";
    const auto uploads = relay.Requests(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(PagesOf(UploadedImage(uploads[0])), (std::vector<int>{255, 200, 100}));
}


TEST(FaxImageFile, ACoverPageIsWrittenAsTheFaxsPagesAre)
{
    struct Case {
        std::uint16_t bits, photometric, compression;
    } cases[] = {{1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4},
                 {1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE},
                 {8, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW},
                 {8, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE}};
    // A cover page black on its left half.
    QImage cover(64, 32, QImage::Format_RGB32);
    cover.fill(Qt::white);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            cover.setPixel(x, y, qRgb(0, 0, 0));
    const fs::path file = fs::temp_directory_path() / "fax.tif";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, compression " << c.compression);
        TIFF* t = TIFFOpen(file.c_str(), "w");
        ASSERT_NE(t, nullptr);
        for (int page = 0; page < 2; ++page) {
            TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 64);
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, 32);
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, c.bits);
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, c.photometric);
            TIFFSetField(t, TIFFTAG_COMPRESSION, c.compression);
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 32);
            TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
            TIFFSetField(t, TIFFTAG_YRESOLUTION, 98.0f);
            std::vector<unsigned char> row(TIFFScanlineSize(t), 0); // white or black: either is a page
            for (int y = 0; y < 32; ++y)
                TIFFWriteScanline(t, row.data(), y);
            TIFFWriteDirectory(t);
        }
        TIFFClose(t);
        ASSERT_EQ(InsertCoverPage(file, cover), S_OK);
        t = TIFFOpen(file.c_str(), "r");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(TIFFNumberOfDirectories(t), 3);
        std::uint16_t bits = 0, photometric = 0, compression = 0;
        float yres = 0;
        TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres);
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(photometric, c.photometric);
        EXPECT_EQ(compression, c.compression);
        EXPECT_FLOAT_EQ(yres, 98.0f);
        // The first and the last pixel of a row: black and white as drawn.
        std::vector<unsigned char> row(TIFFScanlineSize(t));
        for (std::uint32_t y = 0; y <= 10; ++y)
            ASSERT_EQ(TIFFReadScanline(t, row.data(), y), 1) << y;
        const auto dark = [&](int x) {
            const int v = c.bits == 1 ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x] >= 128;
            return c.photometric == PHOTOMETRIC_MINISWHITE ? v == 1 : v == 0;
        };
        EXPECT_TRUE(dark(0));
        EXPECT_FALSE(dark(63));
        TIFFClose(t);
    }
    // A file that is no picture is left as it was.
    std::ofstream(file, std::ios::binary) << "not a fax";
    EXPECT_EQ(InsertCoverPage(file, cover), E_FAIL);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a fax");
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST_F(FaxParsDlgTest, AServerThatAnswersLateIsWaitedFor)
{
    relay.On(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE, [](std::string& r) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return ImageReply(TiffOf({200}), false)(r);
    });
    relay.On(faxpipe::FAXWATCH_CMD_FAX_START_SEND, [](std::string& r) {
        faxpipe::PutU32(r, 4, 5);
        return S_OK;
    });
    bool progressShown = false;
    UserHook<CFaxSendDlg>::Set([&](CFaxSendDlg& s) {
        faxtest::WaitForExchange(s);
        progressShown = s.SendBegan();
    });
    const int result = Run([&](CFaxParsDlg& d) { Press(d, "1039"); }, L"0891111\0");
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(progressShown);
}

// A server that takes the image's fetch of a Preview, or the upload of a Send, and holds its answer:
// the dialog is served meanwhile, no button starts another exchange and a second Send sends nothing
// more; the preview opens, or the send window comes, once the server answered.
TEST_F(FaxParsDlgTest, AServerHoldingTheImagesAnswerLeavesTheDialogServed)
{
    using Clock = std::chrono::steady_clock;
    StoreCoverDefaults(L"Anna", L"Bob", L"Held"); // a cover page: Send uploads, Advanced is offered
    const ScriptedRelay::Answer image = ImageReply(TiffOf({200}), false);
    struct Case {
        const char* button;
        std::uint32_t held; // the request whose answer is held
        int previews, sendWindows, uploads;
    } cases[] = {{"1038", faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE, 1, 0, 0},
                 {"1039", faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE, 0, 1, 1}};
    faxtest::HeldAnswer held[2];
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.button);
        relay.On(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE, image);
        relay.On(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE, UploadTaken);
        relay.On(c.held, held[i].Then(c.held == faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE ? image : UploadTaken));
        int previews = 0, sendWindows = 0;
        DialogHook<CFaxPreviewDlg>::Set([&](CFaxPreviewDlg&) {
            ++previews;
            return CFaxPreviewDlg::IDCANCEL;
        });
        UserHook<CFaxSendDlg>::Set([&](CFaxSendDlg&) { ++sendWindows; });
        const std::size_t fetches = relay.Requests(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE).size();
        const std::size_t uploads = relay.Requests(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE).size();
        Run(
            [&](CFaxParsDlg& d) {
                const Clock::time_point begun = Clock::now();
                Clock::time_point served{};
                QTimer::singleShot(0, [&] { served = Clock::now(); });
                Button(d, c.button)->click();
                ASSERT_TRUE(faxtest::SpinUntil([&] { return served != Clock::time_point{}; }));
                EXPECT_LT(served - begun, std::chrono::seconds(1)) << "the dialog's events waited for the server";
                const std::size_t before = c.uploads ? uploads : fetches;
                EXPECT_TRUE(faxtest::SpinUntil([&] { return relay.Requests(c.held).size() > before; }));
                for (const char* id : {"1039", "1038", "1037", "1008"})
                    EXPECT_FALSE(Button(d, id)->isEnabled()) << id;
                d.OnSend();
                d.OnPreview();
                faxtest::Settle();
                EXPECT_EQ(previews + sendWindows, 0) << "nothing before the server answered";
                held[i].Release();
                EXPECT_TRUE(faxtest::SpinUntil([&] { return previews + sendWindows > 0; }));
                faxtest::Settle();
                EXPECT_FALSE(d.AskingImage());
            },
            L"0891111\0");
        EXPECT_EQ(previews, c.previews);
        EXPECT_EQ(sendWindows, c.sendWindows);
        EXPECT_EQ(relay.Requests(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE).size(), fetches + 1) << "fetched once";
        EXPECT_EQ(relay.Requests(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE).size(), uploads + c.uploads) << "sent once";
    }
    relay.On(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE, image);
    relay.On(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE, UploadTaken);
}

// A program holding a copy of a fax's pages, ended at a logout before its copy went.
TEST(NfpTempFileChild, DISABLED_Holder)
{
    ASSERT_EQ(qvrtest::childRole(), "holder");
    NfpTempFile copy;
    ASSERT_FALSE(copy.path().empty());
    qvrtest::childSay("holding " + copy.path().string());
    for (;;)
        pause();
}

// The dialogs' copies lie in the session's runtime folder, which the session's end removes; one
// left by a program killed at a logout goes with the next copy made, one still held stays.
TEST(NfpTempFile, ACopyLeftByAKilledProgramGoesWithTheNextOne)
{
    qvrtest::Child holder;
    ASSERT_TRUE(holder.startSelf("NfpTempFileChild.DISABLED_Holder", {{"QVR_CHILD_ROLE", "holder"}}));
    ASSERT_TRUE(holder.waitForOutput(".tmp", 10000)) << holder.output();
    const std::string said = holder.output();
    const std::size_t from = said.find("holding ") + 8;
    const std::filesystem::path left = said.substr(from, said.find(".tmp") + 4 - from);
    EXPECT_EQ(left.parent_path().parent_path(), plat::runtimeDir());
    {
        NfpTempFile mine;
        ASSERT_FALSE(mine.path().empty());
        EXPECT_EQ(mine.path().parent_path().parent_path(), plat::runtimeDir());
        EXPECT_TRUE(std::filesystem::exists(left)) << "its program still runs";
    }
    ::kill(holder.pid(), SIGTERM);
    holder.finish(10000);
    ASSERT_TRUE(std::filesystem::exists(left));
    NfpTempFile next;
    EXPECT_FALSE(std::filesystem::exists(left.parent_path()));
    EXPECT_TRUE(std::filesystem::exists(next.path()));
}
