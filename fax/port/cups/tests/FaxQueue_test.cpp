// The fax queue of a private scheduler with the queue's PPD, filter and backend: the filter's stream
// of a PDF, the backend's port list, and jobs printed with lp reaching the fax server through
// faxportd (the program) as the fax server in this process keeps them; a fax printed with its
// numbers sent on by the fax server's engine to the simulated device.
#include "CFaxRelayModule.h"
#include "FaxJobOutcome.h"
#include "FaxRelayPackage.h"
#include "RecordingPackage.h"
#include "TestPdf.h"
#include "fax_agents.h"

#include "devsim/device.h"
#include "qvrtest/loopback.h"

#include "qvrtest/child.h"
#include "qvrtest/cupslab.h"

#include <faxcommon/FaxJournalEntry.h>
#include <faxcommon/PipeClient.h>
#include <faxcommon/PipeServer.h>

#include <plat/folders.h>
#include <plat/system.h>
#include <plat/text.h>

#include <cups/cups.h>
#include <cups/raster.h>
#include <csignal>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using faxpipe::GetU32;
using faxpipe::PutU32;

constexpr char kFaxUri[] = "cdrfax:/CALDER%20PC%20Fax%20Port";

// A PDF of `pages` A4 pages, each with solid black bars.
fs::path barsPdf(int pages, const std::string& name = "bars.pdf")
{
    return faxtest::writeTestPdf(plat::tempDir() / name, pages, true);
}

// A PDF of grey A4 pages: halftoned, each page codes into about 1 MiB.
fs::path greyPdf(int pages, const std::string& name)
{
    return faxtest::writeTestPdf(plat::tempDir() / name, pages, false, true);
}

