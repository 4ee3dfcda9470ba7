// The fax printer's driver side: a job's options in the device mode, the user's own device mode
// with its sealed credentials, the fax monitor's start, and the per-user agent against a private
// scheduler starting the fax monitor once for each new fax job.
#include "FaxWatchAgent.h"
#include "faxdriverui/FaxDevMode.h"
#include "faxdriverui/JobOptions.h"
#include "faxdriverui/LaunchFaxWatch.h"
#include "faxdriverui/UserDevMode.h"
#include <faxcommon/HeldForUser.h>

#include "RecordedArgs.h"
#include "TestPdf.h"
#include "qvrtest/child.h"
#include "qvrtest/cupslab.h"

#include <plat/folders.h>
#include <plat/registry.h>
#include <plat/secret.h>
#include <plat/text.h>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace faxdrv;

TEST(FaxJobOptions, NumbersAndFlagsAsTheSchedulerPassesThem)
{
    struct Case {
        const char* options;
        std::vector<std::wstring> numbers;
        std::uint32_t flags;
    } cases[] = {
        {"", {}, FAXPARAM_ASK_BEFORE_SEND},
        {"FaxNumber1=Custom.0123 FaxNumber2=456 FaxNumber3=None",
         {L"0123", L"456"},
         FAXPARAM_ASK_BEFORE_SEND},
        {"noFaxAskBeforeSend noFaxNotifyDelivery FaxNumber15=9", {L"9"}, FAXPARAM_NO_DELIVERY_NOTIFY},
        {"FaxAskBeforeSend=False FaxNotifyDelivery=True", {}, 0},
        {"FaxAskBeforeSend FaxNumber16=5 FaxNumber1=' 77 '", {L"77"}, FAXPARAM_ASK_BEFORE_SEND},
    };
    for (const Case& c : cases) {
        RORADOVURU p;
        ReadJobOptions(c.options, p);
        EXPECT_EQ(p.dwSizeOf, 3556u) << c.options;
        EXPECT_EQ(PhoneList(p.szzPhones), c.numbers) << c.options;
        EXPECT_EQ(p.dwFlags, c.flags) << c.options;
        EXPECT_EQ(std::count(std::begin(p.credentials), std::end(p.credentials), 0), 384) << c.options;
    }
    // Numbers that no longer fit the 750 units are left out whole; the list stays ended.
    std::string many;
    const std::string sixty(60, '1');
    for (int i = 1; i <= 15; ++i)
        many += "FaxNumber" + std::to_string(i) + "=" + sixty + " ";
    RORADOVURU p;
    ReadJobOptions(many.c_str(), p);
    EXPECT_EQ(PhoneList(p.szzPhones).size(), 12u);
    EXPECT_EQ(p.szzPhones[749], 0);
}

TEST(UserDevMode, StoredWithTheCredentialsSealedForTheUserAndQueue)
{
    FaxDevMode d;
    const std::wstring printer = L"My Fax";
    EXPECT_EQ(LoadUserDevMode(printer, d), S_FALSE);
    EXPECT_EQ(d.dm.dmSize, 220);
    EXPECT_EQ(d.dm.dmDriverExtra, 3556);
    EXPECT_EQ(d.fax.dwFlags, FAXPARAM_ASK_BEFORE_SEND);
    EXPECT_EQ(std::u16string(d.dm.dmDeviceName), u"My Fax");

    SetPhoneList(d.fax, {L"0123"});
    for (std::size_t i = 0; i < kCredentialsSize; ++i)
        d.fax.credentials[i] = static_cast<std::uint8_t>(i + 1);
    d.fax.dwFlags = FAXPARAM_HAS_CREDENTIALS | FAXPARAM_CREDENTIALS_V2;
    ASSERT_EQ(SaveUserDevMode(printer, d), S_OK);
    plat::RegKey key;
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, kDevModePerUserKey), ERROR_SUCCESS);
    const auto stored = key.getBinary(printer);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 3776u);
    EXPECT_EQ(std::count(stored->begin() + 220 + 1504, stored->begin() + 220 + 1888, 0), 384)
        << "no clear credentials";
    const auto sealed = key.getString(printer + L":Credentials");
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(plat::isProtectedSecret(*sealed));

    FaxDevMode back;
    ASSERT_EQ(LoadUserDevMode(printer, back), S_OK);
    EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);
    // Sealed for that queue: under another name they do not open, and are left out.
    key.close();
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, kDevModePerUserKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
    key.setBinary(L"Other", *stored);
    key.setString(L"Other:Credentials", *sealed);
    FaxDevMode other;
    ASSERT_EQ(LoadUserDevMode(L"Other", other), S_OK);
    EXPECT_EQ(other.fax.dwFlags & (FAXPARAM_HAS_CREDENTIALS | FAXPARAM_CREDENTIALS_V2), 0u);
    EXPECT_EQ(std::count(std::begin(other.fax.credentials), std::end(other.fax.credentials), 0), 384);
    // Bytes that are no device mode of the fax printer count as none.
    key.setBinary(L"Broken", std::vector<BYTE>(3775, 1));
    EXPECT_EQ(LoadUserDevMode(L"Broken", other), S_FALSE);
    EXPECT_EQ(DeleteUserDevMode(printer), S_OK);
    EXPECT_EQ(CurrentDevMode(printer).fax.dwFlags, FAXPARAM_ASK_BEFORE_SEND);
}

