// Scan jobs end to end: the device-task daemon fires a device's scan events, the session bus starts
// the scan-to-PC program (a copy in a folder of the test's own, beside the helper programs it
// starts), which reads the profiles from the configuration server, talks to devsim over HTTP or
// USB, scans SANE's test backend through the image processor and its engine, and ends.
#include "Registration.h"

#include "TavBusFixture.h"

#include "Config/IConfigMgr.h"
#include "launchprobe/control.h"
#include "qvrtest/child.h"
#include "qvrtest/confighome.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "qvrtest/required.h"
#include "qvrtest/sanelab.h"
#include "qvrtest/smallfs.h"

#include <ZeloSkin/ZeloSkinLib.h>
#include <common/FileUtil.h>
#include <common/TavRecordWriter.h>
#include <devsim/device.h>
#include <devsim/scan2pc.h>
#include <imagecheck/ImageCheck.h>
#include <plat/folders.h>
#include <plat/library.h>
#include <plat/registry.h>
#include <plat/text.h>
#include <platbus/bus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using launchprobetest::LaunchLog;

namespace {

const CLSID kCallback = plat::com::guid("{508B404D-CEC6-43A8-9A97-9715A1B69FE5}");
using InstallFunction = HRESULT (*)(BOOL, const wchar_t*);
constexpr const char* kScanOid = "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.1";
constexpr const char* kDone = "Complete Receiving\nClick to open the save location";
constexpr const char* kWaits = "The device's request waits until the current job ends";
constexpr const char* kDeviceId = "MFG:QVR;CMD:PJL;MDL:QVR M300;CLS:PRINTER;";

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// Polls `done` every 50 ms for at most `seconds` (a safety net; the jobs take a few seconds).
bool WaitFor(const std::function<bool()>& done, int seconds = 180)
{
    for (int i = 0; i < seconds * 20; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The shipped configuration's sections with the format lists the profiles use.
std::string ConfigSections()
{
    const std::string text = ReadAll(QVR_SHELL_CONFIG_XML);
    const std::size_t from = text.find("<section");
    std::string sections = text.substr(from, text.rfind("</QVRConfig>") - from);
    const std::string open = "<section id=\"pcscandata\">";
    sections.insert(sections.find(open) + open.size(),
                    "<imageformattypes><type id=\"FORMAT_JPEG\">JPEG</type><type id=\"FORMAT_PDF\">PDF</type>"
                    "</imageformattypes>");
    return sections;
}

// A stored profile saving into `saveTo` with the prefix and format, announcing the result.
std::string Profile(const std::string& name, const fs::path& saveTo, const std::string& format = "FORMAT_PDF",
                    const std::string& colour = "COLOR_TRUE", const std::string& size = "",
                    const std::string& resolution = "DPI_300")
{
    return "<profile name=\"" + name + "\" displayname=\"" + name + "\" supported=\"1\"><basic><imagetype>" +
           colour + "</imagetype><resolution>" + resolution + "</resolution>" + size + "<saveto>" +
           saveTo.string() + "</saveto><format><prefix>" + name +
           "</prefix><decoration>0</decoration><selectedtype>" + format +
           "</selectedtype></format><actionaftersaving><type>notify</type></actionaftersaving></basic></"
           "profile>";
}

std::vector<std::pair<std::string, std::string>> NoticesHolding(const LaunchLog& launches,
                                                                const std::string& part);
std::vector<std::vector<std::string>> PdfImages(const fs::path& document);

// The buses, the daemon and its face, devsim at a loopback address with its scan-to-PC side, the
// configuration server with two profiles for the device, SANE's test backend (two sheets in the
// feeder) and the program with TavHelper and Pingback beside it.
class ScanJobBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qvrtest::SaneLab::available())
            GTEST_SKIP() << "SANE's test backend is not installed";
        root = qvrtest::currentHome().root();
        first = root / "First";
        second = root / "Second";
        fs::create_directories(first);
        fs::create_directories(second);
        sane.emplace();
        launches.emplace();
        ::setenv("PICTOR_SANE_SHEETS", sheets, 1);
        if (saneTest)
            ::setenv("PICTOR_SANE_TEST", saneTest, 1);
        // The programs the bus starts take the environment it had at its start.
        if (sessionEndGraceMs)
            ::setenv("QVR_SESSION_END_GRACE_MS", sessionEndGraceMs, 1);
        ::setenv("QVR_ORVELLOG_FILE", (root / "tavs2pc.log").c_str(), 1);
        ::setenv("QVR_TRACE", ("file:" + (root / "trace.log").string()).c_str(), 1);
        ::setenv("QVR_USB_BACKEND", ("loopback:" + (qvrtest::currentHome().tmp() / "dev.usb").string()).c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        InstallProgram();

        devsim::Options o = devsim::Options::at(address.ip());
        o.rawPort = 0;
        o.snmpResponder = true;
        o.usbSocket = qvrtest::currentHome().tmp() / "dev.usb";
        const std::string description = std::string("<device model=\"QVR M300\"><http><path name=\"/QVR/CAP.XML\" "
                                                    "file=\"CAP.XML\" type=\"text/xml\"/></http><snmp/>"
                                                    "<usb vendor=\"0x1A2B\" product=\"0x3C4D\" deviceid=\"") +
                                        kDeviceId + "\"/></device>";
        device.emplace(devsim::parseDescription(description, QVR_DEVSIM_FIXTURES), o);
        panel = devsim::Scan2Pc::attach(*device, {"/scan/ScanToPC.cgi", "/scan/UserSelect.xml"});
        device->start();

        // The programs the buses start take the temporary folder the buses had at their start.
        const std::string ownTemp = plat::tempDir().string();
        if (programTemp)
            ::setenv("TMPDIR", programTemp().c_str(), 1);
        bus.emplace();
        ::setenv("TMPDIR", ownTemp.c_str(), 1);
        ASSERT_TRUE(bus->started()) << bus->error();
        ASSERT_EQ(plat::com::registerInprocServer(CLSID_ZeloSkinManager, ZELOSKIN_LIBRARY, true), S_OK);
        ASSERT_EQ(RegisterS2PCServer(true, program / "Calder.TavS2PC"), S_OK);
        for (const char* library : {QVR_PCSCANCONFIG_LIBRARY, QVR_ZELOPICENGINE}) {
            static std::vector<std::unique_ptr<plat::SharedLibrary>> loaded;
            loaded.push_back(std::make_unique<plat::SharedLibrary>(library));
            ASSERT_TRUE(loaded.back()->loaded()) << loaded.back()->error();
            ASSERT_EQ(loaded.back()->function<InstallFunction>("DllInstall")(TRUE, L"user"), S_OK);
        }
        config.emplace(ConfigSections());
        std::wstring list = L"<devicelist><printerinfo portname=\"USB001\" displayhostname=\"0\" hostname=\"\" "
                            L"ipaddress=\"\" modelname=\"QVR M300\"/><printerinfo portname=\"\" "
                            L"displayhostname=\"0\" hostname=\"\" ipaddress=\"" +
                            plat::fromUtf8(address.ip()) + L"\" modelname=\"QVR M300\"/></devicelist>";
        ASSERT_EQ(IConfigMgr::ISetConfigData(1, L"UI", L"devicelist", list), 0);
        IConfigMgr::IUnInitConfigMgr();
        ASSERT_TRUE(bus->StartFace());
    }
    void TearDown() override
    {
        bus.reset();
        config.reset();
        device.reset();
        launches.reset();
        sane.reset();
        for (const char* v : {"PICTOR_SANE_SHEETS", "PICTOR_SANE_TEST", "QVR_ORVELLOG_FILE", "QVR_TRACE",
                              "QVR_USB_BACKEND", "QVR_SESSION_END_GRACE_MS"})
            ::unsetenv(v);
    }

    // A copy of the program, so that its folder is the test's: the helpers it starts from there are
    // launchprobe, the build's other files and libraries are linked in.
    void InstallProgram()
    {
        const fs::path built = fs::path(TAVS2PC_PROGRAM).parent_path();
        program = root / "program" / "bin";
        fs::create_directories(program);
        for (const fs::directory_entry& e : fs::directory_iterator(built))
            if (e.path().filename() != "Calder.TavS2PC")
                fs::create_symlink(e.path(), program / e.path().filename());
        fs::create_directory_symlink(built.parent_path() / "lib", program.parent_path() / "lib");
        fs::copy_file(TAVS2PC_PROGRAM, program / "Calder.TavS2PC");
        LaunchLog::install(program / "TavHelper.exe");
        LaunchLog::install(program / "Pingback.exe");
    }

    // The device's settings as the plug-in saved them and its cached capability document.
    void Configure(const std::string& key, const std::string& profiles, bool lcd = true, bool light = true)
    {
        const fs::path data(plat::toUtf8(FileUtil::GetAllUsersFolder()));
        WriteFile(data / "ScanConfig" / "PCScanConfig" / (key + ".xml"),
                  "<pcscansettings><profiles>" + profiles + "</profiles></pcscansettings>");
        std::string caps = ReadAll(fs::path(QVR_DEVSIM_FIXTURES) / "CAP.XML");
        if (!lcd)
            caps.replace(caps.find("<UIType Value=\"LCD\"/>"), 21, "<UIType Value=\"NoneLCD\"/>");
        if (!light)
            caps.replace(caps.find("Light Pixop"), 11, "Pixop");
        WriteFile(data / "DeviceCaps" / (key + ".xml"), caps);
    }
    void ConfigureBoth(const std::string& key)
    {
        Configure(key, Profile("First", first) + Profile("Second", second));
    }

    // A network task watching the device's scan-request address, and a USB task of its port.
    ULONG NetworkTask()
    {
        std::vector<BYTE> record(1236);
        TavRecordWriter w(record.data(), record.size());
        w.U32(0, 0x10001);
        w.U32(4, 0x30000);
        w.U32(52, 3000);
        w.Narrow(56, 256, address.ip());
        w.Narrow(316, 128, "public");
        w.Narrow(464, 256, kScanOid);
        return bus->AddTask(record, kCallback);
    }
    ULONG UsbTask()
    {
        std::vector<BYTE> record(1844);
        TavRecordWriter w(record.data(), record.size());
        w.U32(0, 0x10000);
        w.U32(4, 0x20001);
        w.U32(12, 3000);
        w.U32(32, 0x1A2B3C4D);
        w.Wide(40, 256, plat::fromUtf8(kDeviceId));
        w.Wide(552, 64, L"USB001");
        return bus->AddTask(record, kCallback);
    }
    void Fire(ULONG task, std::initializer_list<unsigned char> bytes)
    {
        QByteArray data(8, '\0');
        int i = 0;
        for (unsigned char b : bytes)
            data[i++] = static_cast<char>(b);
        EXPECT_EQ(bus->Control("FireData", {static_cast<uint>(task), 1u, data}), S_OK);
        Delivered();
    }
    // The run that takes the event (it lasts at least a second after its last object).
    void Delivered()
    {
        const std::string name = plat::bus::serviceName(kCallback).toStdString();
        std::optional<std::uint32_t> pid;
        EXPECT_TRUE(WaitFor([&] { return (pid = bus->bus().ownerPid(false, name)).has_value(); }, 60));
        if (pid)
            runs.push_back(static_cast<pid_t>(*pid));
    }

    std::string Log() const { return ReadAll(root / "tavs2pc.log"); }
    // The notices the program started with the message.
    std::size_t Notices(const std::string& message) const
    {
        std::size_t n = 0;
        for (const launchprobetest::Start& s : launches->read())
            n += s.program == "Pingback.exe" && std::find(s.args.begin(), s.args.end(), message) != s.args.end();
        return n;
    }
    // The events the program has taken so far.
    std::size_t EventsTaken() const { return Count(Log(), "OnEventNotify: SNMP Data : "); }
    // Whether a run of the program is still there: one that ended and waits to be reaped (the test
    // process takes the buses' orphans) has gone.
    bool ProgramRuns() const
    {
        for (pid_t pid : runs)
            if (!qvrtest::processEnded(pid))
                return true;
        return false;
    }
    // The program ended, its working folders with it.
    // A run the test did not see start (one that took an event delivered again) ends too: the
    // callback's name goes and its working folders with it.
    void ExpectEnded()
    {
        const std::string name = plat::bus::serviceName(kCallback).toStdString();
        const auto folderLeft = [] {
            for (const fs::directory_entry& e : fs::directory_iterator(qvrtest::currentHome().tmp()))
                if (e.path().filename().string().rfind("s2pc", 0) == 0)
                    return true;
            return false;
        };
        EXPECT_TRUE(WaitFor([&] { return !ProgramRuns() && !bus->bus().ownerPid(false, name) && !folderLeft(); }))
            << "the program ends";
        for (const fs::directory_entry& e : fs::directory_iterator(qvrtest::currentHome().tmp()))
            EXPECT_NE(e.path().filename().string().rfind("s2pc", 0), 0u) << "working folder left: " << e.path();
        // A job that ended takes its note for the next run with it.
        std::error_code ec;
        for (const fs::directory_entry& e :
             fs::directory_iterator(plat::userDataDir() / "S2PC" / "notes", ec))
            EXPECT_NE(e.path().filename().string().rfind("run-", 0), 0u)
                << "a running job's note left: " << e.path();
    }
    // The pages once Pingback announced them: JPEGs of the profile's prefix, the first without a
    // number, the second numbered 001, each decoded whole by libjpeg without a warning; or one PDF of
    // both pages, whose images poppler's pdfimages decodes.
    void ExpectPages(const fs::path& folder, const std::string& prefix, bool pdf = false)
    {
        ASSERT_TRUE(WaitFor([&] { return !launches->read().empty() && launches->read().back().program == "Pingback.exe"; }));
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        if (pdf) {
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(names[0].rfind(prefix + "_", 0), 0u) << names[0];
            EXPECT_EQ(fs::path(names[0]).extension(), ".pdf");
            const fs::path images = qvrtest::currentHome().tmp() / "pdfimages";
            fs::create_directories(images);
            const std::string command = "pdfimages -png '" + (folder / names[0]).string() + "' '" +
                                        (images / "page").string() + "' 2>&1";
            std::string said;
            int status = -1;
            if (FILE* out = ::popen(command.c_str(), "r")) {
                char buffer[256];
                while (std::fgets(buffer, sizeof buffer, out))
                    said += buffer;
                status = ::pclose(out);
            }
            EXPECT_EQ(status, 0) << said;
            EXPECT_EQ(said, "") << "poppler found faults in the document";
            std::size_t decoded = 0;
            for (const fs::directory_entry& e : fs::directory_iterator(images))
                decoded += e.path().extension() == ".png" && e.file_size() > 1000 ? 1 : 0;
            EXPECT_EQ(decoded, 2u) << "one image per page";
            fs::remove_all(images);
            // Each sheet on a page of its own proportions: the same resolution across and down.
            std::string list;
            if (FILE* out = ::popen(("pdfimages -list '" + (folder / names[0]).string() + "' 2>&1").c_str(), "r")) {
                char buffer[256];
                while (std::fgets(buffer, sizeof buffer, out))
                    list += buffer;
                ::pclose(out);
            }
            std::istringstream rows(list);
            std::string row;
            std::size_t sized = 0;
            while (std::getline(rows, row)) {
                std::istringstream cells(row);
                std::vector<std::string> c{std::istream_iterator<std::string>(cells), {}};
                if (c.size() < 14 || c[0] == "page" || c[0].find_first_not_of("0123456789") != std::string::npos)
                    continue;
                EXPECT_EQ(c[12], c[13]) << "x-ppi and y-ppi of a page: " << row;
                ++sized;
            }
            EXPECT_EQ(sized, 2u) << list;
        } else {
            ASSERT_EQ(names.size(), 2u);
            const std::string base = names[0].substr(0, names[0].size() - 4);
            EXPECT_EQ(names[0].rfind(prefix + "_", 0), 0u) << names[0];
            EXPECT_EQ(names, (std::vector<std::string>{base + ".jpg", base + "_001.jpg"}));
            for (const std::string& name : names) {
                const imagecheck::Declared page = imagecheck::ReadDeclared(folder / name);
                EXPECT_EQ(page.kind, imagecheck::Kind::Jpeg) << name;
                EXPECT_GT(page.width, 100u) << name;
                EXPECT_GT(page.height, 100u) << name;
                EXPECT_TRUE(imagecheck::JpegDecodesWhole(folder / name)) << name << " decoded by libjpeg";
            }
        }
        EXPECT_EQ(launches->read().back().args,
                  (std::vector<std::string>{"/f", folder.string(), "/m",
                                            "Complete Receiving\nClick to open the save location", "/w", "0"}));
    }
    // A scan of the profile alone, stored for a device without a panel, from an empty save folder
    // and no notice yet.
    void ScanAfresh(ULONG task, const std::string& profile, bool light)
    {
        for (const fs::directory_entry& e : fs::directory_iterator(first))
            fs::remove(e.path());
        fs::remove(qvrtest::currentHome().tmp() / "launches.log");
        Configure(address.ip(), profile, false, light);
        Fire(task, {0x02});
    }
    // The scan after a run that ended mid-job, into the second folder and at a low resolution, so
    // that it holds on a loaded machine: complete, and the run ended.
    void ScanNext(ULONG task, bool light)
    {
        Configure(address.ip(), Profile("First", second, "FORMAT_JPEG", "COLOR_TRUE", "", "DPI_75"), false,
                  light);
        Fire(task, {0x02});
        ASSERT_TRUE(WaitFor([&] { return Notices(kDone) == 1; })) << ReadAll(root / "trace.log");
        ExpectEnded();
    }
    // The images of the one PDF of two pages a completed scan saved in the first folder.
    std::vector<std::vector<std::string>> CompletedPdfImages()
    {
        std::vector<std::vector<std::string>> images;
        EXPECT_TRUE(WaitFor([&] { return !NoticesHolding(*launches, "Complete Receiving").empty(); }))
            << Log();
        ExpectEnded();
        std::vector<fs::path> files;
        for (const fs::directory_entry& e : fs::directory_iterator(first))
            files.push_back(e.path());
        EXPECT_EQ(files.size(), 1u);
        if (files.size() == 1)
            images = PdfImages(files[0]);
        EXPECT_EQ(images.size(), 2u);
        return images;
    }
    // The polling changes TavHelper was started for, by interval.
    std::vector<std::string> Intervals() const
    {
        std::vector<std::string> out;
        for (const launchprobetest::Start& s : launches->read())
            if (s.program == "TavHelper.exe" && s.args.size() == 8) {
                EXPECT_EQ(std::vector<std::string>(s.args.begin(), s.args.begin() + 6),
                          (std::vector<std::string>{"/f", "SCAN2PC", "/p", address.ip(), "/t", "NETWORK"}));
                out.push_back(s.args[7]);
            }
        return out;
    }

    qvrtest::LoopbackAddress address;
    fs::path root, first, second, program;
    std::optional<qvrtest::SaneLab> sane;
    std::optional<LaunchLog> launches;
    std::optional<devsim::Device> device;
    std::shared_ptr<devsim::Scan2Pc> panel;
    std::optional<tavtest::TavBusFixture> bus;
    std::optional<qvrtest::ConfigHome> config;
    std::vector<pid_t> runs;
    // The test backend's sheets in the feeder and its settings, as the program's runs see them.
    const char* sheets = "2";
    const char* saneTest = nullptr;
    // The program's grace for a job at the session's end (its own when unset).
    const char* sessionEndGraceMs = nullptr;
    // The temporary folder of the programs the buses start, when not the test's own.
    std::function<fs::path()> programTemp;
};

// The notices whose text holds the part, by their folder.
std::vector<std::pair<std::string, std::string>> NoticesHolding(const LaunchLog& launches,
                                                                const std::string& part)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const launchprobetest::Start& s : launches.read())
        if (s.program == "Pingback.exe" && s.args.size() == 6 && s.args[3].find(part) != std::string::npos)
            out.emplace_back(s.args[1], s.args[3]);
    return out;
}

