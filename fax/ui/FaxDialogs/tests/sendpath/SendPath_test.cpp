// The send path end to end: a PDF printed with lp to the fax queue of a private scheduler reaches
// the fax server through faxportd; the fax monitor's job mode opens Fax Options (of a FaxDialogs.so
// whose user types a number and presses Send); the progress window ends on the transfer's success,
// the simulated device decodes the printed page and the fax tray gets the device's job, whose outcome
// from the device's journal its balloon tells.
#include "CFaxRelayModule.h"
#include "PortSettings.h"
#include "TestPdf.h"
#include "fax_agents.h"

#include "devsim/device.h"
#include "qvrtest/child.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "qvrtest/notifieritem.h"
#include "qvrtest/privatebus.h"
#include "qvrtest/qtapp.h"
#include "qvrtest/statusnotifierwatcher.h"
#include "qvrtest/xserver.h"

#include <faxcommon/PipeClient.h>
#include <faxcommon/RegistryUtil.h>
#include <faxcore/TelvoLib.h>
#include <faxwatch/FaxWatch.h>

#include <plat/com_registration.h>
#include <plat/folders.h>
#include <plat/text.h>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// lp of the file to the fax queue with the options: the job's id, 0 when lp failed.
int lp(const qvrtest::CupsLab& lab, const std::vector<std::string>& options, const fs::path& file)
{
    std::vector<std::string> args{"-d", "fax"};
    for (const std::string& o : options)
        args.insert(args.end(), {"-o", o});
    args.push_back(file.string());
    return lab.lp(args);
}

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first page of a grey TIFF as rows of bytes.
std::vector<std::vector<unsigned char>> GreyPage(const std::string& file)
{
    std::vector<std::vector<unsigned char>> rows;
    TIFF* t = TIFFOpen(file.c_str(), "r");
    if (!t)
        return rows;
    std::uint32_t height = 0;
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::vector<unsigned char> row(TIFFScanlineSize(t));
        TIFFReadScanline(t, row.data(), y);
        rows.push_back(std::move(row));
    }
    TIFFClose(t);
    return rows;
}

} // namespace