using faxdrvtest::recordedArgs;
using faxdrvtest::waitForRecord;

TEST(LaunchFaxWatch, TheJobInEightHexDigitsAndThePrinterWhole)
{
    const fs::path record = plat::tempDir() / "record.txt";
    ::setenv("QVR_RECORD_ARGS", record.c_str(), 1);
    EXPECT_GT(LaunchFaxWatch(FAX_RECORDER, 0x2A, L"Fax on floor 2"), 0);
    EXPECT_EQ(waitForRecord(record), (std::vector<std::string>{"0000002A", "Fax on floor 2"}));
    fs::remove(record);
    EXPECT_GT(LaunchFaxWatch(FAX_RECORDER, 7, L""), 0);
    EXPECT_EQ(waitForRecord(record), (std::vector<std::string>{"00000007", "CALDER PC Fax"}));
    EXPECT_EQ(LaunchFaxWatch(plat::tempDir() / "missing", 7, L"x"), -1);
}

// A job printed with lp: its id.
int lp(const qvrtest::CupsLab& lab, std::vector<std::string> args, const fs::path& file)
{
    args.push_back(file.string());
    return lab.lp(args);
}

bool completed(int job)
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_COMPLETED);
    bool done = false;
    for (int i = 0; i < n; ++i)
        done = done || jobs[i].id == job;
    cupsFreeJobs(n, jobs);
    return done;
}