// The TIFF pages in the folder that read whole, by name.
std::vector<std::string> WholePages(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const imagecheck::Declared page = imagecheck::ReadDeclared(e.path());
        if (page.kind == imagecheck::Kind::Tiff && page.width > 100 && page.height > 100)
            names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ScanJobBus, NetworkListThenScanStartRunsOneJobAndEndsTheProgram)
{
    ConfigureBoth(address.ip());
    const ULONG task = NetworkTask();
    Fire(task, {0x01});
    ASSERT_TRUE(WaitFor([&] { return panel->appListsTaken() == 1; }));
    const std::string list = panel->appList();
    EXPECT_NE(list.find("First"), std::string::npos) << list;
    EXPECT_NE(list.find("Second"), std::string::npos) << list;
    ASSERT_TRUE(WaitFor([&] { return Intervals().size() == 1; }));
    EXPECT_EQ(Intervals(), (std::vector<std::string>{"500"}));

    // The user picks the second profile with JPEG pages; the panel needs two asks to answer.
    panel->answerNotImplemented(2);
    panel->choose(2, {{"FileFormat", "FORMAT_JPEG"}});
    Fire(task, {0x02});
    ASSERT_TRUE(WaitFor([&] { return panel->selectionRequests() >= 1; }));
    // A second start while the job of the run goes on waits for it, as the user is told, and the
    // next run takes it.
    Fire(task, {0x02});
    ASSERT_TRUE(WaitFor([&] { return Notices(kDone) == 2; }));
    ExpectEnded();
    EXPECT_EQ(Notices(kWaits), 1u);
    EXPECT_EQ(panel->selectionRequests(), 4) << "two \"not Implemented\", then a selection for each job";
    EXPECT_TRUE(fs::is_empty(first));
    std::size_t pages = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(second))
        pages += e.path().extension() == ".jpg";
    EXPECT_EQ(pages, 4u);
    const std::string log = Log();
    EXPECT_EQ(Count(log, "OnEventNotify() - Return S_OK"), 3u) << log;
    EXPECT_EQ(Count(log, "HandleScan2pcUserRegistration("), 0u);
}