TEST(SendPath, APrintedFaxIsSentFromTheDialogToTheDevice)
{
    qvrtest::qtApp();
    qvrtest::ScopedFakeClock clock;
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_FaxPackage, QVR_FAXCORE, false), S_OK);
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_DeviceEngine, QVR_FAXCORE, false), S_OK);

    // The simulated fax device behind the fax queue's port.
    qvrtest::LoopbackAddress address;
    devsim::Description description;
    description.model = "QVR F100";
    description.snmp = faxtest::FaxAgentSnmp("MFG:Calder;CMD:PCL;MDL:QVR F100;MODE:PCL,FAX3;");
    description.fax.present = true;
    description.fax.fax3 = true;
    devsim::Options options = devsim::Options::at(address.ip());
    options.snmpResponder = true;
    devsim::Device device(description, options);
    device.start();
    PortSettings port;
    port.portName = "CALDER PC Fax Port";
    port.deviceName = address.ip();
    port.network = true;
    ASSERT_EQ(port.Save(), S_OK);

    faxrelay::CFaxRelayModule relay;
    ASSERT_EQ(relay.pipeServer().Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)), S_OK);
    ASSERT_EQ(relay.StartWorker(), S_OK);
    qvrtest::Child faxportd;
    ASSERT_TRUE(faxportd.start(FAXPORTD_PROGRAM, {}));
    qvrtest::waitForPipe(L"\\\\.\\pipe\\CALDER PC Fax Spooler", faxportd.pid());
    qvrtest::CupsLab lab(qvrtest::CupsLab::Options::fax(FAX_PPD, FAX_FILTER, FAX_BACKEND));
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("fax", "cdrfax:/CALDER%20PC%20Fax%20Port")) << lab.log();

    // The fax tray of this session on a desktop of the test's own, whose followed jobs its trace tells.
    qvrtest::XServer display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    display.UseForQt();
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    qvrtest::StatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.started()) << watcher.error();
    faxutil::RegWriteDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\CALDER\\PC Fax\\FaxBeacon", L"TraceJobs", 1);
    const fs::path trace = plat::tempDir() / "trace.txt";
    setenv("QVR_TRACE", ("file:" + trace.string()).c_str(), 1);
    const fs::path result = plat::tempDir() / "result.txt";
    setenv("QVR_SENDPATH_NUMBER", "0891234567", 1);
    setenv("QVR_SENDPATH_RESULT", result.c_str(), 1);
    setenv("QVR_SENDPATH_SCREENSHOTS", QVR_SCREENSHOTS, 1);
    qvrtest::Child tray;
    ASSERT_TRUE(tray.start(fs::path(SENDPATH_FOLDER) / "FaxBeacon", {}));

    const fs::path pdf = faxtest::writeTestPdf(plat::tempDir() / "bars.pdf", 1, true);
    const int job = lp(lab, {"FaxAskBeforeSend=True", "FaxNotifyDelivery=True"}, pdf);
    ASSERT_GT(job, 0) << lab.log();
    // The fax monitor's waits pass at once on the test's clock: it starts once the port has handed
    // the job to the fax server, as it would after waiting.
    bool handedOn = false;
    for (int i = 0; i < 600 && !handedOn; ++i) {
        std::string r(faxpipe::kRequestSize, '\0');
        faxpipe::PutU32(r, 0, faxpipe::FAXWATCH_CMD_GET_JOB_INFO);
        faxpipe::PutU32(r, 4, static_cast<std::uint32_t>(job));
        std::string reply(faxpipe::kRequestSize, '\0');
        handedOn = SUCCEEDED(faxpipe::SendPortPipeRequest(nullptr, L"CALDER PC Fax Port", r.data(), reply.data(),
                                                           5000)) &&
                   faxpipe::GetU32(reply, 4) == faxwatch::kJobCompleted;
        if (!handedOn)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(handedOn) << lab.log();
    faxwatch::Hooks hooks;
    hooks.programFolder = SENDPATH_FOLDER;
    EXPECT_EQ(faxwatch::RunJobMode(static_cast<DWORD>(job), L"fax", hooks), 0);

    EXPECT_EQ(ReadAll(result), "Fax has been successfully downloaded to MFP.") << lab.log();
    devsim::FaxRecords sent;
    for (int i = 0; i < 1000; ++i) {
        sent = device.fax()->records();
        if (sent.jobEnds >= 1)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(sent.headers.size(), 1u);
    ASSERT_EQ(sent.pages.size(), 1u);
    EXPECT_TRUE(sent.pages[0].decoded);
    // The device's journal tells the job's outcome: sent, completed (its notify table over SNMP).
    device.fax()->script([&](devsim::FaxScript& f) {
        for (const auto& [deviceJob, number] : sent.headers.back().addressees)
            f.outcomes[deviceJob] = {0, true, std::nullopt};
    });
    device.snmpResponder()->set(
        {"1.3.6.1.4.1.236.11.5.11.53.91.6.1.0", "hex", faxtest::Hex(device.fax()->notifyTable())});

    // The device's page is the printed one: black where the fax server's image of the job is dark,
    // white where it is light, but for pixels within 2 of an edge.
    std::string image;
    for (const auto& entry : fs::directory_iterator(plat::userDataDir() / "CALDER" / "PC Fax" / "FaxData"))
        if (entry.is_regular_file() && ReadAll(entry.path()).rfind("II*", 0) == 0)
            image = entry.path().string();
    const std::vector<std::vector<unsigned char>> grey = GreyPage(image);
    ASSERT_FALSE(grey.empty()) << "the fax stays on the server while its device job refers to it";
    const devsim::FaxPageRecord& page = sent.pages[0];
    ASSERT_GT(page.rows, 0u);
    const std::size_t bytesPerRow = page.bitmap.size() / page.rows;
    const std::size_t width = grey[0].size(), height = grey.size();
    ASSERT_GE(bytesPerRow * 8, width);
    // Standard quality sends every second row.
    const std::size_t step = (height + page.rows - 1) / page.rows;
    const auto dark = [&](std::size_t x, std::size_t y) { return grey[y][x] < 128; };
    const auto nearEdge = [&](std::size_t x, std::size_t y) {
        for (std::size_t v = y >= 2 ? y - 2 : 0; v <= std::min(height - 1, y + 2); ++v)
            for (std::size_t u = x >= 2 ? x - 2 : 0; u <= std::min(width - 1, x + 2); ++u)
                if (dark(u, v) != dark(x, y))
                    return true;
        return false;
    };
    // The page may lie centred on the device's wider line.
    std::size_t best = SIZE_MAX, blacks = 0;
    for (std::size_t dx : {std::size_t(0), (bytesPerRow * 8 - width) / 2}) {
        std::size_t wrong = 0, black = 0;
        for (std::size_t row = 0; row < page.rows && row * step < height; ++row)
            for (std::size_t x = 0; x < width; ++x) {
                const std::size_t px = x + dx, y = row * step;
                const bool sentBlack =
                    (static_cast<unsigned char>(page.bitmap[row * bytesPerRow + px / 8]) >> (7 - px % 8)) & 1;
                black += sentBlack;
                if (sentBlack != dark(x, y) && !nearEdge(x, y))
                    ++wrong;
            }
        if (wrong < best) {
            best = wrong;
            blacks = black;
        }
    }
    EXPECT_EQ(best, 0u) << "rows " << page.rows << " of " << grey.size() << ", " << bytesPerRow << " bytes a row";
    EXPECT_GT(blacks, width * page.rows / 20) << "the bars are there";

    // The tray kept the device's job; once the fax server's look at the device's journal (20 s after
    // the send, on the test's clock) finds it sent, the tray's balloon says so.
    for (int i = 0; i < 200 && watcher.items().isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(watcher.items().isEmpty()) << "the tray's item is not on the bus";
    const QString item = watcher.items().front();
    std::pair<QString, QString> tip;
    for (int i = 0; i < 300 && !tip.second.contains(QStringLiteral("Sent.")); ++i) {
        clock->advance(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        tip = qvrtest::toolTipOf(qvrtest::itemProperties(item).value(QStringLiteral("ToolTip")));
    }
    EXPECT_TRUE(tip.second.contains(QStringLiteral("Sent."))) << tip.first.toStdString() << " / "
                                                             << tip.second.toStdString() << "\n"
                                                             << ReadAll(trace);
    std::string reply(faxpipe::kRequestSize, '\0');
    std::string end(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(end, 0, faxpipe::FAXBEACON_CMD_ADD_JOBS);
    DWORD length = 0;
    faxpipe::SendMessageReceiveReply(faxpipe::FaxPipePath(L"\\\\.", faxpipe::kFaxTrayPipeName), end.data(),
                                     static_cast<DWORD>(end.size()), reply.data(), static_cast<DWORD>(reply.size()),
                                     &length, 10000);
    EXPECT_TRUE(tray.finish(10000).exitCode == 0);
    EXPECT_NE(ReadAll(trace).find("[FaxBeacon]New Fax Job: JobID="), std::string::npos) << ReadAll(trace);
    EXPECT_NE(ReadAll(trace).find(" Printer=\"fax\""), std::string::npos);
    unsetenv("QVR_TRACE");
    relay.StopWorker();
}