// Waits (ten seconds at most) for the job to be held.
bool heldJob(int job)
{
    for (int i = 0; i < 200; ++i) {
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
        bool isHeld = false;
        for (int j = 0; j < n; ++j)
            isHeld = isHeld || (jobs[j].id == job && jobs[j].state == IPP_JSTATE_HELD);
        cupsFreeJobs(n, jobs);
        if (isHeld)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A one-page PDF.
fs::path onePagePdf()
{
    return faxtest::writeTestPdf(plat::tempDir() / "page.pdf", 1, false);
}

// The agent as installed, the fax monitor beside it (a recorder of its arguments into `record`).
bool startAgent(qvrtest::Child& agent, const fs::path& record)
{
    const fs::path folder = plat::tempDir() / "driver";
    fs::create_directories(folder);
    fs::copy_file(FAX_AGENT, folder / "FaxWatchAgent");
    fs::copy_file(FAX_DRIVER, folder / "FaxDriverUI.so");
    fs::copy_file(FAX_RECORDER, folder / "FaxWatch");
    return agent.start(folder / "FaxWatchAgent", {}, {{"QVR_RECORD_ARGS", record.string()}});
}

TEST(FaxWatchAgent, StartsTheFaxMonitorOnceForEachNewFaxJobOfItsUser)
{
    qvrtest::CupsLab::Options options;
    options.defaultPpd = FAX_PPD;
    options.faxFilter = FAX_FILTER;
    qvrtest::CupsLab lab(options);
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("fax", "socket://127.0.0.1:9"));
    ASSERT_TRUE(lab.lpadmin({"-p", "plain", "-E", "-v", "socket://127.0.0.1:9"}));
    const fs::path record = plat::tempDir() / "record.txt";
    qvrtest::Child agent;
    ASSERT_TRUE(startAgent(agent, record));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // subscribed

    const fs::path text = onePagePdf();
    const int job = lp(lab, {"-d", "fax", "-t", "Invoice.pdf"}, text);
    ASSERT_GT(job, 0);
    char id[16];
    std::snprintf(id, sizeof id, "%08X", job);
    EXPECT_EQ(waitForRecord(record), (std::vector<std::string>{id, "fax"}));
    fs::remove(record);
    for (int i = 0; i < 200 && !completed(job); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    // Raw (the compound markers among them), on another queue, or another user's: nothing; and the
    // first job's later events start nothing more.
    ASSERT_GT(lp(lab, {"-d", "fax", "-o", "raw"}, text), 0);
    for (const char* marker : {"__$$#CALDER~Header#$$__{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}",
                               "__$$#CALDER~Trailer#$$__", "__$$#CALDER~Cancel#$$__"})
        ASSERT_GT(lp(lab, {"-d", "fax", "-o", "raw", "-t", marker}, text), 0);
    ASSERT_GT(lp(lab, {"-d", "plain"}, text), 0);
    // Another user's job: a queue that does not verify its users takes a name given.
    ASSERT_TRUE(lab.lpadmin({"-p", "fax", "-o", "printer-op-policy=open"}));
    ASSERT_GT(lp(lab, {"-d", "fax", "-U", "somebodyelse"}, text), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_FALSE(fs::exists(record)) << recordedArgs(record).size();
    // A compound fax's post-compound document starts the monitor for the job its name gives.
    ASSERT_GT(lp(lab, {"-d", "fax", "-t", "__$$#CALDER~PostCompound#$$___17"}, text), 0);
    EXPECT_EQ(waitForRecord(record), (std::vector<std::string>{"00000011", "fax"}));
    fs::remove(record);
    const int next = lp(lab, {"-d", "fax"}, text);
    std::snprintf(id, sizeof id, "%08X", next);
    EXPECT_EQ(waitForRecord(record), (std::vector<std::string>{id, "fax"}));
    agent.kill();
}

// A fax job the fax port held for its user (the end of its message says so) is released when the
// user's agent starts, and its fax monitor started; one held so while the agent runs is shown again
// when it is released. A job held otherwise stays held.
TEST(FaxWatchAgent, ShowsAgainTheFaxJobsHeldForItsUser)
{
    qvrtest::CupsLab::Options options;
    options.defaultPpd = FAX_PPD;
    options.faxFilter = FAX_FILTER;
    qvrtest::CupsLab lab(options);
    ASSERT_TRUE(lab.started()) << lab.log();
    // A backend that holds each job once, as the fax port holds one for its user, then takes it.
    const fs::path held = plat::tempDir() / "held";
    fs::create_directories(held);
    const fs::path backend = lab.serverRoot() / "bin/backend/holdsfor";
    std::ofstream(backend) << "#!/bin/sh\n[ $# -ge 5 ] || exit 0\nif [ ! -e '" << held.string()
                           << "'/\"$1\" ]; then touch '" << held.string()
                           << "'/\"$1\"; echo 'ERROR: No one was there to confirm the fax."
                           << faxutil::kHeldForUserNoteUtf8 << "' >&2; exit 3; fi\ncat >/dev/null\nexit 0\n";
    fs::permissions(backend, fs::perms::owner_all);
    ASSERT_TRUE(lab.add("fax", "holdsfor://fax"));
    const fs::path text = onePagePdf();
    // Held before the session: its job and one the user held themselves.
    const int before = lp(lab, {"-d", "fax"}, text);
    ASSERT_GT(before, 0);
    ASSERT_TRUE(heldJob(before)) << lab.log();
    const int own = lp(lab, {"-d", "fax", "-H", "indefinite"}, text);
    ASSERT_GT(own, 0);

    const fs::path record = plat::tempDir() / "record.txt";
    qvrtest::Child agent;
    ASSERT_TRUE(startAgent(agent, record));
    char id[16];
    std::snprintf(id, sizeof id, "%08X", before);
    EXPECT_EQ(waitForRecord(record), (std::vector<std::string>{id, "fax"}));
    fs::remove(record);
    for (int i = 0; i < 200 && !completed(before); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(completed(before));
    EXPECT_TRUE(heldJob(own)) << "a job its user held was released";

    // Held while the agent runs: shown when printed, and again once released, however soon.
    const int during = lp(lab, {"-d", "fax"}, text);
    ASSERT_GT(during, 0);
    std::snprintf(id, sizeof id, "%08X", during);
    EXPECT_EQ(waitForRecord(record), (std::vector<std::string>{id, "fax"}));
    fs::remove(record);
    ASSERT_TRUE(heldJob(during)) << lab.log();
    ASSERT_TRUE(qvrtest::runChild("/usr/bin/lp",
                                  {"-h", lab.server(), "-i", std::to_string(during), "-H", "resume"}, {},
                                  20000)
                    .ok());
    EXPECT_EQ(waitForRecord(record), (std::vector<std::string>{id, "fax"}));
    agent.kill();
}

// The agent's decision to show a launched job again rests on what the scheduler said as the job was
// held, not on its message when the agent comes to it: a release that came before the agent's poll
// (the job's next run wrote its own message) still shows a fax held for its user, and a job held
// otherwise (by its user, or while its fax's outcome is awaited) is still not shown again.
TEST(FaxWatchAgent, ShowsAgainAFaxHeldForItsUserThatWasReleasedBeforeItsPoll)
{
    qvrtest::CupsLab::Options options;
    options.defaultPpd = FAX_PPD;
    options.faxFilter = FAX_FILTER;
    qvrtest::CupsLab lab(options);
    ASSERT_TRUE(lab.started()) << lab.log();
    // A backend that, on a job's first run, waits for the test's word and holds the job as its title
    // says (the port's words on each hold), and on its next run takes it with a message of its own.
    const fs::path runs = plat::tempDir() / "runs";
    fs::create_directories(runs);
    const fs::path backend = lab.serverRoot() / "bin/backend/holds";
    std::ofstream(backend)
        << "#!/bin/sh\n[ $# -ge 5 ] || exit 0\ncd '" << runs.string()
        << "' || exit 1\nif [ ! -e \"$1\" ] && [ \"$3\" != own ]; then touch \"$1\"\n"
        << "  i=0; while [ ! -e \"$1.go\" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
        << "  if [ \"$3\" = user ]; then echo \"ERROR: No one was there to confirm the fax."
        << faxutil::kHeldForUserNoteUtf8 << "\" >&2\n  else echo \"WARNING: The fax device took the fax."
        << faxutil::kAwaitedNoteUtf8 << "\" >&2; fi\n  exit 3\nfi\n"
        << "cat >/dev/null\necho 'INFO: The fax was handed to the fax server.' >&2\nexit 0\n";
    fs::permissions(backend, fs::perms::owner_all);
    ASSERT_TRUE(lab.add("fax", "holds://fax"));
    const fs::path folder = plat::tempDir() / "driver";
    fs::create_directories(folder);
    fs::copy_file(FAX_DRIVER, folder / "FaxDriverUI.so");
    fs::copy_file(FAX_RECORDER, folder / "FaxWatch");
    FaxWatchAgent agent(folder / "FaxDriverUI.so", cupsUser());
    ASSERT_TRUE(agent.Start()) << agent.error() << cupsLastErrorString();
    const fs::path text = onePagePdf();

    struct Case {
        const char* title; // the backend's hold: "user", "awaited", or none for "own" (its user's)
        bool shownAgain;
    } cases[] = {{"own", false}, {"awaited", false}, {"user", true}};
    std::vector<fs::path> notShown;
    for (const Case& c : cases) {
        const fs::path record = plat::tempDir() / (std::string(c.title) + ".txt");
        ::setenv("QVR_RECORD_ARGS", record.c_str(), 1);
        std::vector<std::string> args = {"-d", "fax", "-t", c.title};
        if (std::string_view(c.title) == "own")
            args.insert(args.end(), {"-H", "indefinite"});
        const int job = lp(lab, args, text);
        ASSERT_GT(job, 0) << c.title;
        char id[16];
        std::snprintf(id, sizeof id, "%08X", job);
        for (int i = 0; i < 200 && !agent.Launched().count(job); ++i) {
            ASSERT_TRUE(agent.Poll());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(agent.Launched().count(job)) << c.title;
        EXPECT_EQ(waitForRecord(record), (std::vector<std::string>{id, "fax"})) << c.title;
        fs::remove(record);
        // Held, released and taken before the agent's next poll.
        std::ofstream(runs / (std::to_string(job) + ".go")).put('\n');
        ASSERT_TRUE(heldJob(job)) << c.title << lab.log();
        ASSERT_TRUE(qvrtest::runChild("/usr/bin/lp",
                                      {"-h", lab.server(), "-i", std::to_string(job), "-H", "resume"}, {},
                                      20000)
                        .ok());
        for (int i = 0; i < 200 && !completed(job); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(completed(job)) << c.title << lab.log();
        ASSERT_TRUE(agent.Poll());
        if (c.shownAgain)
            EXPECT_EQ(waitForRecord(record), (std::vector<std::string>{id, "fax"})) << c.title;
        else
            notShown.push_back(record);
    }
    // By the time the last case's fax showed, one shown by a poll before it would have been.
    for (const fs::path& record : notShown)
        EXPECT_FALSE(fs::exists(record)) << record;
    ::unsetenv("QVR_RECORD_ARGS");
}

} // namespace