// A second press as the job of the first ends, or a little later, starts its own job in the next
// run, in either scan session.
TEST_F(ScanJobBus, APressAsTheFirstJobEndsIsServed)
{
    const ULONG task = NetworkTask();
    for (const bool light : {true, false})
        for (const int delayMs : {0, 300, 1000, 4000}) {
            SCOPED_TRACE(testing::Message() << (light ? "light" : "script") << " session, " << delayMs << " ms");
            for (const fs::directory_entry& e : fs::directory_iterator(first))
                fs::remove(e.path());
            fs::remove(root / "tavs2pc.log");
            Configure(address.ip(), Profile("First", first, "FORMAT_JPEG"), false, light);
            const std::size_t done = Notices(kDone);
            Fire(task, {0x02});
            ASSERT_TRUE(WaitFor([&] { return Notices(kDone) == done + 1; }));
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            Fire(task, {0x02});
            ASSERT_TRUE(WaitFor([&] { return Notices(kDone) == done + 2; })) << "the second press is served";
            ExpectEnded();
            std::size_t pages = 0;
            for (const fs::directory_entry& e : fs::directory_iterator(first))
                pages += e.path().extension() == ".jpg";
            EXPECT_EQ(pages, 4u) << "two sheets for each press";
            EXPECT_GT(Count(Log(), light ? "~SScanXmlProtocol_LPixop()" : "~SScanXmlProtocol_Pixop()"), 0u);
        }
}

