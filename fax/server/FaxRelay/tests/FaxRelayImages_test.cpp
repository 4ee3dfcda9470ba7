// Print-job intake, received faxes and image files: files opened for the caller, records filled with
// who printed, access to the image for that account only, images read and replaced by who may.
#include "FaxRelayPackage.h"
#include "FaxRelayTestSupport.h"
#include "PipeFlood.h"

#include <faxcommon/FileAccess.h>

#include <plat/fileaccess.h>
#include <plat/registry.h>
#include <plat/system.h>
#include <plat/trace.h>

#include "qvrtest/otheruser.h"

#include <atomic>
#include <fstream>
#include <thread>
#include <sys/stat.h>

namespace {

using namespace faxrelay;
using namespace faxrelaytesting;
using faxpipe::GetU32;
using faxpipe::PutU32;
using faxrelaytest::called;
using faxrelaytest::callsStartingWith;
using faxrelaytest::script;
namespace fs = std::filesystem;

const faxpipe::PipeCaller kRoot{0, 0, 1};

faxpipe::PipeCaller nobody()
{
    return {plat::userIdOf("nobody").value_or(65534), 65534, 1};
}

fs::path makeFile(const char* name, const std::string& bytes, mode_t mode)
{
    const fs::path p = plat::tempDir() / name;
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(p.c_str(), mode);
    return p;
}

std::string readFile(const std::wstring& path)
{
    std::ifstream in(plat::toUtf8(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The intake block of 16 and 26.
std::string jobRequest(std::uint32_t command, const fs::path& data, const std::wstring& machine,
                       const std::wstring& account, std::uint32_t size = 2608)
{
    std::string r = request(command);
    PutU32(r, 12, size);
    putText(r, 20, plat::fromUtf8(data.string()));
    putText(r, 540, machine);
    putText(r, 1060, account);
    putText(r, 1580, L"CALDER PC Fax");
    putText(r, 2100, L"Letter.odt");
    return r;
}

FaxRecord faxOf(std::uint32_t id)
{
    std::lock_guard<std::mutex> l(script().lock);
    return script().faxes.at(id);
}

bool mayRead(const std::wstring& path, const faxpipe::PipeCaller& who)
{
    plat::UserFile f;
    return f.open(plat::toUtf8(path), {who.uid, who.gid}, plat::kFileRead) == ERROR_SUCCESS;
}

using FaxRelayImages = FaxRelayRequests;

// A print job's data file becomes a stored fax of the account that printed (the port's user names
// it, anyone else is itself), converted by the package from a private copy or taken as the image;
// that account alone gains the image.
TEST_F(FaxRelayImages, PrintJobsBecomeFaxesOfWhoPrinted)
{
    const std::wstring computer = plat::fromUtf8(plat::computerName());
    const fs::path data = makeFile("job.prn", "PAGES", 0644);
    std::string r = jobRequest(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2, data, L"\\\\" + computer, L"nobody");
    ASSERT_EQ(call(r), S_OK);
    EXPECT_EQ(GetU32(r, 8), 0u);
    const std::uint32_t id = GetU32(r, 4);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(faxpipe::GetU16(r, 12), 0u);
    const FaxRecord fax = faxOf(id);
    EXPECT_EQ(RecordText(fax.szComputer, 260), computer);
    EXPECT_EQ(RecordText(fax.szDomain, 260), L"");
    EXPECT_EQ(RecordText(fax.szUser, 260), L"nobody");
    EXPECT_EQ(RecordText(fax.szDocument, 260), L"Letter.odt");
    EXPECT_EQ(fax.HostAddress, CFaxRelayModule::ResolveComputerAddress(computer));
    const std::wstring image = RecordText(fax.ImageFile, 256);
    EXPECT_EQ(readFile(image), "PAGES");
    EXPECT_TRUE(mayRead(image, nobody()));
    EXPECT_FALSE(mayRead(image, {4242, 4242, 1}));
    EXPECT_TRUE(called(L"LockFaxStorage " + std::to_wstring(id) + L" 120000"));

    // A block that ends before the document name; the convert form, from a copy of the file.
    r = jobRequest(faxpipe::FAXWATCH_CMD_PROCESS_JOB, data, L"desk", L"WORK\\carol", 1568);
    ASSERT_EQ(call(r), S_OK);
    const FaxRecord converted = faxOf(GetU32(r, 4));
    EXPECT_EQ(RecordText(converted.szDocument, 260), L"");
    EXPECT_EQ(RecordText(converted.szDomain, 260), L"WORK");
    EXPECT_EQ(RecordText(converted.szUser, 260), L"carol");
    EXPECT_EQ(readFile(RecordText(converted.ImageFile, 256)), "converted:PAGES");
    const std::vector<std::wstring> processed = callsStartingWith(L"ProcessPrintJobFile ");
    ASSERT_EQ(processed.size(), 1u);
    const fs::path copy = plat::toUtf8(processed[0].substr(20));
    EXPECT_NE(copy, data);
    EXPECT_FALSE(fs::exists(copy)); // the copy goes once the package has it

    // Anyone but the port's user prints as itself, from this computer.
    std::string own = jobRequest(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2, data, L"elsewhere", L"WORK\\carol");
    faxpipe::PipeReply reply;
    ASSERT_EQ(module_.OnMessage(nobody(), own, reply), S_OK);
    ASSERT_EQ(GetU32(own, 8), 0u);
    const FaxRecord mine = faxOf(GetU32(own, 4));
    EXPECT_EQ(RecordText(mine.szUser, 260), L"nobody");
    EXPECT_EQ(RecordText(mine.szComputer, 260), computer);
}

// An intake asked again by a sender that ended after its first ask, before it kept the answer: the
// copy stored since then for the same owner, document and data is its fax, no second one; a copy a
// job refers to, other data, or an ask that says nothing of an end, stores anew.
TEST_F(FaxRelayImages, AnIntakeAskedAgainAfterItsSenderEndedTakesTheCopyStored)
{
    const fs::path data = makeFile("again.prn", "PAGES", 0644);
    std::string r = jobRequest(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2, data, L"desk", L"root");
    ASSERT_EQ(call(r), S_OK);
    const std::uint32_t first = GetU32(r, 4);
    const auto again = [&](const fs::path& file, std::uint32_t how) {
        std::string a = jobRequest(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2, file, L"desk", L"root");
        PutU32(a, 4, how);
        PutU32(a, 8, 30);
        EXPECT_EQ(call(a), S_OK);
        EXPECT_EQ(GetU32(a, 8), 0u);
        return GetU32(a, 4);
    };
    EXPECT_EQ(again(data, faxpipe::kIntakeSenderEnded), first) << "a second copy";
    EXPECT_NE(again(makeFile("other.prn", "OTHER", 0644), faxpipe::kIntakeSenderEnded), first);
    const std::uint32_t plain = again(data, 0);
    EXPECT_NE(plain, first);
    faxrelaytest::addJob(first, 24);
    faxrelaytest::addJob(plain, 24);
    EXPECT_NE(again(data, faxpipe::kIntakeSenderEnded), first) << "a fax a job refers to taken";
}

// A file the caller may not read, a link, a copy or a record that fails: nothing is stored.
TEST_F(FaxRelayImages, IntakeThatFailsLeavesNoFax)
{
    const fs::path secret = makeFile("secret.prn", "ROOT ONLY", 0600);
    const fs::path link = plat::tempDir() / "link.prn";
    fs::create_symlink(makeFile("target.prn", "PAGES", 0644), link);
    struct Case {
        const char* what;
        fs::path data;
        faxpipe::PipeCaller caller;
        std::function<void()> arrange;
        HRESULT result;
    };
    const Case cases[] = {
        {"another user's file", secret, nobody(), [] {}, E_ACCESSDENIED},
        {"a link", link, kRoot, [] {}, E_ACCESSDENIED},
        {"a missing file", plat::tempDir() / "none.prn", kRoot, [] {},
         HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {"an image that cannot be written", plat::tempDir() / "target.prn", kRoot,
         [] {
             char name[16];
             std::snprintf(name, sizeof name, "%09u", script().lastFax + 1);
             fs::create_directories(script().dataFolder / name);
         },
         HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
        {"a record that cannot be filled", plat::tempDir() / "target.prn", kRoot,
         [] { script().faxLockResult = E_FE_RECORD_LOCKED; }, E_FE_RECORD_LOCKED},
    };
    for (const Case& c : cases) {
        faxrelaytest::resetScript(plat::tempDir() / "FaxData");
        c.arrange();
        std::string r = jobRequest(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2, c.data, L"desk", L"root");
        faxpipe::PipeReply reply;
        ASSERT_EQ(module_.OnMessage(c.caller, r, reply), S_OK) << c.what;
        EXPECT_EQ(static_cast<HRESULT>(GetU32(r, 8)), c.result) << c.what;
        EXPECT_EQ(GetU32(r, 4), 0u) << c.what;
        EXPECT_TRUE(script().faxes.empty()) << c.what;
    }

    // An account the system does not know: the fax stays, its image gains nobody, a warning says so.
    faxrelaytest::resetScript(plat::tempDir() / "FaxData");
    plat::TraceCapture trace;
    std::string r = jobRequest(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2, plat::tempDir() / "target.prn", L"desk",
                               L"SALES\\carol");
    ASSERT_EQ(call(r), S_OK);
    EXPECT_EQ(GetU32(r, 8), 0u);
    EXPECT_EQ(script().faxes.size(), 1u);
    EXPECT_TRUE(
        trace.contains("Warning! AddAccountToFileDACL(SALES\\carol) failed with hr=80070534h on file"));
}

// A received fax becomes a fax and a job of the account it is for, with its sender, time and pages.
TEST_F(FaxRelayImages, ReceivedFaxesAreStoredWithTheirJob)
{
    const fs::path image = makeFile("received.tif", "TIFFDATA", 0644);
    std::string r = request(faxpipe::FAXWATCH_CMD_ADD_RECEIVED_FAX);
    PutU32(r, 12, 1300);
    putText(r, 16, plat::fromUtf8(image.string()));
    putText(r, 536, L"+49 30 1234");
    const SYSTEMTIME received{2024, 5, 1, 6, 7, 8, 9, 0};
    std::memcpy(r.data() + 736, &received, sizeof received);
    putText(r, 752, L"\\\\desk");
    putText(r, 786, L"nobody");
    PutU32(r, 1308, 3);
    std::string asked = r;
    ASSERT_EQ(call(r), S_OK);
    EXPECT_EQ(GetU32(r, 8), 0u);
    const std::uint32_t id = GetU32(r, 4);
    ASSERT_NE(id, 0u);
    const FaxRecord fax = faxOf(id);
    EXPECT_EQ(RecordText(fax.szComputer, 260), L"desk");
    EXPECT_EQ(RecordText(fax.szUser, 260), L"nobody");
    EXPECT_EQ(readFile(RecordText(fax.ImageFile, 256)), "TIFFDATA");
    JobRecord job;
    {
        std::lock_guard<std::mutex> l(script().lock);
        job = script().jobs.begin()->second;
    }
    EXPECT_EQ(job.RefFaxID, id);
    EXPECT_EQ(job.TotalPages, 3);
    EXPECT_EQ(RecordText(job.szRecipient, 512), L"+49 30 1234");
    EXPECT_EQ(job.TimeReserved.year, 2024);
    EXPECT_EQ(job.TimeReserved.day, 6);
    EXPECT_EQ(job.TimeReserved.second, 9);
    EXPECT_TRUE(callsStartingWith(L"EnableDebugTrace").empty());
    EXPECT_EQ(callsStartingWith(L"AddReceivedFax ")[0].find(plat::fromUtf8(image.string())),
              std::wstring::npos);

    // Anyone but the port's user receives for itself; a file it may not read is refused.
    faxpipe::PipeReply reply;
    putText(asked, 786, L"WORK\\carol");
    std::string own = asked;
    ASSERT_EQ(module_.OnMessage(nobody(), own, reply), S_OK);
    EXPECT_EQ(RecordText(faxOf(GetU32(own, 4)).szUser, 260), L"nobody");
    ::chmod(image.c_str(), 0600);
    ASSERT_EQ(module_.OnMessage(nobody(), asked, reply), S_OK);
    EXPECT_EQ(static_cast<HRESULT>(GetU32(asked, 8)), E_ACCESSDENIED);
}

// A named file larger than a fax's image may be (a sparse file of 3 GB) is refused at once by each
// intake, nothing stored or copied; an intake under way holds up no other request.
TEST_F(FaxRelayImages, ANamedFileIsTakenWithinTheImageBoundAndOffThePipe)
{
    const fs::path big = plat::tempDir() / "big.prn";
    std::ofstream(big).close();
    fs::resize_file(big, 3ull << 30);
    ::chmod(big.c_str(), 0644);
    std::string received = request(faxpipe::FAXWATCH_CMD_ADD_RECEIVED_FAX);
    PutU32(received, 12, 1300);
    putText(received, 16, plat::fromUtf8(big.string()));
    const struct {
        const char* what;
        std::string request;
    } cases[] = {
        {"PROCESS_JOB_2", jobRequest(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2, big, L"desk", L"root")},
        {"PROCESS_JOB", jobRequest(faxpipe::FAXWATCH_CMD_PROCESS_JOB, big, L"desk", L"root")},
        {"ADD_RECEIVED_FAX", received},
    };
    for (const auto& c : cases) {
        std::string r = c.request;
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_EQ(call(r), S_OK) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1)) << c.what << " refused at once";
        EXPECT_EQ(static_cast<HRESULT>(GetU32(r, 8)), HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)) << c.what;
        EXPECT_EQ(GetU32(r, 4), 0u) << c.what;
        EXPECT_TRUE(script().faxes.empty()) << c.what;
        EXPECT_TRUE(callsStartingWith(L"ProcessPrintJobFile").empty()) << c.what;
        EXPECT_TRUE(callsStartingWith(L"AddReceivedFax").empty()) << c.what;
    }

    // An intake the package holds: the pipe answers another request meanwhile.
    {
        std::lock_guard<std::mutex> l(script().lock);
        script().holdIntake = true;
    }
    std::string job = jobRequest(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2, makeFile("small.prn", "PAGES", 0644), L"desk",
                                 L"root");
    std::atomic<bool> answered{false};
    HRESULT taken = E_FAIL;
    std::thread intake([&] {
        taken = call(job);
        answered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::string changes = request(faxpipe::FAXWATCH_CMD_FAX_QUERY_CHANGES);
    EXPECT_EQ(call(changes), S_OK);
    EXPECT_FALSE(answered.load()) << "another request was answered while the intake ran";
    {
        std::lock_guard<std::mutex> l(script().lock);
        script().holdIntake = false;
    }
    script().released.notify_all();
    intake.join();
    EXPECT_EQ(taken, S_OK);
    EXPECT_EQ(GetU32(job, 8), 0u);
    ASSERT_NE(GetU32(job, 4), 0u);
    EXPECT_EQ(readFile(RecordText(faxOf(GetU32(job, 4)).ImageFile, 256)), "PAGES");
}

// Images are read (clear or scrambled) and replaced by who may read or write their file; a header
// that claims more than came is refused; the record's image flag follows the request's.
TEST_F(FaxRelayImages, ImagesAreReadAndReplacedByWhoMayAccessThem)
{
    const ULONG id = faxrelaytest::addFax(L"", L"root", "IMAGEBYTES-0123456789");
    const std::wstring image = RecordText(faxOf(id).ImageFile, 256);
    const auto get = [&](std::uint32_t command, std::uint32_t faxId,
                         const faxpipe::PipeCaller* who = nullptr) {
        std::string r = request(command), reply;
        PutU32(r, 4, faxId);
        if (who) {
            faxpipe::PipeReply own;
            EXPECT_EQ(module_.OnMessage(*who, r, own), S_OK);
            return own.own;
        }
        EXPECT_EQ(faxpipe::SendFaxRelayRequestLarge(nullptr, r.data(), &reply, kTimeout), S_OK);
        return reply;
    };
    std::string clear = get(faxpipe::FAXWATCH_CMD_GET_IMAGE, id);
    ASSERT_EQ(clear.size(), 16 + 21u);
    EXPECT_EQ(GetU32(clear, 0), 16u);
    EXPECT_EQ(GetU32(clear, 4), 21u);
    EXPECT_EQ(GetU32(clear, 8), 0u);
    EXPECT_EQ(GetU32(clear, 12), 0u);
    EXPECT_EQ(clear.substr(16), "IMAGEBYTES-0123456789");
    std::string secure = get(faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE, id);
    ASSERT_EQ(GetU32(secure, 12), 0u);
    const std::uint32_t length = GetU32(secure, 4);
    EXPECT_EQ(length, 24u);
    std::string back(length, '\0');
    DWORD backLength = length;
    ASSERT_EQ(CFaxCredentials::Scramble(secure.data() + 16, length, back.data(), &backLength, false), S_OK);
    EXPECT_EQ(back.substr(0, backLength), "IMAGEBYTES-0123456789");
    std::string missing = get(faxpipe::FAXWATCH_CMD_GET_IMAGE, 999);
    ASSERT_EQ(missing.size(), 16u);
    EXPECT_EQ(static_cast<HRESULT>(GetU32(missing, 12)), E_FE_RECORD_NOT_FOUND);
    const faxpipe::PipeCaller other = nobody();
    EXPECT_EQ(static_cast<HRESULT>(GetU32(get(faxpipe::FAXWATCH_CMD_GET_IMAGE, id, &other), 12)),
              E_ACCESSDENIED);

    const auto set = [&](std::uint32_t command, const std::string& bytes, std::uint32_t flag,
                         const faxpipe::PipeCaller& who, std::uint32_t claimed = 0) {
        std::string r = request(command);
        PutU32(r, 4, id);
        std::string header(16, '\0');
        PutU32(header, 0, 16);
        PutU32(header, 4, claimed ? claimed : static_cast<std::uint32_t>(bytes.size()));
        PutU32(header, 8, flag);
        r += header + bytes;
        faxpipe::PipeReply reply;
        EXPECT_EQ(module_.OnMessage(who, r, reply), S_OK);
        EXPECT_EQ(r.size(), faxpipe::kRequestSize);
        return static_cast<HRESULT>(GetU32(r, 8));
    };
    EXPECT_EQ(set(faxpipe::FAXWATCH_CMD_SET_IMAGE, "NEW", 0, other), E_ACCESSDENIED);
    EXPECT_EQ(set(faxpipe::FAXWATCH_CMD_SET_IMAGE, "NEW", 0, kRoot, 4), E_INVALIDARG);
    EXPECT_EQ(readFile(image), "IMAGEBYTES-0123456789");
    EXPECT_EQ(set(faxpipe::FAXWATCH_CMD_SET_IMAGE, "NEW", 0, kRoot), S_OK);
    EXPECT_EQ(readFile(image), "NEW");
    EXPECT_TRUE(callsStartingWith(L"SetFaxRecord").empty()); // the flag stayed 0
    EXPECT_EQ(set(faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE, std::string(secure, 16), 7, kRoot), S_OK);
    EXPECT_EQ(readFile(image), "IMAGEBYTES-0123456789");
    EXPECT_EQ(faxOf(id).head.Flags & kFaxImageFlag, kFaxImageFlag);
    EXPECT_EQ(GetU32(get(faxpipe::FAXWATCH_CMD_GET_IMAGE, id), 8), 1u);

    // Through the pipe, and for a user given the image.
    ASSERT_EQ(faxfiles::AddAccountToFileDACL(image, L"nobody"), S_OK);
    EXPECT_EQ(GetU32(get(faxpipe::FAXWATCH_CMD_GET_IMAGE, id, &other), 12), 0u);
    EXPECT_EQ(set(faxpipe::FAXWATCH_CMD_SET_IMAGE, "BY NOBODY", 1, other), S_OK);
    std::string r = request(faxpipe::FAXWATCH_CMD_SET_IMAGE);
    PutU32(r, 4, id);
    std::string header(16, '\0');
    PutU32(header, 0, 16);
    PutU32(header, 4, 5);
    PutU32(header, 8, 1);
    r += header + "PIPED";
    std::string reply(faxpipe::kRequestSize, '\0');
    ASSERT_EQ(faxpipe::SendFaxRelayDataRequest(nullptr, r.data(), static_cast<DWORD>(r.size()), reply.data(),
                                               kTimeout),
              S_OK);
    EXPECT_EQ(GetU32(reply, 8), 0u);
    EXPECT_EQ(readFile(image), "PIPED");
    EXPECT_EQ(
        faxfiles::AddAccountToFileDACL(plat::fromUtf8((plat::tempDir() / "nothing").string()), L"nobody"),
        HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(faxfiles::AddAccountToFileDACL(image, L"SALES\\carol"), HRESULT_FROM_WIN32(ERROR_NONE_MAPPED));
}

// An image upload larger than a pipe message goes to the image file as its parts come, clear or
// scrambled; any other request larger than a request block, and an upload past the largest image,
// is refused at its first part.
TEST_F(FaxRelayImages, UploadsAreWrittenAsTheyComeAndLargerRequestsRefusedAtOnce)
{
    const ULONG id = faxrelaytest::addFax(L"", L"root", "OLD");
    const std::wstring image = RecordText(faxOf(id).ImageFile, 256);
    std::string bytes(1u << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 13 + i / 4096);
    for (bool secure : {false, true}) {
        SCOPED_TRACE(secure);
        std::string body = bytes;
        if (secure) {
            body.resize(bytes.size() + 8);
            DWORD length = static_cast<DWORD>(body.size());
            ASSERT_EQ(CFaxCredentials::Scramble(bytes.data(), static_cast<DWORD>(bytes.size()), body.data(),
                                                &length, true),
                      S_OK);
            body.resize(length);
        }
        std::string r =
            request(secure ? faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE : faxpipe::FAXWATCH_CMD_SET_IMAGE);
        PutU32(r, 4, id);
        std::string header(16, '\0');
        PutU32(header, 0, 16);
        PutU32(header, 4, static_cast<std::uint32_t>(body.size()));
        PutU32(header, 8, secure ? 1 : 0);
        r += header + body;
        std::string reply(faxpipe::kRequestSize, '\0');
        ASSERT_EQ(faxpipe::SendFaxRelayDataRequest(nullptr, r.data(), static_cast<DWORD>(r.size()),
                                                   reply.data(), kTimeout),
                  S_OK);
        EXPECT_EQ(GetU32(reply, 8), 0u);
        EXPECT_TRUE(readFile(image) == bytes);
        EXPECT_EQ((faxOf(id).head.Flags & kFaxImageFlag) != 0, secure);
        // And back, as the client takes it.
        std::string get = request(secure ? faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE : faxpipe::FAXWATCH_CMD_GET_IMAGE);
        PutU32(get, 4, id);
        std::string back;
        ASSERT_EQ(faxpipe::SendFaxRelayRequestLarge(nullptr, get.data(), &back, kTimeout), S_OK);
        EXPECT_EQ(GetU32(back, 4), body.size());
        EXPECT_EQ(GetU32(back, 8), secure ? 1u : 0u);
        EXPECT_TRUE(back.substr(16) == body);
    }
    struct Case {
        const char* what;
        std::uint32_t command;
        std::uint64_t announced;
    } cases[] = {
        {"a journal request of two parts", faxpipe::FAXWATCH_CMD_GET_JOURNAL, 2 * faxpipe::kPartPayloadSize},
        {"an upload past the largest image", faxpipe::FAXWATCH_CMD_SET_IMAGE, 129u << 20},
    };
    for (const Case& c : cases) {
        plat::PipeConnection pipe;
        ASSERT_EQ(pipe.connect(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName), kTimeout),
                  ERROR_SUCCESS);
        const pipeflood::Answer a = pipeflood::SendFloodMessage(
            pipe, pipeflood::FloodHead(c.command, c.announced, nullptr), c.announced);
        EXPECT_TRUE(a.answered) << c.what;
        EXPECT_EQ(a.status, static_cast<std::uint32_t>(E_OUTOFMEMORY)) << c.what;
        EXPECT_LT(a.sent, 1u << 20) << c.what;
    }
    std::string q = request(faxpipe::FAXWATCH_CMD_FAX_QUERY_CHANGES);
    EXPECT_EQ(call(q), S_OK);
}

// The child side of a flood.
TEST(FaxRelayChild, DISABLED_Flood)
{
    ASSERT_EQ(qvrtest::childRole(), "flood");
    pipeflood::RunFloodChild();
}

// One user uploads 40 MB to four faxes at once and sends four requests of 100 MB: the uploads reach
// their files and the others are refused at once, while the server holds tens of MB at most (held
// whole, they were hundreds) and serves root meanwhile.
TEST_F(FaxRelayImages, OneUsersFloodHoldsNoMemoryAndOthersAreServed)
{
    if (!qvrtest::otherUserId())
        GTEST_SKIP() << "acting as another user needs root";
    std::vector<std::uint32_t> faxes;
    for (int i = 0; i < 4; ++i) {
        faxes.push_back(faxrelaytest::addFax(L"", L"nobody", "OLD"));
        ASSERT_EQ(faxfiles::AddAccountToFileDACL(RecordText(faxOf(faxes.back()).ImageFile, 256), L"nobody"),
                  S_OK);
    }
    const std::filesystem::path socket =
        plat::namedPipeSocket(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName));
    const long before = pipeflood::PeakResidentMb();
    qvrtest::Child uploads, requests;
    ASSERT_TRUE(uploads.startSelf(
        "FaxRelayChild.DISABLED_Flood",
        pipeflood::FloodEnvironment({socket, 4, 40u << 20, faxpipe::FAXWATCH_CMD_SET_IMAGE, faxes})));
    ASSERT_TRUE(requests.startSelf(
        "FaxRelayChild.DISABLED_Flood",
        pipeflood::FloodEnvironment({socket, 4, 100u << 20, faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, {}})));
    for (int i = 0; i < 20; ++i) {
        std::string q = request(faxpipe::FAXWATCH_CMD_FAX_QUERY_CHANGES);
        EXPECT_EQ(call(q), S_OK) << i;
    }
    ASSERT_TRUE(uploads.waitForOutput("flooded", 60000)) << uploads.output();
    ASSERT_TRUE(requests.waitForOutput("flooded", 60000)) << requests.output();
    EXPECT_EQ(pipeflood::Answered(uploads.output(), 0, 0), 4u) << uploads.output();
    EXPECT_EQ(pipeflood::Answered(requests.output(), static_cast<std::uint32_t>(E_OUTOFMEMORY), 0), 4u)
        << requests.output();
    for (std::uint32_t id : faxes)
        EXPECT_EQ(fs::file_size(plat::toUtf8(RecordText(faxOf(id).ImageFile, 256))),
                  (40u << 20) - faxpipe::kRequestSize - 16);
    EXPECT_LT(pipeflood::PeakResidentMb() - before, 48);
}

// One user asks for four 32 MB images on eight connections and takes none of the replies: the
// server holds a part of each at a time (held whole, they were 256 MB) and serves root meanwhile.
TEST_F(FaxRelayImages, ImagesAUserLeavesUnreadHoldNoMemory)
{
    if (!qvrtest::otherUserId())
        GTEST_SKIP() << "acting as another user needs root";
    std::vector<std::uint32_t> faxes;
    for (int i = 0; i < 4; ++i) {
        faxes.push_back(faxrelaytest::addFax(L"", L"nobody", std::string(32u << 20, 'i')));
        ASSERT_EQ(faxfiles::AddAccountToFileDACL(RecordText(faxOf(faxes.back()).ImageFile, 256), L"nobody"), S_OK);
    }
    faxes.insert(faxes.end(), faxes.begin(), faxes.end());
    const long before = pipeflood::PeakResidentMb();
    qvrtest::Child child;
    ASSERT_TRUE(child.startSelf(
        "FaxRelayChild.DISABLED_Flood",
        pipeflood::FloodEnvironment({plat::namedPipeSocket(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)),
                                     8, faxpipe::kRequestSize, faxpipe::FAXWATCH_CMD_GET_IMAGE, faxes})));
    ASSERT_TRUE(child.waitForOutput("flooded", 60000)) << child.output();
    EXPECT_EQ(pipeflood::Answered(child.output(), 0, 0), 8u) << child.output();
    for (int i = 0; i < 20; ++i) {
        std::string q = request(faxpipe::FAXWATCH_CMD_FAX_QUERY_CHANGES);
        EXPECT_EQ(call(q), S_OK) << i;
    }
    EXPECT_LT(pipeflood::PeakResidentMb() - before, 48);
}

} // namespace
