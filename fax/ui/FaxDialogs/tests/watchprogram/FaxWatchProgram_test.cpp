// The fax monitor's own program with the send dialogs of FaxDialogs.so beside it, run offscreen
// through the windows' real exec(), a user of the test's own acting in them (WatchUser.cpp), against
// a scripted fax port and fax server: when the windows end, the program ends.
#include "../FaxDialogsTestSupport.h"
#include "../FaxPageFiles.h"

#include <faxcore/TelvoTypes.h>
#include <faxwatch/FaxWatch.h>

#include <plat/folders.h>

#include <qvrtest/child.h>
#include <qvrtest/loopback.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using faxtest::ScriptedRelay;

long long Now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A one-page fax image.
std::string Tiff()
{
    const fs::path file = plat::tempDir() / "page.tif";
    EXPECT_TRUE(faxtest::WriteFaxPages(file, {QSize(16, 8)}));
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program's end after the windows' (it ends within a second; the sanitizers' end-of-program
// checks on a loaded machine take some of the rest).
constexpr long long kEndsWithinMs = 2500;

class FaxWatchProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = plat::tempDir() / "installed";
        fs::create_directories(folder);
        fs::copy_file(FAXWATCH_PROGRAM, folder / "FaxWatch");
        fs::copy_file(fs::path(WATCHUSER_FOLDER) / "FaxDialogs.so", folder / "FaxDialogs.so");
        // Job 0x2A is done at the port and asks for the dialog, without the tray.
        port.On(faxpipe::FAXWATCH_CMD_GET_JOB_INFO, [](std::string& r) {
            faxpipe::PutU32(r, 4, faxwatch::kJobCompleted);
            faxpipe::PutU32(r, 16, 9);
            faxpipe::PutU32(r, 20, faxwatch::kJobAskBeforeSend | faxwatch::kJobNoDeliveryNotify);
            const std::u16string numbers(u"0891111\0\0", 9);
            std::memcpy(r.data() + 1876, numbers.data(), numbers.size() * 2);
            return S_OK;
        });
        ASSERT_EQ(port.Start(faxwatch::kDefaultPort), S_OK);
        relay.On(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE, faxtest::ImageReply(Tiff(), false));
        relay.On(faxpipe::FAXWATCH_CMD_DELETE_FAX, [this](std::string&) {
            deletedAt = Now();
            return S_OK;
        });
        ASSERT_EQ(relay.Start(), S_OK);
    }

    // Runs the program for the job with the user's case: its end, with the time it ended.
    qvrtest::ChildResult Run(const char* userCase)
    {
        const qvrtest::ChildResult r = qvrtest::runChild(
            folder / "FaxWatch", {"0000002A", "CALDER PC Fax"},
            {{"QT_QPA_PLATFORM", "offscreen"}, {"CUPS_SERVER", noScheduler.ip() + ":1"},
             {"QVR_WATCHUSER_CASE", userCase}, {"QVR_WATCHUSER_LOG", log.string()}},
            40000);
        endedAt = Now();
        return r;
    }
    // The user's lines: their first word and the rest.
    std::multimap<std::string, std::string> Seen() const
    {
        std::multimap<std::string, std::string> out;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            const auto space = line.find(' ');
            out.emplace(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
        }
        return out;
    }
    // Runs the user's case of a start that did not begin: Fax Options came back with the fax, and its
    // Close ended the program within a second.
    void ExpectBackAndEnded(const char* userCase, faxtest::HeldAnswer& held, bool deleteArrives = true)
    {
        std::filesystem::remove(log);
        deletedAt = 0;
        const qvrtest::ChildResult r = Run(userCase);
        held.Release();
        EXPECT_TRUE(r.ok()) << r.describe();
        const auto seen = Seen();
        ASSERT_EQ(seen.count("back"), 1u) << "Fax Options came back";
        const std::string back = seen.find("back")->second;
        EXPECT_NE(back.find("rows 1"), std::string::npos) << back;
        // A delete handed over unawaited reaches the server once it answers again.
        for (int i = 0; i < 500 && !deleteArrives && deletedAt.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Milliseconds: a Close right after the options came back may delete within the same one.
        EXPECT_GE(deletedAt.load(), std::stoll(back)) << "the fax was kept until the Close, then deleted";
        const long long closed = First(seen, "closed");
        ASSERT_NE(closed, 0);
        EXPECT_LT(endedAt - closed, kEndsWithinMs) << "the program ended at the Close";
    }
    static long long First(const std::multimap<std::string, std::string>& seen, const std::string& key)
    {
        const auto it = seen.find(key);
        return it == seen.end() ? 0 : std::stoll(it->second);
    }

    qvrtest::LoopbackAddress noScheduler;
    fs::path folder;
    fs::path log = plat::tempDir() / "user.txt";
    ScriptedRelay port;
    ScriptedRelay relay;
    std::atomic<long long> deletedAt{0};
    long long endedAt = 0;
};

TEST_F(FaxWatchProgram, ASendThenCloseEndsTheProgram)
{
    relay.On(faxpipe::FAXWATCH_CMD_FAX_START_SEND, [](std::string& r) {
        faxpipe::PutU32(r, 4, 42);
        return S_OK;
    });
    relay.On(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, faxtest::Progress(2, S_FE_FINISHED, L"101\t0891111\n"));
    const qvrtest::ChildResult r = Run("send");
    EXPECT_TRUE(r.ok()) << r.describe();
    const auto seen = Seen();
    EXPECT_EQ(seen.count("began") ? seen.find("began")->second : "", "1");
    const long long closed = First(seen, "closed");
    ASSERT_NE(closed, 0) << "the send window was closed";
    EXPECT_LT(endedAt - closed, kEndsWithinMs) << "the program ended at the Close";
    EXPECT_NE(deletedAt.load(), 0) << "the fax goes at the end";
}

// A start the server refused, and one it never answered: Fax Options comes back shown with the fax
// kept, and its Close ends the program at once.
TEST_F(FaxWatchProgram, AFailedStartBringsTheOptionsBackWithTheFax)
{
    for (const char* c : {"refused", "unanswered"}) {
        SCOPED_TRACE(c);
        // The unanswered start's answer comes past the user's bound of 300 ms, before the fax's delete.
        const bool late = std::string(c) == "unanswered";
        relay.On(faxpipe::FAXWATCH_CMD_FAX_START_SEND, [late](std::string&) {
            if (late)
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
            return E_FAIL;
        });
        faxtest::HeldAnswer none;
        ExpectBackAndEnded(c, none);
    }
}

// A start the user cancelled against a server that holds its answer: the send window ends at once,
// Fax Options comes back, and its Close ends the program at once.
TEST_F(FaxWatchProgram, ACancelledStartAgainstASilentServerEndsAtTheClose)
{
    faxtest::HeldAnswer held;
    relay.On(faxpipe::FAXWATCH_CMD_FAX_START_SEND, held.Then([](std::string& r) {
        faxpipe::PutU32(r, 4, 77);
        return S_OK;
    }));
    // The fax's delete waits for the start's answer; the program's end hands it over unawaited, and
    // the server takes it once it answers again.
    ExpectBackAndEnded("cancelled", held, false);
}

} // namespace