// A job at the session's end runs to its end however loaded the machine is: the grace before its
// pages are kept is another test's.
class ScanJobBusPatient : public ScanJobBus {
protected:
    ScanJobBusPatient() { sessionEndGraceMs = "60000"; }
};

// The session ends (SIGTERM) while the program waits for the panel's choice: that call is answered
// and its job runs, and a press made meanwhile is taken by the next run.
TEST_F(ScanJobBusPatient, TheSessionsEndDuringAnEventLosesNoPress)
{
    Configure(address.ip(), Profile("First", first, "FORMAT_JPEG"));
    const ULONG task = NetworkTask();
    panel->answerNotImplemented(5);
    panel->choose(1, {{"FileFormat", "FORMAT_JPEG"}});
    Fire(task, {0x02});
    ASSERT_FALSE(runs.empty());
    ASSERT_TRUE(WaitFor([&] { return panel->selectionRequests() >= 1; }, 60));
    ASSERT_EQ(::kill(runs.back(), SIGTERM), 0);
    EXPECT_EQ(bus->Control("FireData", {static_cast<uint>(task), 1u, QByteArray("\x02\0\0\0\0\0\0\0", 8)}),
              S_OK);
    ASSERT_TRUE(WaitFor([&] { return Notices(kDone) == 2; }, 90)) << "both presses are served";
    ExpectEnded();
    std::size_t pages = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(first))
        pages += e.path().extension() == ".jpg";
    EXPECT_EQ(pages, 4u) << "two sheets for each press";
}