fs::path rawFile(const std::string& bytes, const std::string& name)
{
    const fs::path file = plat::tempDir() / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

// lp against the lab: the new job's id, 0 when lp failed.
int lp(const qvrtest::CupsLab& lab, const std::string& queue, const std::vector<std::string>& options,
       const fs::path& file)
{
    std::vector<std::string> args{"-d", queue};
    for (const std::string& o : options)
        args.insert(args.end(), {"-o", o});
    args.push_back(file.string());
    return lab.lp(args);
}

// lp of the titled file to the fax queue of the scheduler at `server`: the new job's id, 0 when lp failed.
int lpTitledAt(const std::string& server, const std::string& title, const fs::path& file, bool raw = false)
{
    // Asks no confirmation: no fax monitor of a session runs here.
    std::vector<std::string> args{"-d", "fax", "-t", title, "-o", "FaxAskBeforeSend=False"};
    if (raw)
        args.insert(args.end(), {"-o", "raw"});
    args.push_back(file.string());
    return qvrtest::lpAt(server, args);
}

int lpTitled(const qvrtest::CupsLab& lab, const std::string& title, const fs::path& file, bool raw = false)
{
    return lpTitledAt(lab.server(), title, file, raw);
}

using faxtest::jobMessage;
using faxtest::journal;
using faxtest::settledState;

std::u16string utf16At(const std::string& bytes, std::size_t at, std::size_t units)
{
    std::u16string u(units, u'\0');
    std::memcpy(u.data(), bytes.data() + at, units * 2);
    return u;
}

qvrtest::CupsLab::Options faxLab()
{
    qvrtest::CupsLab::Options o;
    o.defaultPpd = FAX_PPD;
    o.faxFilter = FAX_FILTER;
    o.faxBackend = FAX_BACKEND;
    return o;
}

// faxportd as a program, its port's device set by an administrator on the port pipe.
bool startPortService(qvrtest::Child& faxportd, const std::string& device)
{
    if (!faxportd.start(FAXPORTD_PROGRAM, {}))
        return false;
    // A loaded machine can take seconds to start it.
    qvrtest::waitForPipe(L"\\\\.\\pipe\\CALDER PC Fax Port", faxportd.pid());
    std::string r(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
    PutU32(r, 0, faxpipe::FAXWATCH_CMD_SET_PORT_INFO);
    faxpipe::PutText16(r, 12, 520, plat::fromUtf8(device));
    return faxpipe::SendPortPipeRequest(nullptr, L"CALDER PC Fax Port", r.data(), reply.data(), 30000) ==
           S_OK;
}

TEST(FaxFilter, APdfOfBarsBecomesTheStreamWithItsNumbersAndFlags)
{
    qvrtest::CupsLab lab(faxLab());
    ASSERT_TRUE(lab.started()) << lab.log();
    // The socket backend of the lab keeps what the filter wrote.
    ASSERT_TRUE(lab.add("capture", "socket://127.0.0.1:9"));
    const int job =
        lp(lab, "capture",
           {"FaxNumber1=Custom.0123", "FaxNumber2=456", "FaxAskBeforeSend=False", "FaxNotifyDelivery=False"},
           barsPdf(1));
    ASSERT_GT(job, 0) << lab.log();
    EXPECT_EQ(settledState(job), IPP_JSTATE_COMPLETED) << lab.log();
    const auto jobs = lab.jobs("capture");
    ASSERT_EQ(jobs.size(), 1u) << lab.log();
    const std::string& s = jobs[0].bytes;
    ASSERT_GE(s.size(), 4764u + 20);
    EXPECT_EQ(GetU32(s, 0), 4764u);
    EXPECT_EQ(GetU32(s, 1204), 3556u);
    EXPECT_EQ(utf16At(s, 1208, 10), std::u16string(u"0123\0"
                                                   u"456\0\0\0",
                                                   10));
    EXPECT_EQ(GetU32(s, 4756), 0x1u) << "no delivery notice, the port sends";
    EXPECT_EQ(GetU32(s, 4760), 0u) << "report id";
    EXPECT_EQ(std::string(s.data() + 1204 + 1504, 384), std::string(384, '\0')) << "no credentials";
    // One A4 page at 203x196 dpi with black bars on white.
    EXPECT_EQ(GetU32(s, 4764), 0x70616765u);
    EXPECT_EQ(GetU32(s, 4768), 20u);
    EXPECT_EQ(GetU32(s, 4776), 1678u);
    EXPECT_EQ(GetU32(s, 4780), 2292u);
    EXPECT_EQ(GetU32(s, 4772), 1678u * 2292u);
    ASSERT_EQ(s.size(), 4764u + 20 + 1678u * 2292u);
    std::size_t black = 0, white = 0;
    for (std::size_t i = 4784; i < s.size(); ++i) {
        black += static_cast<unsigned char>(s[i]) < 32;
        white += static_cast<unsigned char>(s[i]) > 223;
    }
    EXPECT_GT(black, 1678u * 2292u / 10);
    EXPECT_GT(white, 1678u * 2292u / 2);

    // Raster that is no raster of the fax printer: the block, then the fail record.
    qvrtest::Child filter;
    const fs::path junk = rawFile("this is not raster", "junk.ras");
    const auto r = qvrtest::runChild(FAX_FILTER, {"1", "root", "t", "1", "FaxNumber1=9", junk.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.out.size(), 4764u + 12);
    EXPECT_EQ(GetU32(r.out, 4764), 0x6661696Cu);
    EXPECT_NE(r.err.find("ERROR:"), std::string::npos);
}

// A raster stream of uncompressed pages: the sync word (in this machine's order), then each page's
// header and pixels.
constexpr std::uint32_t kSyncWord = CUPS_RASTER_SYNC;
struct RasterPage {
    cups_page_header2_t header;
    std::string pixels;
};
const std::string kRasterSync(reinterpret_cast<const char*>(&kSyncWord), 4);
std::string rasterOf(const std::vector<RasterPage>& pages)
{
    std::string out = kRasterSync;
    for (const RasterPage& p : pages) {
        out.append(reinterpret_cast<const char*>(&p.header), sizeof p.header);
        out += p.pixels;
    }
    return out;
}

// An 8-bit grey page header of the size; its line length as the page's width makes it unless given.
cups_page_header2_t greyHeader(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerLine = 0)
{
    cups_page_header2_t h{};
    h.HWResolution[0] = 203;
    h.HWResolution[1] = 196;
    h.cupsWidth = width;
    h.cupsHeight = height;
    h.cupsBitsPerColor = 8;
    h.cupsBitsPerPixel = 8;
    h.cupsBytesPerLine = bytesPerLine != 0 ? bytesPerLine : width;
    h.cupsColorSpace = CUPS_CSPACE_W;
    h.cupsColorOrder = CUPS_ORDER_CHUNKED;
    h.cupsNumColors = 1;
    return h;
}

// Raster the filter cannot take whole ends, after the parameter block, in the fail record with its
// reason, before it allocates what a header claims; the next job's raster is filtered as ever.
TEST(FaxFilter, HostileRasterEndsInTheFailRecord)
{
    const std::string header = rasterOf({{greyHeader(4, 2), ""}});
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"a line far longer than its width", rasterOf({{greyHeader(1, 1, 0x7FFFFFFF), std::string(64, 'x')}}),
         "is not 8-bit grey raster"},
        {"a line shorter than its width", rasterOf({{greyHeader(8, 2, 4), std::string(8, 'x')}}),
         "is not 8-bit grey raster"},
        {"a page beyond the bound", rasterOf({{greyHeader(65536, 65536), std::string(64, 'x')}}),
         "is not 8-bit grey raster"},
        {"a width the raster library refuses", rasterOf({{greyHeader(0x80000000u, 1), std::string(64, 'x')}}),
         "holds no page"},
        {"no pages", kRasterSync, "holds no page"},
        {"a cut header", header.substr(0, 4 + 100), "holds no page"},
        {"a page cut short", rasterOf({{greyHeader(4, 2), "abcd"}}), "ended early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = rawFile(c.bytes, "hostile.ras");
        const auto r = qvrtest::runChild(FAX_FILTER, {"1", "root", "t", "1", "FaxNumber1=9", file.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        ASSERT_EQ(r.out.size(), 4764u + 12) << r.err;
        EXPECT_EQ(GetU32(r.out, 0), 4764u);
        EXPECT_EQ(GetU32(r.out, 4764), 0x6661696Cu);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
    const fs::path good = rawFile(rasterOf({{greyHeader(4, 2), "abcdefgh"}}), "good.ras");
    const auto r = qvrtest::runChild(FAX_FILTER, {"1", "root", "t", "1", "FaxNumber1=9", good.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.out.size(), 4764u + 20 + 8) << r.err;
    EXPECT_EQ(GetU32(r.out, 4764), 0x70616765u);
    EXPECT_EQ(GetU32(r.out, 4776), 4u);
    EXPECT_EQ(GetU32(r.out, 4780), 2u);
    EXPECT_EQ(r.out.substr(4784), "abcdefgh");
}

// The fax server in this process (its package recording), faxportd as a program, and a fax queue.
class FaxQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        faxrelaytest::resetScript(plat::tempDir() / "FaxData");
        ASSERT_EQ(relay_.pipeServer().Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)),
                  S_OK);
        ASSERT_TRUE(faxportd_.start(FAXPORTD_PROGRAM, {}));
        qvrtest::waitForPipe(L"\\\\.\\pipe\\CALDER PC Fax Spooler", faxportd_.pid());
        ASSERT_TRUE(lab_.started()) << lab_.log();
        ASSERT_TRUE(lab_.add("fax", kFaxUri)) << lab_.log();
    }
    // The stored faxes' documents, in the order of their ids.
    std::vector<std::wstring> documents()
    {
        std::lock_guard<std::mutex> l(faxrelaytest::script().lock);
        std::vector<std::wstring> out;
        for (const auto& [id, record] : faxrelaytest::script().faxes)
            out.push_back(faxrelay::RecordText(record.szDocument, 260));
        return out;
    }
    faxrelaytest::Registration registration_;
    faxrelay::CFaxRelayModule relay_;
    qvrtest::Child faxportd_;
    qvrtest::CupsLab lab_{faxLab()};
};

TEST_F(FaxQueue, JobsThroughLpReachTheFaxServer)
{
    // The backend lists the fax ports as devices.
    const auto list = qvrtest::runChild(FAX_BACKEND, {});
    EXPECT_NE(list.out.find(std::string("network ") + kFaxUri + " \"CALDER PC Fax\""), std::string::npos)
        << list.out;

    // A PDF: one stored fax with the job's title, its image 8-bit grey A4 pages at the fax resolution.
    int job = lpTitled(lab_, "Quarterly", barsPdf(2));
    ASSERT_GT(job, 0);
    EXPECT_EQ(settledState(job), IPP_JSTATE_COMPLETED) << lab_.log();
    ASSERT_EQ(documents(), std::vector<std::wstring>{L"Quarterly"});
    {
        std::lock_guard<std::mutex> l(faxrelaytest::script().lock);
        const fs::path image =
            plat::toUtf8(faxrelay::RecordText(faxrelaytest::script().faxes.begin()->second.ImageFile, 256));
        const auto info = qvrtest::runChild("tiffinfo", {image.string()});
        EXPECT_NE(info.out.find("Image Width: 1678 Image Length: 2292"), std::string::npos)
            << info.out << info.err;
        EXPECT_NE(info.out.find("Bits/Sample: 8"), std::string::npos);
        EXPECT_NE(info.out.find("Resolution: 202.958, 196.016"), std::string::npos);
        EXPECT_NE(info.out.find("TIFF Directory at offset", info.out.find("TIFF Directory at offset") + 1),
                  std::string::npos)
            << "two pages";
    }

    // Header, two documents, trailer: one fax under the first document's name.
    const fs::path marker = rawFile("x", "marker");
    const int header =
        lpTitled(lab_, "__$$#CALDER~Header#$$__{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}", marker, true);
    const int first = lpTitled(lab_, "Part one", barsPdf(1, "one.pdf"));
    const int second = lpTitled(lab_, "Part two", barsPdf(1, "two.pdf"));
    const int trailer = lpTitled(lab_, "__$$#CALDER~Trailer#$$__", marker, true);
    for (int j : {header, first, second, trailer})
        EXPECT_EQ(settledState(j), IPP_JSTATE_COMPLETED) << j << lab_.log();
    EXPECT_EQ(documents(), (std::vector<std::wstring>{L"Quarterly", L"Part one"}));

    // A header then the cancel marker: no fax.
    for (int j :
         {lpTitled(lab_, "__$$#CALDER~Header#$$__{11111111-2222-3333-4444-555555555555}", marker, true),
          lpTitled(lab_, "Dropped", barsPdf(1, "three.pdf")),
          lpTitled(lab_, "__$$#CALDER~Cancel#$$__", marker, true)})
        EXPECT_EQ(settledState(j), IPP_JSTATE_COMPLETED) << j;
    EXPECT_EQ(documents().size(), 2u);

    // A stream with the fail record: the job is held, no fax.
    std::string failed(4764, '\0');
    PutU32(failed, 0, 4764);
    failed += std::string("\x6C\x69\x61\x66", 4) + std::string(8, '\0');
    job = lpTitled(lab_, "Broken", rawFile(failed, "broken.raw"), true);
    EXPECT_EQ(settledState(job), IPP_JSTATE_HELD) << lab_.log();
    EXPECT_EQ(documents().size(), 2u);

    // Cancelled on the port pipe while its pages are still being rendered: not handed on, and
    // the job ends well.
    job = lpTitled(lab_, "Long", barsPdf(40, "long.pdf"));
    ASSERT_GT(job, 0);
    std::string r(faxpipe::kRequestSize, '\0');
    for (int i = 0; i < 600; ++i) {
        r.assign(faxpipe::kRequestSize, '\0');
        PutU32(r, 0, faxpipe::FAXWATCH_CMD_GET_JOB_INFO);
        PutU32(r, 4, static_cast<std::uint32_t>(job));
        std::string reply(faxpipe::kRequestSize, '\0');
        if (SUCCEEDED(
                faxpipe::SendPortPipeRequest(nullptr, L"CALDER PC Fax Port", r.data(), reply.data(), 5000)) &&
            GetU32(reply, 4) == 1)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.assign(faxpipe::kRequestSize, '\0');
    PutU32(r, 0, faxpipe::FAXWATCH_CMD_CANCEL_JOB);
    PutU32(r, 4, static_cast<std::uint32_t>(job));
    std::string reply(faxpipe::kRequestSize, '\0');
    EXPECT_EQ(faxpipe::SendPortPipeRequest(nullptr, L"CALDER PC Fax Port", r.data(), reply.data(), 5000),
              S_OK);
    EXPECT_EQ(settledState(job), IPP_JSTATE_COMPLETED) << lab_.log();
    EXPECT_EQ(documents().size(), 2u);
}

// A fax belongs to the user the scheduler verified: printed under another user's name (lp -U) it
// is refused by the fax queue's policy; on a queue that does not verify its users (an older queue's
// policy) the backend holds it saying why, and nothing reaches the fax server.
TEST_F(FaxQueue, AFaxIsOnlyEverTheVerifiedUsers)
{
    ASSERT_TRUE(lab_.add("openfax", kFaxUri)) << lab_.log();
    ASSERT_TRUE(lab_.lpadmin({"-p", "openfax", "-o", "printer-op-policy=open"})) << lab_.log();
    const fs::path pdf = barsPdf(1, "named.pdf");
    const auto asNamed = [&](const std::string& queue) {
        return qvrtest::runChild("/usr/bin/lp", {"-h", lab_.server(), "-d", queue, "-U", "nobody", "-o",
                                                 "FaxNumber1=Custom.0123", "-o", "FaxAskBeforeSend=False",
                                                 pdf.string()},
                                 {}, 20000);
    };
    const qvrtest::ChildResult refused = asNamed("fax");
    EXPECT_NE(refused.exitCode, 0) << refused.describe();
    const qvrtest::ChildResult taken = asNamed("openfax");
    const std::size_t at = taken.out.find("openfax-");
    ASSERT_TRUE(taken.ok() && at != std::string::npos) << taken.describe();
    const int job = std::atoi(taken.out.c_str() + at + 8);
    EXPECT_EQ(settledState(job), IPP_JSTATE_HELD) << lab_.log();
    EXPECT_NE(jobMessage(job).find("did not verify who printed"), std::string::npos) << jobMessage(job);
    EXPECT_TRUE(documents().empty());
}

// Whether the scheduler holds the job, within 20 s, while the port awaits its user's choice in Fax
// Options, saying so: its queue is free meanwhile.
bool heldAwaitingItsUser(int job)
{
    for (int i = 0; i < 200; ++i) {
        if (const auto [state, message] = faxtest::jobStateAndMessage(job);
            state == IPP_JSTATE_HELD && faxtest::awaitedMessage(message))
            return message.find("waits in Fax Options") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A job that asks before it is sent is shown by a fax monitor of its owner, which asks the port about
// it; with none it is held with the reason, stored and listed in the journal as held for its user
// (Ready, with its page count), with one it is stored for it, held in the scheduler while Fax Options
// shows it, and ends once its user sent it from Fax Options. The held one released while its user's
// monitor runs is shown to its user (held so again); closed without sending, the job ends cancelled.
TEST_F(FaxQueue, AJobThatAsksBeforeSendingWaitsForAMonitorOfItsUser)
{
    struct Case {
        bool monitor;
        ipp_jstate_t state;
        std::size_t held;
    };
    for (const Case c : {Case{false, IPP_JSTATE_HELD, 1}, Case{true, IPP_JSTATE_COMPLETED, 0}}) {
        const std::size_t before = documents().size();
        const int job = lp(lab_, "fax", {"FaxNumber1=Custom.0123"}, barsPdf(2, "ask.pdf"));
        ASSERT_GT(job, 0) << lab_.log();
        std::atomic<bool> settled{false};
        std::thread monitor([&] {
            // As the fax monitor does: the job's state by its id until the port hands it the fax,
            // which its user sends from Fax Options (its job in the journal).
            bool shown = false;
            while (c.monitor && !settled) {
                std::string r(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
                PutU32(r, 0, faxpipe::FAXWATCH_CMD_GET_JOB_INFO);
                PutU32(r, 4, static_cast<std::uint32_t>(job));
                faxpipe::SendPortPipeRequest(nullptr, L"CALDER PC Fax Port", r.data(), reply.data(), 5000);
                if (!shown && GetU32(reply, 4) == 2 && GetU32(reply, 24) == S_OK && GetU32(reply, 16) != 0) {
                    shown = true;
                    EXPECT_TRUE(heldAwaitingItsUser(job)) << "not held for its user's choice";
                    faxrelaytest::addJob(GetU32(reply, 16), JS_SENT, L"0123");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
        const ipp_jstate_t state = settledState(job);
        settled = true;
        monitor.join();
        EXPECT_EQ(state, c.state) << c.monitor << jobMessage(job) << lab_.log();
        EXPECT_EQ(documents().size() - before, 1u) << c.monitor;
        std::vector<faxpipe::FaxJournalEntry> entries;
        ASSERT_TRUE(SUCCEEDED(relay_.BuildJournal(entries)));
        std::uint32_t newest = 0;
        {
            std::lock_guard<std::mutex> l(faxrelaytest::script().lock);
            newest = faxrelaytest::script().faxes.empty() ? 0 : faxrelaytest::script().faxes.rbegin()->first;
        }
        std::size_t held = 0;
        for (const faxpipe::FaxJournalEntry& e : entries)
            held += e.JobState == JS_READY && e.RefFaxID == newest &&
                    std::u16string(e.Recipient, std::char_traits<char16_t>::length(e.Recipient)) == u"0123" &&
                    e.TotalPages == 2;
        EXPECT_EQ(held, c.held) << c.monitor << " (held to its number, with its 2 pages)";
        if (c.monitor)
            continue;
        EXPECT_NE(jobMessage(job).find("No one was there to confirm the fax"), std::string::npos) << jobMessage(job);

        // Released while its user's fax monitor runs: Fax Options shows the held fax, the job printing
        // meanwhile; closed without sending (its delete of the fax), the job ends cancelled and
        // neither the fax nor the entries that held it stay.
        ASSERT_TRUE(qvrtest::runChild("/usr/bin/lp", {"-h", lab_.server(), "-i", std::to_string(job), "-H", "resume"},
                                      {}, 20000)
                        .ok())
            << lab_.log();
        std::uint32_t shown = 0;
        for (int i = 0; i < 300 && shown == 0; ++i) {
            std::string r(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
            PutU32(r, 0, faxpipe::FAXWATCH_CMD_GET_JOB_INFO);
            PutU32(r, 4, static_cast<std::uint32_t>(job));
            if (SUCCEEDED(faxpipe::SendPortPipeRequest(nullptr, L"CALDER PC Fax Port", r.data(), reply.data(), 5000)) &&
                GetU32(reply, 4) == 2 && GetU32(reply, 24) == S_OK)
                shown = GetU32(reply, 16);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_EQ(shown, newest) << "the held fax was not handed to its user";
        EXPECT_TRUE(heldAwaitingItsUser(job)) << "not held for its user's choice";
        std::string del(faxpipe::kRequestSize, '\0'), answer(faxpipe::kRequestSize, '\0');
        PutU32(del, 0, faxpipe::FAXWATCH_CMD_DELETE_FAX);
        PutU32(del, 4, shown);
        EXPECT_EQ(faxpipe::SendFaxRelayRequest(nullptr, del.data(), answer.data(), 5000), S_OK);
        EXPECT_EQ(settledState(job), IPP_JSTATE_CANCELED) << lab_.log();
        {
            std::lock_guard<std::mutex> l(faxrelaytest::script().lock);
            EXPECT_EQ(faxrelaytest::script().faxes.count(shown), 0u) << "its fax stays";
        }
        ASSERT_TRUE(SUCCEEDED(relay_.BuildJournal(entries)));
        EXPECT_TRUE(std::none_of(entries.begin(), entries.end(),
                                 [&](const faxpipe::FaxJournalEntry& e) { return e.RefFaxID == shown; }))
            << "its held entries stay";
    }
}

// The state of the journal's jobs of a fax, as its device would change them.
void setJobsOf(std::uint32_t fax, std::int32_t state)
{
    std::lock_guard<std::mutex> l(faxrelaytest::script().lock);
    for (auto& [id, job] : faxrelaytest::script().jobs)
        if (job.RefFaxID == fax)
            job.JobState = state;
}

// The newest stored fax of the document, 0 for none.
std::uint32_t faxOf(const std::wstring& document)
{
    std::lock_guard<std::mutex> l(faxrelaytest::script().lock);
    std::uint32_t found = 0;
    for (const auto& [id, record] : faxrelaytest::script().faxes)
        if (faxrelay::RecordText(record.szDocument, 260) == document)
            found = id;
    return found;
}

// Whether the scheduler holds the job, within 30 s, while the port awaits its outcome, its message
// holding the words.
bool heldAwaiting(int job, const std::string& words)
{
    for (int i = 0; i < 300; ++i) {
        if (const auto [state, message] = faxtest::jobStateAndMessage(job);
            state == IPP_JSTATE_HELD && faxtest::awaitedMessage(message))
            return message.find(words) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A fax monitor of the job's owner, as it runs in a session: it asks the port about the job until
// the port hands it the fax (then it keeps Fax Options open, asking no more).
class MonitorStandIn {
public:
    explicit MonitorStandIn(int job)
        : thread_([this, job] {
              for (int i = 0; i < 600 && !end_ && shown_ == 0; ++i) {
                  std::string r(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
                  PutU32(r, 0, faxpipe::FAXWATCH_CMD_GET_JOB_INFO);
                  PutU32(r, 4, static_cast<std::uint32_t>(job));
                  faxpipe::SendPortPipeRequest(nullptr, L"CALDER PC Fax Port", r.data(), reply.data(), 5000);
                  if (GetU32(reply, 4) == 2 && GetU32(reply, 24) == S_OK && GetU32(reply, 16) != 0)
                      shown_ = GetU32(reply, 16);
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              }
          })
    {
    }
    ~MonitorStandIn()
    {
        end_ = true;
        thread_.join();
    }
    // The fax Fax Options shows, within 60 s; 0 for none.
    std::uint32_t shown()
    {
        for (int i = 0; i < 600 && shown_ == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return shown_;
    }

private:
    std::atomic<bool> end_{false};
    std::atomic<std::uint32_t> shown_{0};
    std::thread thread_;
};

// lp of the file as the system's user "nobody" on the lab's socket (the scheduler verifies who
// prints there); the job's id, 0 when lp failed.
int lpAsOtherUser(const qvrtest::CupsLab& lab, const std::vector<std::string>& options, const fs::path& file)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || ::geteuid() != 0)
        return 0;
    // Where that user can read it.
    const fs::path readable = lab.serverRoot() / "tmp" / file.filename();
    std::error_code ec;
    fs::copy_file(file, readable, fs::copy_options::overwrite_existing, ec);
    fs::permissions(readable, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read);
    std::vector<std::string> args{"--reuid",
                                  std::to_string(nobody->pw_uid),
                                  "--regid",
                                  std::to_string(nobody->pw_gid),
                                  "--clear-groups",
                                  "--",
                                  "/usr/bin/lp",
                                  "-h",
                                  lab.server(),
                                  "-d",
                                  "fax"};
    for (const std::string& o : options)
        args.insert(args.end(), {"-o", o});
    args.push_back(readable.string());
    // lp answers in C conventions: "request id is fax-N".
    const qvrtest::ChildResult r =
        qvrtest::runChild("/usr/bin/setpriv", args, {{"HOME", "/"}, {"LC_ALL", "C"}}, 20000);
    const std::size_t at = r.out.find("request id is fax-");
    return r.exitCode == 0 && at != std::string::npos ? std::atoi(r.out.c_str() + at + 18) : 0;
}

// While the port awaits the outcome of one user's fax (the device redials its number, or it waits in
// Fax Options for its user's choice), the scheduler holds that job saying so, and another user's fax
// to the same queue is sent at once; each job then ends as its fax did (sent: completed; the line
// busy at its end: held saying so), released by the port once that is known.
TEST_F(FaxQueue, AFaxWhoseOutcomeIsAwaitedLeavesTheQueueToTheNextOne)
{
    if (!::getpwnam("nobody") || ::geteuid() != 0)
        GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(relay_.StartWorker(), S_OK);
    struct StopWorker {
        faxrelay::CFaxRelayModule& relay;
        ~StopWorker() { relay.StopWorker(); }
    } stopWorker{relay_};
    const std::vector<std::string> sends{"FaxNumber1=Custom.0123", "FaxAskBeforeSend=False",
                                         "FaxNotifyDelivery=False"};
    for (const bool faxOptions : {false, true}) {
        SCOPED_TRACE(faxOptions ? "the first waits in Fax Options" : "the first one's number redials");
        const std::string firstName = faxOptions ? "first-options.pdf" : "first-device.pdf";
        const int first = faxOptions ? lp(lab_, "fax", {"FaxNumber1=Custom.0123"}, barsPdf(1, firstName))
                                     : lp(lab_, "fax", sends, barsPdf(1, firstName));
        ASSERT_GT(first, 0) << lab_.log();
        std::optional<MonitorStandIn> monitor;
        std::uint32_t firstFax = 0;
        if (faxOptions) {
            monitor.emplace(first);
            firstFax = monitor->shown();
            ASSERT_NE(firstFax, 0u) << "Fax Options was not handed the fax";
            EXPECT_TRUE(heldAwaiting(first, "waits in Fax Options")) << jobMessage(first);
        } else {
            EXPECT_TRUE(heldAwaiting(first, "took the fax"))
                << faxtest::jobState(first) << " " << jobMessage(first) << lab_.log();
            firstFax = faxOf(L"first-device.pdf");
        }

        // The other user's fax goes to the device at once: its job too is held while the device
        // redials, the first one's outcome still awaited.
        const std::string secondName = faxOptions ? "second-options.pdf" : "second-device.pdf";
        const int second = lpAsOtherUser(lab_, sends, barsPdf(1, secondName));
        ASSERT_GT(second, 0) << lab_.log();
        EXPECT_TRUE(heldAwaiting(second, "took the fax"))
            << "the second fax waited: " << jobMessage(second) << lab_.log();
        EXPECT_EQ(faxtest::jobText(second, "job-originating-user-name", IPP_TAG_NAME), "nobody");
        EXPECT_TRUE(faxtest::heldAwaited(first)) << "the first job ended before its outcome";

        // Each ends as its fax did.
        const std::uint32_t secondFax = faxOf(plat::fromUtf8(secondName));
        ASSERT_NE(secondFax, 0u);
        setJobsOf(secondFax, JS_LINE_BUSY);
        if (faxOptions)
            faxrelaytest::addJob(firstFax, JS_SENT, L"0123");
        else
            setJobsOf(firstFax, JS_SENT);
        EXPECT_EQ(settledState(first), IPP_JSTATE_COMPLETED) << jobMessage(first) << lab_.log();
        EXPECT_EQ(settledState(second), IPP_JSTATE_HELD) << jobMessage(second) << lab_.log();
        EXPECT_NE(jobMessage(second).find("Line busy"), std::string::npos) << jobMessage(second);
        const std::vector<std::wstring> starts = faxrelaytest::callsStartingWith(L"StartSending");
        EXPECT_EQ(starts.size(), faxOptions ? 3u : 2u) << "a fax sent twice";
    }
}

// The owner's cancel of a fax job once the device has the fax: the job ends cancelled, its text saying
// that the device may still send the fax, and the port's follow of it ends.
TEST_F(FaxQueue, ACancelAfterTheDeviceTookTheFaxSaysTheDeviceMaySendItStill)
{
    ASSERT_EQ(relay_.StartWorker(), S_OK);
    struct StopWorker {
        faxrelay::CFaxRelayModule& relay;
        ~StopWorker() { relay.StopWorker(); }
    } stopWorker{relay_};
    const int job =
        lp(lab_, "fax", {"FaxNumber1=Custom.0123", "FaxAskBeforeSend=False"}, barsPdf(1, "taken.pdf"));
    ASSERT_GT(job, 0) << lab_.log();
    ASSERT_TRUE(heldAwaiting(job, "took the fax")) << jobMessage(job) << lab_.log();
    ASSERT_TRUE(
        qvrtest::runChild("/usr/bin/cancel", {"-h", lab_.server(), std::to_string(job)}, {}, 20000).ok());
    EXPECT_EQ(settledState(job), IPP_JSTATE_CANCELED) << lab_.log();
    EXPECT_NE(jobMessage(job).find("took the fax: it may send it even if this job is cancelled"),
              std::string::npos)
        << jobMessage(job);
    // The port's follow ends at the cancel, no end kept for a print of it.
    std::string info(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
    PutU32(info, 0, faxpipe::FAXWATCH_CMD_GET_JOB_INFO);
    PutU32(info, 4, static_cast<std::uint32_t>(job));
    std::uint32_t state = 0;
    for (int i = 0; i < 300 && state != 2; ++i) {
        faxpipe::SendPortPipeRequest(nullptr, L"CALDER PC Fax Port", info.data(), reply.data(), 5000);
        state = GetU32(reply, 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(state, 2u) << "the follow goes on";
    EXPECT_FALSE(
        fs::exists(plat::userDataDir() / "CALDER PC Fax Port" / "outcomes" / ("fax-" + std::to_string(job))));
}

// faxportd stopped (SIGTERM) or killed outright (SIGKILL) while its user's Fax Options shows a fresh
// fax: the job stays held while its user chooses; the next faxportd follows it again, and the choice
// made in the Fax Options still open, also while faxportd was away, ends the job: a send as sent, a
// delete (closed without sending) as cancelled; no second copy stored or sent.
TEST_F(FaxQueue, TheChoiceInFaxOptionsOpenOverFaxportdsStopOrKillEndsTheJobOnce)
{
    struct Case {
        int signal;
        bool sends;
        bool whileAway;
    };
    for (const Case c : {Case{SIGTERM, true, false}, Case{SIGKILL, true, false}, Case{SIGKILL, false, false},
                         Case{SIGTERM, false, true}}) {
        SCOPED_TRACE(std::string(c.signal == SIGKILL ? "killed, " : "stopped, ") +
                     (c.sends ? "sent" : "deleted") + (c.whileAway ? " while it was away" : ""));
        const std::vector<std::wstring> before = documents();
        const int job = lp(lab_, "fax", {"FaxNumber1=Custom.0123"}, barsPdf(1, "restarted.pdf"));
        ASSERT_GT(job, 0) << lab_.log();
        std::uint32_t fax = 0;
        {
            MonitorStandIn monitor(job);
            fax = monitor.shown();
        }
        ASSERT_NE(fax, 0u) << "Fax Options was not handed the fax";
        EXPECT_TRUE(heldAwaiting(job, "waits in Fax Options")) << jobMessage(job);
        // Its user chooses in the Fax Options still open.
        const auto choose = [&] {
            if (c.sends) {
                faxrelaytest::addJob(fax, JS_SENT, L"0123");
                return;
            }
            std::string del(faxpipe::kRequestSize, '\0'), answer(faxpipe::kRequestSize, '\0');
            PutU32(del, 0, faxpipe::FAXWATCH_CMD_DELETE_FAX);
            PutU32(del, 4, fax);
            EXPECT_EQ(faxpipe::SendFaxRelayRequest(nullptr, del.data(), answer.data(), 5000), S_OK);
        };
        ::kill(faxportd_.pid(), c.signal);
        const qvrtest::ChildResult stopped = faxportd_.finish(60000);
        EXPECT_TRUE(c.signal == SIGKILL ? stopped.signaled : stopped.ok()) << stopped.describe();
        if (c.whileAway)
            choose();
        ASSERT_TRUE(faxportd_.start(FAXPORTD_PROGRAM, {}));
        qvrtest::waitForPipe(L"\\\\.\\pipe\\CALDER PC Fax Spooler", faxportd_.pid());
        if (!c.whileAway) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            choose();
        }
        EXPECT_EQ(settledState(job), c.sends ? IPP_JSTATE_COMPLETED : IPP_JSTATE_CANCELED)
            << jobMessage(job) << lab_.log();
        std::vector<std::wstring> after = before;
        if (c.sends)
            after.push_back(L"restarted.pdf");
        EXPECT_EQ(documents(), after) << "a second copy stored";
        EXPECT_TRUE(faxrelaytest::callsStartingWith(L"StartSending").empty()) << "sent by the port";
        std::vector<faxpipe::FaxJournalEntry> entries;
        ASSERT_TRUE(SUCCEEDED(relay_.BuildJournal(entries)));
        EXPECT_TRUE(std::none_of(entries.begin(), entries.end(), [&](const faxpipe::FaxJournalEntry& e) {
            return e.RefFaxID == fax && e.JobState == JS_READY;
        })) << "held for its user after its choice";
    }
}

// A fax for Fax Options whose wait the port cannot keep (its folder is a file) is not shown there,
// where no later faxportd could follow it: it waits in the journal for its user, the job held saying
// why, one fax stored.
TEST_F(FaxQueue, AFaxWhoseWaitCannotBeKeptWaitsInTheJournalNotInFaxOptions)
{
    const fs::path awaited = plat::userDataDir() / "CALDER PC Fax Port" / "awaited";
    fs::create_directories(awaited.parent_path());
    std::ofstream(awaited) << "in the way";
    const int job = lp(lab_, "fax", {"FaxNumber1=Custom.0123"}, barsPdf(1, "unkept.pdf"));
    ASSERT_GT(job, 0) << lab_.log();
    {
        MonitorStandIn monitor(job);
        EXPECT_EQ(settledState(job), IPP_JSTATE_HELD) << jobMessage(job) << lab_.log();
    }
    EXPECT_NE(jobMessage(job).find("could not keep what the job awaits"), std::string::npos)
        << jobMessage(job);
    EXPECT_EQ(documents(), std::vector<std::wstring>{L"unkept.pdf"});
    std::vector<faxpipe::FaxJournalEntry> entries;
    ASSERT_TRUE(SUCCEEDED(relay_.BuildJournal(entries)));
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const faxpipe::FaxJournalEntry& e) { return e.JobState == JS_READY; }),
              1)
        << "not held for its user";
    fs::remove(awaited);
}

// A held job's hand-off is the job's, known by the uuid the scheduler gave it: an option of the job's
// user whose value or name reads as a uuid is not taken for it.
TEST_F(FaxQueue, AJobIsKnownByItsSchedulersUuidNotItsUsersOptions)
{
    for (const std::string forged : {"FaxNote='x job-uuid=urn:uuid:forged'", "job-uuid=urn:uuid:forged"}) {
        SCOPED_TRACE(forged);
        const int job = lp(lab_, "fax", {"FaxNumber1=Custom.0123", forged}, barsPdf(1, "uuid.pdf"));
        ASSERT_GT(job, 0) << lab_.log();
        ASSERT_EQ(settledState(job), IPP_JSTATE_HELD) << lab_.log();
        const std::string uuid = faxtest::jobText(job, "job-uuid", IPP_TAG_URI);
        ASSERT_EQ(uuid.rfind("urn:uuid:", 0), 0u) << uuid;
        std::ifstream in(plat::userDataDir() / "CALDER PC Fax Port" / "handoffs" /
                         ("fax-" + std::to_string(job)));
        std::string fax, user, document, kept;
        ASSERT_TRUE(std::getline(in, fax) && std::getline(in, user) && std::getline(in, document) &&
                    std::getline(in, kept));
        EXPECT_EQ(kept, uuid);
    }
}

// The child side of a fax monitor of a job that asks before it is sent: it asks the port about the job
// until the port hands the fax over, then shows it until it is killed, or ("delete") deletes it as
// Fax Options closed without sending does, and ends.
TEST(FaxQueueChild, DISABLED_Monitor)
{
    const std::string role = qvrtest::childRole();
    ASSERT_TRUE(role == "show" || role == "delete");
    ::setenv("QVR_MACHINE_RUNTIME_DIR", std::getenv("QVR_TEST_RUNTIME"), 1);
    const std::uint32_t job = static_cast<std::uint32_t>(std::stoul(std::getenv("QVR_TEST_JOB")));
    for (int i = 0; i < 600; ++i) {
        std::string r(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
        PutU32(r, 0, faxpipe::FAXWATCH_CMD_GET_JOB_INFO);
        PutU32(r, 4, job);
        faxpipe::SendPortPipeRequest(nullptr, L"CALDER PC Fax Port", r.data(), reply.data(), 5000);
        if (GetU32(reply, 4) == 2) {
            const std::uint32_t fax = GetU32(reply, 16);
            qvrtest::childSay("shown " + std::to_string(fax));
            if (role == "show") {
                ::sleep(120);
                return;
            }
            std::string del(faxpipe::kRequestSize, '\0'), answer(faxpipe::kRequestSize, '\0');
            PutU32(del, 0, faxpipe::FAXWATCH_CMD_DELETE_FAX);
            PutU32(del, 4, fax);
            EXPECT_EQ(faxpipe::SendFaxRelayRequest(nullptr, del.data(), answer.data(), 5000), S_OK);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    FAIL() << "the port never handed the fax over";
}

// A fax handed to its user's fax monitor, which was killed while it showed Fax Options (its user
// chose nothing): the fax waits in the journal for its user, to its number, the job held saying so.
// One its user deleted (Fax Options closed without sending) leaves nothing held, the job cancelled.
// Until then the scheduler holds the job, saying it waits in Fax Options.
TEST_F(FaxQueue, AFaxWhoseMonitorEndedWithoutAChoiceWaitsInTheJournal)
{
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted in Fax Options" : "its monitor killed");
        const int job =
            lp(lab_, "fax", {"FaxNumber1=Custom.0123"}, barsPdf(1, deleted ? "deleted.pdf" : "shown.pdf"));
        ASSERT_GT(job, 0) << lab_.log();
        qvrtest::Child monitor;
        ASSERT_TRUE(monitor.startSelf("FaxQueueChild.DISABLED_Monitor",
                                      {{"QVR_CHILD_ROLE", deleted ? "delete" : "show"},
                                       {"QVR_TEST_JOB", std::to_string(job)},
                                       {"QVR_TEST_RUNTIME", std::getenv("QVR_MACHINE_RUNTIME_DIR")}}));
        ASSERT_TRUE(monitor.waitForOutput("shown ", 30000)) << monitor.output();
        const std::string said = monitor.output();
        const std::uint32_t fax =
            static_cast<std::uint32_t>(std::stoul(said.substr(said.find("shown ") + 6)));
        const auto heldEntries = [&] {
            std::vector<faxpipe::FaxJournalEntry> entries;
            EXPECT_TRUE(SUCCEEDED(relay_.BuildJournal(entries)));
            std::size_t held = 0;
            for (const faxpipe::FaxJournalEntry& e : entries)
                held +=
                    e.RefFaxID == fax && e.JobState == JS_READY &&
                    std::u16string(e.Recipient, std::char_traits<char16_t>::length(e.Recipient)) == u"0123";
            return held;
        };
        EXPECT_EQ(heldEntries(), 0u) << "held while Fax Options shows it";
        if (deleted) {
            EXPECT_TRUE(monitor.finish(20000).ok()) << monitor.output();
            EXPECT_EQ(settledState(job), IPP_JSTATE_CANCELED) << lab_.log();
            EXPECT_EQ(heldEntries(), 0u) << "a deleted fax held";
        } else {
            EXPECT_TRUE(heldAwaitingItsUser(job)) << "not held for its user's choice";
            monitor.kill();
            EXPECT_EQ(settledState(job), IPP_JSTATE_HELD) << lab_.log();
            EXPECT_NE(jobMessage(job).find("its fax monitor ended before its user chose"), std::string::npos)
                << jobMessage(job);
            EXPECT_EQ(heldEntries(), 1u) << "the fax of the killed monitor is not held for its user";
        }
    }
}

// The child side of a PC-fax launcher's print run, killed mid-run: it prints the compound's header
// through the scheduler, asks the port about it as its run (the port follows it), prints its first
// document and waits to be killed before its trailer.
TEST(FaxQueueChild, DISABLED_PrintRun)
{
    ASSERT_EQ(qvrtest::childRole(), "run");
    ::setenv("QVR_MACHINE_RUNTIME_DIR", std::getenv("QVR_TEST_RUNTIME"), 1);
    const std::string server = std::getenv("QVR_TEST_CUPS");
    const int header = lpTitledAt(server, "__$$#CALDER~Header#$$___{6C1D2E3F-4A5B-4C6D-8E7F-901A2B3C4D5E}",
                                  rawFile("x", "run-marker"), true);
    ASSERT_GT(header, 0);
    std::string r(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
    PutU32(r, 0, faxpipe::FAXWATCH_CMD_GET_JOB_INFO);
    PutU32(r, 4, static_cast<std::uint32_t>(header));
    PutU32(r, 8, faxpipe::kAskedByItsRun);
    ASSERT_EQ(faxpipe::SendPortPipeRequest(nullptr, L"CALDER PC Fax Port", r.data(), reply.data(), 5000),
              S_OK);
    const int part = lpTitledAt(server, "Left part", barsPdf(2, "left.pdf"));
    ASSERT_GT(part, 0);
    EXPECT_EQ(settledState(header), IPP_JSTATE_COMPLETED);
    EXPECT_EQ(settledState(part), IPP_JSTATE_COMPLETED);
    qvrtest::childSay("printed");
    ::sleep(120);
}

// A launcher killed mid-run: its compound is cancelled once the port no longer has it printing,
// with no next job to wait for, and the journal says so under its document (nothing stored of it,
// its pages gone); the user's next fax is sent as a fax of its own.
TEST_F(FaxQueue, APrintRunKilledMidRunLeavesItsCompoundCancelledAndTheNextFaxOfItsOwn)
{
    qvrtest::Child run;
    ASSERT_TRUE(run.startSelf("FaxQueueChild.DISABLED_PrintRun",
                              {{"QVR_CHILD_ROLE", "run"},
                               {"QVR_TEST_CUPS", lab_.server()},
                               {"QVR_TEST_RUNTIME", std::getenv("QVR_MACHINE_RUNTIME_DIR")}}));
    ASSERT_TRUE(run.waitForOutput("printed", 60000)) << run.output() << lab_.log();
    run.kill();
    std::vector<faxpipe::FaxJournalEntry> cancelled;
    for (int i = 0; i < 300 && cancelled.empty(); ++i) {
        std::vector<faxpipe::FaxJournalEntry> entries;
        relay_.BuildJournal(entries);
        for (const faxpipe::FaxJournalEntry& e : entries)
            if (std::u16string(e.DocumentName).substr(0, 10) == u"Left part")
                cancelled.push_back(e);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(cancelled.size(), 1u) << "the compound of the killed run is not in the journal";
    EXPECT_EQ(cancelled[0].JobState, static_cast<std::uint32_t>(JS_CANCELED));
    EXPECT_EQ(cancelled[0].RefFaxID, 0u) << "a fax never stored listed as one";
    EXPECT_EQ(cancelled[0].TotalPages, 2u);
    {
        std::lock_guard<std::mutex> l(faxrelaytest::script().lock);
        ASSERT_EQ(faxrelaytest::script().faxes.size(), 1u);
        const FaxRecord& record = faxrelaytest::script().faxes.begin()->second;
        EXPECT_TRUE(record.head.Flags & FAX_NOT_STORED);
        EXPECT_FALSE(fs::exists(plat::toUtf8(faxrelay::RecordText(record.ImageFile, 256))));
    }

    const int own = lpTitled(lab_, "Own fax", barsPdf(1, "own.pdf"));
    ASSERT_GT(own, 0);
    EXPECT_EQ(settledState(own), IPP_JSTATE_COMPLETED) << lab_.log();
    EXPECT_EQ(documents(), (std::vector<std::wstring>{L"Left part", L"Own fax"}));
    std::lock_guard<std::mutex> l(faxrelaytest::script().lock);
    EXPECT_FALSE(faxrelaytest::script().faxes.rbegin()->second.head.Flags & FAX_NOT_STORED);
}

// A fax server that stored a job's fax and ended before it answered: the port asks the next one,
// which takes that copy as the job's fax; one fax is stored, not two. The next one starts a while
// after, or already serves the pipe when the ended one's connection breaks (a restart at once).
TEST_F(FaxQueue, AFaxTheEndedServerStoredUnansweredIsTakenByTheNextOne)
{
    const std::wstring pipe = faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName);
    relay_.pipeServer().Stop();
    for (const bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "back at once" : "back after 2 s");
        // The ended run: it takes the intake, stores it through the fixture's module and never answers.
        plat::PipeListener ended;
        ASSERT_EQ(ended.listen(pipe), ERROR_SUCCESS);
        const std::size_t before = documents().size();
        const int job = lpTitled(lab_, atOnce ? "Stored once at once" : "Stored once", barsPdf(1, "once.pdf"));
        ASSERT_GT(job, 0) << lab_.log();
        plat::PipeConnection port;
        for (int i = 0; i < 3000 && !ended.accept(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(port.isOpen()) << lab_.log();
        std::string part;
        ASSERT_EQ(port.receive(part, faxpipe::kPipeMessageSize, 60000), ERROR_SUCCESS);
        const faxpipe::FaxPipeHeader h = faxpipe::ReadPipeHeader(part);
        ASSERT_GE(part.size(), std::size_t{h.headerLength} + h.payloadLength);
        std::string request = part.substr(h.headerLength, h.payloadLength);
        ASSERT_EQ(GetU32(request, 0), faxpipe::FAXWATCH_CMD_PROCESS_JOB_2);
        plat::PipeConnection::Peer peer;
        ASSERT_TRUE(port.peer(peer));
        faxpipe::PipeReply unanswered;
        ASSERT_EQ(relay_.OnMessage({peer.uid, peer.gid, peer.pid}, request, unanswered), S_OK);
        ASSERT_EQ(documents().size() - before, 1u);
        ended.close();

        std::optional<faxrelay::CFaxRelayModule> next;
        if (atOnce) {
            next.emplace();
            ASSERT_EQ(next->pipeServer().Start(pipe), S_OK);
            port.close();
        } else {
            // Started once the port found the server gone (it looks at once, then each second).
            port.close();
            std::this_thread::sleep_for(std::chrono::seconds(2));
            next.emplace();
            ASSERT_EQ(next->pipeServer().Start(pipe), S_OK);
        }
        EXPECT_EQ(settledState(job), IPP_JSTATE_COMPLETED) << jobMessage(job) << lab_.log();
        EXPECT_EQ(documents().size() - before, 1u);
        next->pipeServer().Stop();
    }
}

// The fax server in this process with its worker and the engine library, faxportd as a program
// with the port's device at a loopback address, and a fax queue; the simulated device there when
// the test starts one.
class FaxQueueToDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(plat::com::registerInprocServer(CLSID_FaxPackage, QVR_FAXCORE, false), S_OK);
        ASSERT_EQ(relay_.pipeServer().Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)), S_OK);
        ASSERT_EQ(relay_.StartWorker(), S_OK);
        ASSERT_TRUE(startPortService(faxportd_, address_.ip()));
        ASSERT_TRUE(lab_.started()) << lab_.log();
        ASSERT_TRUE(lab_.add("fax", kFaxUri)) << lab_.log();
    }
    void TearDown() override { relay_.StopWorker(); }
    devsim::Device& startDevice(const devsim::Description& d)
    {
        devsim::Options o = devsim::Options::at(address_.ip());
        o.snmpResponder = true;
        device_.emplace(d, o);
        device_->start();
        return *device_;
    }
    // lp of the file with the number, sent by the port.
    int print(const fs::path& file)
    {
        return lp(lab_, "fax", {"FaxNumber1=Custom.0123", "FaxAskBeforeSend=False", "FaxNotifyDelivery=False"}, file);
    }

    qvrtest::LoopbackAddress address_;
    std::optional<devsim::Device> device_;
    faxrelay::CFaxRelayModule relay_;
    qvrtest::Child faxportd_;
    qvrtest::CupsLab lab_{faxLab()};
};

// A fax printed with its number and no send dialog goes the whole way: the port hands its page file
// to the fax server (26), which stores it with the engine library's own fax package and sends it
// (7) to the port's device, the simulated one, while the port follows the send (8).
TEST_F(FaxQueueToDevice, APrintedFaxIsSentToThePortsDevice)
{
    devsim::Device& device = startDevice(faxtest::FaxF100());
    faxrelay::CFaxRelayModule& relay = relay_;
    qvrtest::CupsLab& lab = lab_;
    const int job = print(barsPdf(1, "Invoice.pdf"));
    ASSERT_GT(job, 0) << lab.log();
    EXPECT_EQ(settledState(job), IPP_JSTATE_COMPLETED) << lab.log();

    devsim::FaxRecords sent;
    for (int i = 0; i < 500 && (sent = device.fax()->records()).jobEnds < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(sent.headers.size(), 1u);
    ASSERT_EQ(sent.headers[0].addressees.size(), 1u);
    EXPECT_EQ(sent.headers[0].addressees[0].second, "0123");
    ASSERT_EQ(sent.pages.size(), 1u);
    EXPECT_TRUE(sent.pages[0].decoded);
    EXPECT_TRUE(sent.faults.empty());

    // The fax server's records: the fax of the printed document and its one job.
    faxrelay::ComScope com;
    faxrelay::RequestPackage package;
    ASSERT_EQ(package.open(false), S_OK);
    ULONG faxId = 0, jobId = 0;
    ASSERT_EQ(package->GetFirstFaxID(&faxId), S_OK);
    FaxRecord fax{};
    ASSERT_EQ(faxrelay::ReadFaxRecord(package.get(), faxId, fax), S_OK);
    EXPECT_EQ(faxrelay::RecordText(fax.szDocument, 260), L"Invoice.pdf");
    EXPECT_EQ(faxrelay::RecordText(fax.szUser, 260), L"root");
    // Printed here: the computer is this one, by its name, in the record and the journal's row.
    const std::string host = plat::computerName();
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(plat::toUtf8(faxrelay::RecordText(fax.szComputer, 260)), host);
    std::vector<faxpipe::FaxJournalEntry> journal;
    ASSERT_EQ(relay.BuildJournal(journal), S_OK);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(plat::toUtf8(faxrelay::RecordText(journal[0].ComputerName, 20)), host.substr(0, 19));
    ASSERT_EQ(package->LockJobStorage(0, 5000), S_OK);
    EXPECT_EQ(package->GetFirstJobID(&jobId), S_OK);
    package->UnlockJobStorage(0);
    JobRecord sentJob{};
    ASSERT_EQ(faxrelay::ReadJobRecord(package.get(), jobId, sentJob), S_OK);
    EXPECT_EQ(sentJob.RefFaxID, faxId);
    // The scheduler ended the job once the device reported it sent: followed no longer.
    EXPECT_EQ(sentJob.JobState, JS_SENT);
    EXPECT_EQ(journal[0].JobState, static_cast<std::uint32_t>(JS_SENT));
    EXPECT_TRUE(relay.TrackListCopy().empty());
}

// The scheduler's cancel of a printed fax while the device takes its pages cancels the send at the
// device's next page, as the send dialog's cancel does: the device takes no more page and no job
// end, and the journal says cancelled.
TEST_F(FaxQueueToDevice, TheSchedulersCancelMidSendCancelsTheFax)
{
    // Grey pages, many more than the connections' buffers hold (the sender's up to 4 MiB, which
    // take a few pages after the one the device waits at): the send waits on the device's pace, and
    // the pages the cancel cuts off are never on their way yet.
    devsim::Description d = faxtest::FaxF100();
    d.fax.pauseAt = std::make_pair(std::uint16_t{2}, std::uint32_t{6000});
    d.fax.memory = 64u << 20;
    d.fax.receiveBuffer = 16384;
    devsim::Device& device = startDevice(d);
    qvrtest::CupsLab& lab = lab_;
    const int job = print(greyPdf(12, "Twelve.pdf"));
    ASSERT_GT(job, 0) << lab.log();
    // The scheduler's filter, the port and the fax server take half a minute under the thread
    // checker, minutes on a loaded machine.
    bool atSecond = false;
    const auto by = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (!(atSecond = device.fax()->records().pages.size() >= 2) && std::chrono::steady_clock::now() < by)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(atSecond) << lab.log();
    const auto cancel = qvrtest::runChild("/usr/bin/cancel", {"-h", lab.server(), std::to_string(job)}, {}, 20000);
    ASSERT_TRUE(cancel.ok()) << cancel.describe();
    EXPECT_EQ(settledState(job), IPP_JSTATE_CANCELED);
    std::vector<faxpipe::FaxJournalEntry> entries;
    for (int i = 0; i < 300 && ((entries = journal()).empty() || entries[0].JobState == JS_SENDING); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].JobState, static_cast<std::uint32_t>(JS_CANCELED));
    const devsim::FaxRecords r = device.fax()->records();
    EXPECT_EQ(r.jobEnds, 0) << "the device dropped the fax";
    EXPECT_LT(r.pages.size(), 12u) << r.pages.size();
}

// The device's TX report tells the fax sent while its notify table still lists it going out: the
// device journal query (as the journal window's refresh asks it) leaves the journal in progress and
// the scheduler's job held while its outcome is awaited; once the notify table ends it too, the
// journal says sent and the job ends completed.
TEST_F(FaxQueueToDevice, AFaxIsCompletedOnlyOnceBothDeviceReportsEndIt)
{
    devsim::Description d = faxtest::FaxF100();
    d.fax.outcomesInTurn = {devsim::FaxJobOutcome{0, false, {}}};
    devsim::Device& device = startDevice(d);
    const int job = print(barsPdf(1, "Agree.pdf"));
    ASSERT_GT(job, 0) << lab_.log();
    devsim::FaxRecords taken;
    for (int i = 0; i < 3000 && (taken = device.fax()->records()).jobEnds < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(taken.headers.size(), 1u) << lab_.log();
    ASSERT_EQ(taken.headers[0].addressees.size(), 1u);
    const auto query = [&] {
        std::uint32_t ids[16], states[16], count = 16;
        EXPECT_EQ(relay_.JournalQueryTask(plat::fromUtf8(address_.ip()), L"public", ids, states, &count),
                  S_OK);
        std::vector<faxpipe::FaxJournalEntry> entries = journal();
        return entries.size() == 1 ? entries[0].JobState : 0u;
    };
    // The journal's job is made as the fax server hands the fax over, a moment after the device took it.
    std::uint32_t state = 0;
    for (int i = 0; i < 100 && (state = query()) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(state, static_cast<std::uint32_t>(JS_SENDING | JS_NOT_COMPLETED))
        << "ended on the TX report alone";
    // The port reads the journal every 2 s: it would have ended the job by now.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_TRUE(faxtest::heldAwaited(job)) << jobMessage(job);

    device.fax()->script(
        [&](devsim::FaxScript& f) { f.outcomes[taken.headers[0].addressees[0].first].completed = true; });
    device.snmpResponder()->set(
        {"1.3.6.1.4.1.236.11.5.11.53.91.6.1.0", "hex", faxtest::Hex(device.fax()->notifyTable())});
    std::uint32_t ids[16], states[16], count = 16;
    EXPECT_EQ(relay_.QueryJournalFast(plat::fromUtf8(address_.ip()), L"public", ids, states, &count), S_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(states[0], static_cast<std::uint32_t>(JS_SENT));
    EXPECT_EQ(settledState(job), IPP_JSTATE_COMPLETED) << jobMessage(job) << lab_.log();
}

// The port's device does not answer at its address (nothing there): the job is held with what
// failed, the device named at its address.
TEST_F(FaxQueueToDevice, ADeviceThatDoesNotAnswerHoldsTheJobNamingIt)
{
    const int job = print(barsPdf(1, "Off.pdf"));
    ASSERT_GT(job, 0) << lab_.log();
    EXPECT_EQ(settledState(job), IPP_JSTATE_HELD) << lab_.log();
    EXPECT_EQ(jobMessage(job), "The fax device did not answer at " + address_.ip() + ".") << lab_.log();
}

// --- restarts of the services while a printed fax goes to the device

enum class Restarted { PortService, FaxServer, Both };
enum class When { BeforeThePages, DuringThePages, AfterThePages };

struct RestartCase {
    Restarted which;
    When when;
    // Killed (SIGKILL) in place of the stop. faxportd: the scheduler prints the job again, which the
    // next faxportd ends as the journal tells. FaxRelay: a send it cut off before the device had the
    // fax whole is marked failed by the next FaxRelay and sent again by the port, in its place.
    bool killed = false;
    // Grey pages, more data after the second page's start than the sender's and the device's
    // connection buffers hold (a few MiB on loopback): a FaxRelay that ends there cuts the send off
    // before the device has it whole (with small pages the device gets it whole all the same).
    bool large = false;
};

std::string caseName(const ::testing::TestParamInfo<RestartCase>& info)
{
    const char* which[] = {"faxportd", "FaxRelay", "Both"};
    const char* when[] = {"Before", "During", "After"};
    return std::string(which[static_cast<int>(info.param.which)]) + when[static_cast<int>(info.param.when)] +
           (info.param.killed ? "Killed" : "") + (info.param.large ? "Large" : "");
}

// faxportd and FaxRelay as programs (as their units run them), each stopped with SIGTERM and started
// again before, while or after the device takes the fax's pages: the device takes the fax whole
// exactly once, the scheduler ends the job as completed once the device reported it sent, and the
// journal lists its one job as sent.
class FaxQueueRestart : public ::testing::TestWithParam<RestartCase> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(plat::com::registerInprocServer(CLSID_FaxPackage, QVR_FAXCORE, false), S_OK);
        ASSERT_TRUE(qvrtest::runChild(FAXRELAY_PROGRAM, {"/RegServer"}, {}, 20000).ok());
        devsim::Description d = faxtest::FaxF100();
        // A device slow to take the second page: a restart comes while the page data flows.
        if (GetParam().when == When::DuringThePages)
            d.fax.pauseAt = std::make_pair(std::uint16_t{2}, std::uint32_t{4000});
        if (largePages()) {
            d.fax.memory = 64u << 20;
            d.fax.receiveBuffer = 16384;
        }
        devsim::Options o = devsim::Options::at(address_.ip());
        o.snmpResponder = true;
        device_ = std::make_unique<devsim::Device>(d, o);
        device_->start();
        ASSERT_TRUE(startRelay());
        ASSERT_TRUE(startPortService(faxportd_, address_.ip()));
        ASSERT_TRUE(lab_.started()) << lab_.log();
        ASSERT_TRUE(lab_.add("fax", kFaxUri)) << lab_.log();
    }
    static constexpr std::size_t kGreyPages = 7;
    static bool largePages() { return GetParam().large; }
    bool startRelay()
    {
        if (!relay_.start(FAXRELAY_PROGRAM, {}))
            return false;
        std::string r(faxpipe::kRequestSize, '\0'), out(faxpipe::kRequestSize, '\0');
        PutU32(r, 0, faxpipe::FAXWATCH_CMD_FAX_QUERY_CHANGES);
        for (int i = 0; i < 200; ++i) {
            if (SUCCEEDED(faxpipe::SendMessageReceiveReply(
                    faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName), r.data(), faxpipe::kRequestSize,
                    out.data(), faxpipe::kRequestSize, nullptr, 2000)))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    // SIGTERM to the services the case names; each ends (faxportd once its jobs under way ended).
    void stop(Restarted which)
    {
        if (which != Restarted::PortService)
            ::kill(relay_.pid(), SIGTERM);
        if (which != Restarted::FaxServer)
            ::kill(faxportd_.pid(), SIGTERM);
        if (which != Restarted::PortService) {
            const auto done = relay_.finish(20000);
            EXPECT_TRUE(done.ok()) << done.describe();
        }
    }
    void start(Restarted which)
    {
        if (which != Restarted::PortService) {
            ASSERT_TRUE(startRelay());
        }
        if (which != Restarted::FaxServer) {
            const auto done = faxportd_.finish(330000);
            EXPECT_TRUE(done.ok()) << done.describe();
            ASSERT_TRUE(startPortService(faxportd_, address_.ip()));
        }
    }
    devsim::FaxRecords records() const { return device_->fax()->records(); }

    qvrtest::LoopbackAddress address_;
    std::unique_ptr<devsim::Device> device_;
    qvrtest::Child relay_, faxportd_;
    qvrtest::CupsLab lab_{faxLab()};
};

TEST_P(FaxQueueRestart, TheDeviceTakesTheFaxOnceAndAllAgree)
{
    const RestartCase c = GetParam();
    const std::vector<std::string> options{"FaxNumber1=Custom.0123", "FaxAskBeforeSend=False",
                                           "FaxNotifyDelivery=False"};
    int job = 0;
    if (c.when == When::BeforeThePages) {
        // Stopped when the job comes, started a while later.
        stop(c.which);
        job = lp(lab_, "fax", options, barsPdf(2, "Restart.pdf"));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        start(c.which);
    } else {
        job = lp(lab_, "fax", options,
                 largePages() ? greyPdf(kGreyPages, "RestartGrey.pdf") : barsPdf(2, "Restart.pdf"));
        const auto reached = [&] {
            const devsim::FaxRecords r = records();
            return c.when == When::DuringThePages ? r.pages.size() == 2 && r.jobEnds == 0 : r.jobEnds > 0;
        };
        bool seen = false;
        for (int i = 0; i < 3000 && !(seen = reached()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(seen) << "the device took no page: " << records().pages.size() << " pages, "
                          << records().jobEnds << " job ends " << lab_.log();
        if (c.killed && c.which == Restarted::FaxServer) {
            relay_.kill();
            ASSERT_TRUE(startRelay());
        } else if (c.killed) {
            // The fax server goes on with the send; the scheduler prints the job again, which the
            // next faxportd ends as the journal tells, no hand needed.
            faxportd_.kill();
            ASSERT_TRUE(startPortService(faxportd_, address_.ip()));
        } else {
            stop(c.which);
            start(c.which);
        }
    }
    ASSERT_GT(job, 0) << lab_.log();
    EXPECT_EQ(settledState(job), IPP_JSTATE_COMPLETED) << jobMessage(job) << lab_.log();

    devsim::FaxRecords r;
    for (int i = 0; i < 500 && (r = records()).jobEnds < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(r.jobEnds, 1);
    std::size_t whole = 0;
    for (const devsim::FaxPageRecord& p : r.pages)
        whole += p.complete && p.decoded && p.fax == static_cast<int>(r.headers.size()) - 1;
    EXPECT_EQ(whole, largePages() ? kGreyPages : 2u) << "the last fax's pages";
    // The journal: one entry, the fax's send as it ended (an attempt a FaxRelay that ended cut off
    // gave way to the send that took its place).
    const std::vector<faxpipe::FaxJournalEntry> entries = journal();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].JobState, static_cast<std::uint32_t>(JS_SENT));
}

INSTANTIATE_TEST_SUITE_P(
    Services, FaxQueueRestart,
    ::testing::Values(RestartCase{Restarted::PortService, When::BeforeThePages},
                      RestartCase{Restarted::PortService, When::DuringThePages},
                      RestartCase{Restarted::PortService, When::AfterThePages},
                      RestartCase{Restarted::FaxServer, When::BeforeThePages},
                      RestartCase{Restarted::FaxServer, When::DuringThePages},
                      RestartCase{Restarted::FaxServer, When::AfterThePages},
                      RestartCase{Restarted::Both, When::BeforeThePages},
                      RestartCase{Restarted::Both, When::DuringThePages},
                      RestartCase{Restarted::Both, When::AfterThePages},
                      RestartCase{Restarted::PortService, When::DuringThePages, true},
                      RestartCase{Restarted::FaxServer, When::DuringThePages, false, true},
                      RestartCase{Restarted::FaxServer, When::DuringThePages, true, true},
                      RestartCase{Restarted::FaxServer, When::AfterThePages, true}),
    caseName);

} // namespace
