// A received fax end to end: the device-task daemon fires a network task's fax event, the session
// bus starts the scan-to-PC program, which reads the settings from the configuration server, takes
// the job from the fax library stand-in, stores the PDF in the save folder and ends.
#include "Registration.h"

#include "TavBusFixture.h"

#include <ZeloSkin/ZeloSkinLib.h>
#include <common/FileUtil.h>
#include <plat/library.h>
#include <plat/text.h>
#include <platbus/bus.h>
#include <qvrtest/home.h>

#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

const CLSID kCallback = plat::com::guid("{508B404D-CEC6-43A8-9A97-9715A1B69FE5}");
using InstallFunction = HRESULT (*)(BOOL, const wchar_t*);

void put32(std::vector<BYTE>& r, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[at + i] = static_cast<BYTE>(v >> (8 * i));
}

void WriteFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// The buses, the daemon and its face, the program's and the configuration server's classes, and
// the fax settings that save PDFs into the test's folder.
class FaxBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = qvrtest::currentHome().tmp();
        save = root / "Received Faxes";
        WriteFile(root / "job.txt", "pages=3\nsender=0123\n");
        ::setenv("QVR_FAXDESK_JOB", (root / "job.txt").c_str(), 1);
        ::setenv("QVR_FAXDESK_LOG", (root / "faxdesk.txt").c_str(), 1);
        ::setenv("QVR_ORVELLOG_FILE", (root / "tavs2pc.log").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        f.emplace();
        ASSERT_TRUE(f->started()) << f->error();
        ASSERT_EQ(plat::com::registerInprocServer(CLSID_ZeloSkinManager, ZELOSKIN_LIBRARY, true), S_OK);
        ASSERT_EQ(RegisterS2PCServer(true, TAVS2PC_PROGRAM), S_OK);
        static plat::SharedLibrary config(QVR_PCSCANCONFIG_LIBRARY);
        ASSERT_TRUE(config.loaded()) << config.error();
        ASSERT_EQ(config.function<InstallFunction>("DllInstall")(TRUE, L"user"), S_OK);
        const fs::path data(plat::toUtf8(FileUtil::GetAllUsersFolder()));
        WriteFile(data / "FaxConfig" / "pcfaxconfig.xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?><pcfaxconfig><common><saveinfo><imagetype>PDF"
                  "</imagetype><location>" +
                      save.string() +
                      "</location><prefix>Fax</prefix><nameformat>PDT</nameformat></saveinfo><alertonfax>0"
                      "</alertonfax><openonfax>0</openonfax></common><receivinginfo><devicelist><device>127.0.0.59"
                      "</device></devicelist></receivinginfo></pcfaxconfig>");
        ASSERT_TRUE(f->StartFace());
    }
    void TearDown() override
    {
        f.reset();
        ::unsetenv("QVR_ORVELLOG_FILE");
    }

    // A task of the record naming the callback class, fired with the event bytes.
    void Fire(const std::vector<BYTE>& record, const QByteArray& data)
    {
        const ULONG id = f->AddTask(record, kCallback);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(f->Control("FireData", {static_cast<uint>(id), 1u, data}), S_OK);
    }

    // The stored PDF checked, the program ended and the pages gone.
    void ExpectStoredAndEnded()
    {
        const fs::path pdf = save / "Fax_2013Y-04M-05D_06h_07m_08s.pdf";
        for (int i = 0; i < 1200 && !fs::exists(pdf); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(fs::exists(pdf));
        EXPECT_EQ(std::system(("qpdf --check '" + pdf.string() + "' >/dev/null").c_str()), 0);
        QDBusConnection session = plat::bus::connection(plat::bus::Bus::Session);
        bool gone = false;
        for (int i = 0; i < 1200 && !gone; ++i) {
            gone = !session.interface()->isServiceRegistered(plat::bus::serviceName(kCallback)).value();
            if (!gone)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(gone) << "the program ends";
        EXPECT_FALSE(fs::exists(fs::path(std::getenv("XDG_DATA_HOME")) / "S2PC" / "fax2pc")) << "the pages go";
    }

    fs::path root, save;
    std::optional<tavtest::TavBusFixture> f;
};

// A network fax task's record for the device at 127.0.0.59.
std::vector<BYTE> NetworkFaxRecord()
{
    std::vector<BYTE> record(1844, 0);
    put32(record, 0, 0x10000);
    put32(record, 4, 0x30000);
    put32(record, 12, 3000);
    std::memcpy(record.data() + 56, "127.0.0.59", 10);
    const std::string oid = "1.3.6.1.4.1.236.11.5.11.81.12.16.1.2.4";
    std::memcpy(record.data() + 464, oid.data(), oid.size());
    return record;
}

TEST_F(FaxBus, NetworkFaxEventStoresThePdfAndTheProgramEnds)
{
    Fire(NetworkFaxRecord(), QByteArray("\x02\x00\x00\x00\x00\x00\x00\x00", 8));
    ExpectStoredAndEnded();
}

// A second fax as soon as the first is stored, while its run ends: the next run stores it too.
TEST_F(FaxBus, TwoFaxesBackToBackAreBothStored)
{
    const fs::path firstPdf = save / "Fax_2013Y-04M-05D_06h_07m_08s.pdf";
    Fire(NetworkFaxRecord(), QByteArray("\x02\x00\x00\x00\x00\x00\x00\x00", 8));
    for (int i = 0; i < 1200 && !fs::exists(firstPdf); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(firstPdf));
    Fire(NetworkFaxRecord(), QByteArray("\x02\x00\x00\x00\x00\x00\x00\x00", 8));
    const fs::path secondPdf = save / "Fax_2013Y-04M-05D_06h_07m_08s_2.pdf";
    for (int i = 0; i < 1200 && !fs::exists(secondPdf); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(secondPdf)) << "the second fax is stored";
    EXPECT_EQ(std::system(("qpdf --check '" + secondPdf.string() + "' >/dev/null").c_str()), 0);
    ExpectStoredAndEnded();
}

// The program ended (killed) after the library stored a fax's pages, before they were converted:
// the next fax job keeps them aside, the user hears where, and stores its own fax.
TEST_F(FaxBus, PagesOfAFaxCutBeforeItsConversionAreKeptByTheNextJob)
{
    const fs::path work = fs::path(std::getenv("XDG_DATA_HOME")) / "S2PC";
    WriteFile(root / "job.txt", "pages=2\nsender=0123\nstall=10000\n");
    Fire(NetworkFaxRecord(), QByteArray("\x02\x00\x00\x00\x00\x00\x00\x00", 8));
    const std::string name = plat::bus::serviceName(kCallback).toStdString();
    std::optional<std::uint32_t> pid;
    const auto pagesStored = [&] {
        std::error_code ec;
        return std::distance(fs::directory_iterator(work / "fax2pc", ec), fs::directory_iterator()) == 2;
    };
    for (int i = 0; i < 1200 && !(pid = f->bus().ownerPid(false, name)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < 1200 && !pagesStored(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(pid.has_value());
    ASSERT_TRUE(pagesStored());
    ASSERT_EQ(::kill(static_cast<pid_t>(*pid), SIGKILL), 0);
    for (int i = 0; i < 1200 && f->bus().ownerPid(false, name); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    WriteFile(root / "job.txt", "pages=3\nsender=0123\n");
    Fire(NetworkFaxRecord(), QByteArray("\x02\x00\x00\x00\x00\x00\x00\x00", 8));
    ExpectStoredAndEnded();
    std::vector<fs::path> kept;
    for (const fs::directory_entry& e : fs::directory_iterator(work))
        if (e.path().filename().string().rfind("fax2pc-kept-", 0) == 0)
            kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u) << "the first fax's pages are kept";
    EXPECT_EQ(std::distance(fs::directory_iterator(kept[0]), fs::directory_iterator()), 2);
}

TEST_F(FaxBus, UsbFaxEventStoresThePdfAndTheProgramEnds)
{
    std::vector<BYTE> record(1844, 0);
    put32(record, 0, 0x10000);
    put32(record, 4, 0x20001);
    put32(record, 12, 3000);
    put32(record, 32, 0x04F90321);
    const std::string id = plat::toUtf16LeBytes(L"MFG:Calder;MDL:MFC-9;"), port = plat::toUtf16LeBytes(L"USB001");
    std::memcpy(record.data() + 40, id.data(), id.size());
    std::memcpy(record.data() + 552, port.data(), port.size());
    Fire(record, QByteArray("\x1B\xF3\x01\x00\x00\x00\x00\x00", 8));
    ExpectStoredAndEnded();
    std::ifstream calls(root / "faxdesk.txt");
    const std::string all((std::istreambuf_iterator<char>(calls)), {});
    EXPECT_NE(all.find("GetJobInfomation 801 1273 MFC-9 (null)"), std::string::npos) << all;
}

} // namespace