// Scan starts by other first bytes, and on a device without a panel.
TEST_F(ScanJobBus, ScanStartsByTheFirstByteAndThePanel)
{
    struct Case {
        unsigned char d0;
        bool lcd;
        bool registration;
        const char* chosen; // the format chosen on the panel
    } cases[] = {{0x16, true, true, "FORMAT_PDF"}, {0x0C, true, false, "FORMAT_JPEG"}, {0x02, false, false, ""}};
    const ULONG task = NetworkTask();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "D0 " << int(c.d0) << (c.lcd ? " LCD" : " NoneLCD"));
        for (const fs::path& folder : {first, second})
            for (const fs::directory_entry& e : fs::directory_iterator(folder))
                fs::remove(e.path());
        fs::remove(root / "tavs2pc.log");
        fs::remove(qvrtest::currentHome().tmp() / "launches.log");
        // Without a panel the first profile is scanned as stored: JPEG there.
        Configure(address.ip(), Profile("First", first, c.lcd ? "FORMAT_PDF" : "FORMAT_JPEG") + Profile("Second", second),
                  c.lcd);
        const int asked = panel->selectionRequests();
        panel->choose(2, {{"FileFormat", c.lcd ? c.chosen : "FORMAT_JPEG"}});
        Fire(task, {c.d0});
        ExpectPages(c.lcd ? second : first, c.lcd ? "Second" : "First", std::string(c.chosen) == "FORMAT_PDF");
        ExpectEnded();
        EXPECT_EQ(panel->selectionRequests() - asked, c.lcd ? 1 : 0);
        EXPECT_EQ(Intervals(), c.lcd ? std::vector<std::string>{"3000"} : std::vector<std::string>{});
        const std::string log = Log();
        EXPECT_EQ(Count(log, "HandleScan2pcUserRegistration(" + address.ip() + ")"), c.registration ? 1u : 0u)
            << log;
    }
}

TEST_F(ScanJobBus, APanelPressReachesTheProgramThroughTheDaemonsPolling)
{
    Configure(address.ip(), Profile("First", first, "FORMAT_JPEG") + Profile("Second", second), false);
    NetworkTask();
    devsim::Scan2Pc::press(*device->snmpResponder(), kScanOid, "02 00 00 00 00 00 00 00");
    EXPECT_EQ(bus->Control("Advance", {3000u}), S_OK);
    Delivered();
    ExpectPages(first, "First");
    ExpectEnded();
    EXPECT_EQ(Count(Log(), "SNMP Data : 2 0 0 0 0 0 0 0"), 1u);
}

// A joined document the save disk cannot take: the pages, which lay whole in the working folder,
// are kept and the user is told where; no success is told, and the working folder goes.
TEST_F(ScanJobBus, ADocumentTheSaveDiskCannotTakeKeepsItsPagesAndSaysWhere)
{
    qvrtest::SmallFolder small(root / "small", 65536);
    if (!small.mounted())
        QVRTEST_SKIP_UNLESS_CI(small.why());
    ASSERT_TRUE(small.fill());
    Configure(address.ip(), Profile("First", small.path()), false, false);
    Fire(NetworkTask(), {0x02});
    ASSERT_TRUE(WaitFor([&] { return !NoticesHolding(*launches, "kept in").empty(); })) << Log();
    ExpectEnded();
    const auto kept = NoticesHolding(*launches, "kept in");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(kept[0].second.find(kept[0].first), std::string::npos) << kept[0].second;
    EXPECT_EQ(WholePages(kept[0].first), (std::vector<std::string>{"page_0001.tiff", "page_0002.tiff"}));
    EXPECT_EQ(Notices(kDone), 0u);
}

// A format the device does not list makes a profile of text recognition; without its engine the
// pages are saved as images and the user is told that the text was not read, in either session.
TEST_F(ScanJobBus, TextRecognitionWithoutItsEngineSavesThePagesAsImagesAndSaysSo)
{
    const ULONG task = NetworkTask();
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light session" : "script session");
        ScanAfresh(task, Profile("First", first, "FORMAT_RTF"), light);
        ASSERT_TRUE(WaitFor([&] { return !NoticesHolding(*launches, "Complete Receiving").empty(); }))
            << Log();
        ExpectEnded();
        std::size_t pages = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(first)) {
            EXPECT_EQ(e.path().extension(), ".jpg") << e.path();
            pages += imagecheck::JpegDecodesWhole(e.path());
        }
        EXPECT_EQ(pages, 2u);
        const auto told = NoticesHolding(*launches, "Complete Receiving");
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].second.find("The text could not be read (no text recognition is installed)"),
                  std::string::npos)
            << told[0].second;
    }
}

// Whether a script session's working folder holds its first processed page.
bool FirstPageProcessed()
{
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(qvrtest::currentHome().tmp(), ec))
        if (e.path().filename().string().rfind("s2pc", 0) == 0 &&
            fs::exists(e.path() / "S2PCEnh(page_0000).tiff", ec))
            return true;
    return false;
}

class ScanJobBusLongFeed : public ScanJobBus {
protected:
    ScanJobBusLongFeed() { sheets = "10"; }
};

// A run ended mid-job (SIGKILL): the next run keeps the script session's pages from the working folder
// it left, says where and removes that folder; it names the sheets the light session left in its save
// folder; and it scans as asked.
TEST_F(ScanJobBusLongFeed, TheNextRunKeepsThePagesOfARunKilledMidJob)
{
    const ULONG task = NetworkTask();
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light session" : "script session");
        ScanAfresh(task, Profile("First", first, "FORMAT_JPEG"), light);
        ASSERT_FALSE(runs.empty());
        std::error_code ec;
        // A whole sheet in the light session's save folder.
        const auto sheetSaved = [&] {
            for (const fs::directory_entry& e : fs::directory_iterator(first, ec))
                if (e.path().extension() == ".jpg")
                    return true;
            return false;
        };
        ASSERT_TRUE(WaitFor([&] { return light ? sheetSaved() : FirstPageProcessed(); }, 120)) << Log();
        ASSERT_EQ(::kill(runs.back(), SIGKILL), 0);
        // Its name on the bus goes once its engine's processes, which hold its connection, end too.
        const std::string name = plat::bus::serviceName(kCallback).toStdString();
        ASSERT_TRUE(WaitFor([&] { return !ProgramRuns() && !bus->bus().ownerPid(false, name); }, 60));
        EXPECT_EQ(Notices(kDone), 0u);
        std::vector<std::string> left;
        // The sheets whole in the save folder; not one the engine was still writing.
        for (const fs::directory_entry& e : fs::directory_iterator(first))
            if (e.path().filename().string().find(".part") == std::string::npos)
                left.push_back(e.path().filename().string());

        ASSERT_NO_FATAL_FAILURE(ScanNext(task, light));
        const auto kept = NoticesHolding(*launches, "did not end");
        ASSERT_EQ(kept.size(), 1u);
        if (light) {
            EXPECT_EQ(kept[0].first, first.string());
            ASSERT_FALSE(left.empty());
            for (const std::string& sheet : left)
                EXPECT_NE(kept[0].second.find(sheet), std::string::npos) << sheet << ": " << kept[0].second;
        } else {
            const std::vector<std::string> pages = WholePages(kept[0].first);
            ASSERT_FALSE(pages.empty());
            EXPECT_EQ(pages[0], "page_0001.tiff");
        }
        for (const fs::directory_entry& e : fs::directory_iterator(second))
            fs::remove(e.path());
    }
}

// The pages of a PDF document as poppler's pdfinfo counts them, -1 when it cannot read it.
int PdfPages(const fs::path& document)
{
    std::string said;
    if (FILE* out = ::popen(("pdfinfo '" + document.string() + "' 2>&1").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, out))
            said += buffer;
        ::pclose(out);
    }
    const std::size_t at = said.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(said.c_str() + at + 6);
}

class ScanJobBusJam : public ScanJobBus {
protected:
    ScanJobBusJam()
    {
        sheets = "3";
        saneTest = "2:read-return-value=SANE_STATUS_JAMMED";
    }
};

// The scanner jams on the second of three sheets: the page scanned is saved, and the notice says the
// scan stopped and why and names the file, never that it is complete; in either session.
TEST_F(ScanJobBusJam, AJamBetweenSheetsIsToldAndNeverComplete)
{
    const ULONG task = NetworkTask();
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light session" : "script session");
        ScanAfresh(task, Profile("First", first), light);
        ASSERT_TRUE(WaitFor([&] { return !NoticesHolding(*launches, "The scan stopped").empty(); })) << Log();
        ExpectEnded();
        EXPECT_EQ(Notices(kDone), 0u);
        std::vector<fs::path> files;
        for (const fs::directory_entry& e : fs::directory_iterator(first))
            files.push_back(e.path());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(PdfPages(files[0]), 1);
        const auto told = NoticesHolding(*launches, "The scan stopped");
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].second.find("(the paper jammed)"), std::string::npos) << told[0].second;
        EXPECT_NE(told[0].second.find(files[0].filename().string()), std::string::npos) << told[0].second;
        EXPECT_EQ(told[0].first, first.string());
    }
}

// The images of a PDF as pdfimages lists them: width, height and colour, one row a page.
std::vector<std::vector<std::string>> PdfImages(const fs::path& document)
{
    std::string list;
    if (FILE* out = ::popen(("pdfimages -list '" + document.string() + "' 2>&1").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, out))
            list += buffer;
        ::pclose(out);
    }
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        std::vector<std::string> c{std::istream_iterator<std::string>(cells), {}};
        if (c.size() >= 14 && c[0].find_first_not_of("0123456789") == std::string::npos)
            rows.push_back({c[3], c[4], c[5]});
    }
    return rows;
}

// A grey profile saved as PDF gives grey pages, a colour one colour pages, in either session.
TEST_F(ScanJobBus, APdfHasTheProfilesColourMode)
{
    const ULONG task = NetworkTask();
    for (const bool light : {true, false})
        for (const auto& [colour, want] :
             {std::pair<std::string, std::string>{"COLOR_GRAY", "gray"}, {"COLOR_TRUE", "rgb"}}) {
            SCOPED_TRACE(testing::Message() << (light ? "light session, " : "script session, ") << colour);
            ScanAfresh(task, Profile("First", first, "FORMAT_PDF", colour), light);
            std::vector<std::vector<std::string>> images;
            ASSERT_NO_FATAL_FAILURE(images = CompletedPdfImages());
            for (const auto& image : images)
                EXPECT_EQ(image[2], want) << image[0] << " x " << image[1];
        }
}

// A custom size of the profile, within the device's range, is the size scanned, in either session.
TEST_F(ScanJobBus, ACustomSizeIsScannedAtItsSize)
{
    const ULONG task = NetworkTask();
    const std::string custom = "<scansize><type>SIZE_CUSTOM</type><CustomWidth CURRENT=\"100\"/>"
                               "<CustomHeight CURRENT=\"150\" UNIT=\"mm\"/></scansize>";
    for (const bool light : {true, false}) {
        SCOPED_TRACE(light ? "light session" : "script session");
        ScanAfresh(task, Profile("First", first, "FORMAT_PDF", "COLOR_TRUE", custom), light);
        std::vector<std::vector<std::string>> images;
        ASSERT_NO_FATAL_FAILURE(images = CompletedPdfImages());
        // 100 x 150 mm at 300 dpi, as SANE rounds the area to its steps.
        for (const auto& image : images) {
            EXPECT_NEAR(std::stoi(image[0]), 1181, 3) << image[0] << " x " << image[1];
            EXPECT_NEAR(std::stoi(image[1]), 1772, 3) << image[0] << " x " << image[1];
        }
    }
}

// The session ends (SIGTERM, as at a logout) while a job runs: within the desktop's few seconds the
// run ends by itself, the script session's pages kept and the light session's left where they lie,
// and the next run tells where they are.
TEST_F(ScanJobBusLongFeed, TheSessionsEndMidJobKeepsThePagesAndTheNextRunTellsThem)
{
    const ULONG task = NetworkTask();
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light session" : "script session");
        ScanAfresh(task, Profile("First", first), light);
        ASSERT_FALSE(runs.empty());
        std::error_code ec;
        ASSERT_TRUE(WaitFor([&] { return light ? !fs::is_empty(first, ec) : FirstPageProcessed(); }, 120))
            << Log();
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(runs.back(), SIGTERM), 0);
        ASSERT_TRUE(WaitFor([&] { return !ProgramRuns(); }, 60));
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5))
            << "before the desktop's SIGKILL";
        EXPECT_EQ(Notices(kDone), 0u);
        // Its name on the bus goes once its engine's processes, which hold its connection, end too.
        const std::string name = plat::bus::serviceName(kCallback).toStdString();
        ASSERT_TRUE(WaitFor([&] { return !bus->bus().ownerPid(false, name); }, 60));

        ASSERT_NO_FATAL_FAILURE(ScanNext(task, light));
        const auto told = NoticesHolding(*launches, "cut off by the end of the session");
        ASSERT_EQ(told.size(), 1u);
        if (light) {
            EXPECT_EQ(told[0].first, first.string());
            EXPECT_FALSE(fs::is_empty(first));
        } else {
            const std::vector<std::string> pages = WholePages(told[0].first);
            ASSERT_FALSE(pages.empty()) << told[0].first;
            EXPECT_EQ(pages[0], "page_0001.tiff");
        }
    }
}

// The script session's temporary folder missing, read-only or full: nothing is scanned into another
// folder, and the notice names the folder and says why, never "Complete".
class ScanJobBusTemp : public ScanJobBus {
protected:
    void SetUp() override
    {
        ScanJobBus::SetUp();
        if (small && !small->mounted())
            QVRTEST_SKIP_UNLESS_CI(small->why());
    }
    // The scan from the panel ends with one notice, which holds `told`, and no page anywhere.
    void ExpectToldAndNothingScanned(const std::string& told)
    {
        Configure(address.ip(), Profile("First", first), false, false);
        Fire(NetworkTask(), {0x02});
        ASSERT_TRUE(WaitFor([&] { return !NoticesHolding(*launches, "The scan").empty(); })) << Log();
        ExpectEnded();
        const auto notices = NoticesHolding(*launches, "The scan");
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].second.find(told), std::string::npos) << notices[0].second;
        EXPECT_EQ(Notices(kDone), 0u);
        EXPECT_TRUE(fs::is_empty(first));
        std::size_t pages = 0;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
            pages += e.path().extension() == ".tiff" && e.path().filename().string().rfind("S2PC", 0) == 0;
        EXPECT_EQ(pages, 0u) << "no page image left anywhere";
    }
    std::optional<qvrtest::SmallFolder> small;
};

class ScanJobBusNoTemp : public ScanJobBusTemp {
protected:
    ScanJobBusNoTemp()
    {
        programTemp = [this] { return root / "no such temp"; };
    }
};

TEST_F(ScanJobBusNoTemp, AMissingTemporaryFolderIsToldByName)
{
    ExpectToldAndNothingScanned("the temporary folder " + (root / "no such temp").string() +
                                " does not exist");
}

// The temporary folder on a small file system of its own, made ready by `prepare`.
class ScanJobBusSmallTemp : public ScanJobBusTemp {
protected:
    ScanJobBusSmallTemp(const char* name, bool (qvrtest::SmallFolder::*prepare)())
    {
        programTemp = [this, name, prepare] {
            small.emplace(root / name, 1u << 20);
            EXPECT_TRUE(!small->mounted() || ((*small).*prepare)());
            return small->path();
        };
    }
};

class ScanJobBusReadOnlyTemp : public ScanJobBusSmallTemp {
protected:
    ScanJobBusReadOnlyTemp() : ScanJobBusSmallTemp("ro temp", &qvrtest::SmallFolder::makeReadOnly) {}
};

TEST_F(ScanJobBusReadOnlyTemp, AReadOnlyTemporaryFolderIsTold)
{
    // The system's word follows the user's locale ("Read-only file system" in C).
    ExpectToldAndNothingScanned("no working folder can be made in the temporary folder " +
                                (root / "ro temp").string() + " (");
}

class ScanJobBusFullTemp : public ScanJobBusSmallTemp {
protected:
    ScanJobBusFullTemp() : ScanJobBusSmallTemp("full temp", &qvrtest::SmallFolder::fill) {}
};

TEST_F(ScanJobBusFullTemp, AFullTemporaryFolderIsToldAsAFullDiskNotTheScanners)
{
    ExpectToldAndNothingScanned("(the disk of the temporary folder is full)");
}

// The device records of the run's events: their model values.
std::vector<std::wstring> RecordedModels()
{
    std::vector<std::wstring> models;
    plat::RegKey records;
    if (records.open(HKEY_CURRENT_USER, L"Software\\TavS2PC2") != 0)
        return models;
    for (const std::wstring& name : records.subKeyNames()) {
        plat::RegKey record;
        if (record.open(HKEY_CURRENT_USER, L"Software\\TavS2PC2\\" + name) == 0)
            models.push_back(record.getString(L"MDL").value_or(L"?"));
    }
    return models;
}

TEST_F(ScanJobBus, UsbEventsOverTheDevicesUsbSide)
{
    ConfigureBoth("USB001");
    const ULONG task = UsbTask();
    // Third bytes 0 and 5: the settings read and the device record written, nothing more.
    for (unsigned char d2 : {0x00, 0x05}) {
        const std::size_t before = EventsTaken();
        Fire(task, {0x1B, 0x9A, d2});
        ASSERT_TRUE(WaitFor([&] { return EventsTaken() == before + 1 && Count(Log(), "Return S_OK") == before + 1; }));
    }
    EXPECT_EQ(panel->appListsTaken(), 0);
    EXPECT_EQ(panel->selectionRequests(), 0);
    EXPECT_EQ(Count(Log(), "GetScanProfileList  HRESULT="), 2u);
    const std::vector<std::wstring> models = RecordedModels();
    ASSERT_FALSE(models.empty());
    for (const std::wstring& m : models)
        EXPECT_EQ(m, L"QVR M300");
    EXPECT_NE(Log().find("_conninfo : QVR M300"), std::string::npos) << "the model from MDL";

    Fire(task, {0x1B, 0x9A, 0x02});
    ASSERT_TRUE(WaitFor([&] { return panel->appListsTaken() == 1; }));
    EXPECT_NE(panel->appList().find("Second"), std::string::npos) << panel->appList();
    panel->choose(2, {{"FileFormat", "FORMAT_JPEG"}});
    Fire(task, {0x1B, 0x9A, 0x01});
    ExpectPages(second, "Second");
    ExpectEnded();
    EXPECT_EQ(panel->selectionRequests(), 1);
    EXPECT_TRUE(fs::is_empty(first));
    EXPECT_TRUE(Intervals().empty()) << "USB devices keep their polling";
}

TEST_F(ScanJobBus, UsbSettingsWithALoneDefaultProfileStartNothing)
{
    Configure("USB001", Profile("DEFAULT", first, "FORMAT_JPEG"));
    const ULONG task = UsbTask();
    panel->choose(1, {{"FileFormat", "FORMAT_JPEG"}});
    Fire(task, {0x1B, 0x9A, 0x01});
    ASSERT_TRUE(WaitFor([&] { return Log().find("Failure to parse Wex xml") != std::string::npos; }));
    ExpectEnded();
    EXPECT_EQ(panel->selectionRequests(), 0);
    EXPECT_EQ(Count(Log(), "Return S_OK"), 0u);
    EXPECT_TRUE(fs::is_empty(first));
}

} // namespace
