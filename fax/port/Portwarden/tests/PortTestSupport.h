// What the port monitor's tests share: the stream's records, faxportd in this process over the
// monitor linked in, and a fax server's pipe that records what the port asks.
#pragma once

#include "FaxPortDaemon.h"
#include "PortList.h"
#include "Portwarden.h"

#include "faxdriverui/FaxDevMode.h"

#include <faxcommon/FaxJournalEntry.h>
#include <faxcommon/PipeClient.h>
#include <faxcommon/PipeServer.h>
#include <faxcore/FaxRecords.h>

#include <plat/clock.h>
#include <plat/folders.h>
#include <plat/text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace porttest {

using faxpipe::GetU32;
using faxpipe::PutU32;

inline constexpr wchar_t kPort[] = L"CALDER PC Fax Port";
inline constexpr DWORD kTimeout = 10000;

// The parameter block of a job: flags and numbers in its private part, a report id.
inline std::string block(std::uint32_t flags = faxdrv::FAXPARAM_ASK_BEFORE_SEND,
                         const std::vector<std::wstring>& numbers = {}, std::uint32_t reportId = 0)
{
    std::string b(4764, '\0');
    PutU32(b, 0, 4764);
    faxdrv::RORADOVURU p;
    faxdrv::InitFaxParam(p);
    faxdrv::SetPhoneList(p, numbers);
    p.dwFlags = flags;
    std::memcpy(b.data() + 1204, &p, sizeof p);
    PutU32(b, 4760, reportId);
    return b;
}

// A page record of one grey value.
inline std::string page(std::uint32_t width, std::uint32_t height, std::uint8_t grey = 0x80)
{
    std::string r(20, '\0');
    PutU32(r, 0, 0x70616765);
    PutU32(r, 4, 20);
    PutU32(r, 8, width * height);
    PutU32(r, 12, width);
    PutU32(r, 16, height);
    r.append(static_cast<std::size_t>(width) * height, static_cast<char>(grey));
    return r;
}

inline std::string failRecord()
{
    std::string r(12, '\0');
    PutU32(r, 0, 0x6661696C);
    return r;
}

// One port pipe exchange: the status, the reply block in `r`.
inline HRESULT portCall(std::string& r, const wchar_t* port = kPort)
{
    std::string reply(faxpipe::kRequestSize, '\0');
    const HRESULT hr = faxpipe::SendPortPipeRequest(nullptr, port, r.data(), reply.data(), kTimeout);
    r = reply;
    return hr;
}

inline std::string request(std::uint32_t command, std::uint32_t first = 0)
{
    std::string r(faxpipe::kRequestSize, '\0');
    PutU32(r, 0, command);
    PutU32(r, 4, first);
    return r;
}

inline std::wstring dataText(const std::string& r, std::size_t at = 12)
{
    return faxpipe::GetText16(r, at, (r.size() - at) / 2);
}

// The fax server's pipe as the port sees it: 26 answered with a new fax (its page file copied
// aside), 7 with a task, 8 with the states a test gives (then 2 with S_OK).
struct RelayPeer {
    static constexpr const char* kPipeOwnerName = "CFaxRelayModule";
    std::mutex lock;
    std::vector<std::string> requests;
    std::vector<std::filesystem::path> copies;
    std::vector<std::uint32_t> states;
    std::uint32_t nextFax = 40;
    HRESULT processResult = S_OK;
    std::string resultText = "";
    // The journal it gives: job, fax, state, recipient.
    struct JournalJob {
        std::uint32_t job = 0, fax = 0, state = 0;
        std::wstring recipient;
        std::uint8_t deviceResult = 0;
    };
    std::vector<JournalJob> journal;
    // The journal once a send starts, when given.
    std::vector<JournalJob> journalOnStart;
    // The journal once a read of it was answered, when given.
    std::vector<JournalJob> journalAfterRead;
    // A send that runs until it is cancelled, then ends with this journal state of its jobs.
    bool runsUntilCancel = false;
    std::uint32_t cancelledState = 26;
    // The result an ended send tells.
    HRESULT sendResult = S_OK;
    // The command whose answer waits while this names it (10 s at most): the fax's intake, as the
    // server converting its pages, or the journal's read.
    std::atomic<std::uint32_t> waitsOn{0};
    // The journal cannot be read (the server away).
    bool journalFails = false;
    HRESULT journalRefused = S_OK; // stated with the entry size alone, as a server refusing its store
    // The answer to holding a fax for its user.
    HRESULT holdResult = S_OK;

    HRESULT OnMessage(const faxpipe::PipeCaller&, std::string& r, faxpipe::PipeReply& reply)
    {
        const bool waits = waitsOn != 0 && GetU32(r, 0) == waitsOn;
        if (waits) {
            {
                std::lock_guard<std::mutex> l(lock);
                requests.push_back(r);
            }
            for (int i = 0; i < 1000 && waitsOn == GetU32(r, 0); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::lock_guard<std::mutex> l(lock);
        const std::uint32_t command = GetU32(r, 0);
        if (!waits)
            requests.push_back(r);
        if (command == faxpipe::FAXWATCH_CMD_PROCESS_JOB_2) {
            const std::filesystem::path file = plat::toUtf8(dataText(r, 20));
            const std::filesystem::path copy =
                plat::tempDir() / ("handed" + std::to_string(copies.size()) + ".tif");
            std::error_code ec;
            std::filesystem::copy_file(file, copy, ec);
            copies.push_back(copy);
            PutU32(r, 4, ++nextFax);
            PutU32(r, 8, static_cast<std::uint32_t>(processResult));
        } else if (command == faxpipe::FAXWATCH_CMD_FAX_START_SEND) {
            PutU32(r, 4, 5);
            if (!journalOnStart.empty())
                journal = std::move(journalOnStart);
            journalOnStart.clear();
        } else if (command == faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND && runsUntilCancel) {
            runsUntilCancel = false;
            for (JournalJob& j : journal)
                j.state = cancelledState;
        } else if (command == faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS) {
            std::uint32_t state = runsUntilCancel ? 1 : 2;
            if (!runsUntilCancel && !states.empty()) {
                state = states.front();
                states.erase(states.begin());
            }
            PutU32(r, 4, state);
            PutU32(r, 8, static_cast<std::uint32_t>(sendResult));
            std::memset(r.data() + 12, 0, 8192);
            const std::u16string t = plat::toUtf16(plat::fromUtf8(resultText));
            std::memcpy(r.data() + 12, t.data(), t.size() * 2);
        } else if (command == faxpipe::FAXWATCH_CMD_GET_JOURNAL && journalFails) {
            return E_FAIL;
        } else if (command == faxpipe::FAXWATCH_CMD_GET_JOURNAL && FAILED(journalRefused)) {
            std::string out(4, '\0');
            PutU32(out, 0, sizeof(faxpipe::FaxJournalEntry));
            reply.set(std::move(out));
            return journalRefused;
        } else if (command == faxpipe::FAXWATCH_CMD_FAX_HOLD_FOR_USER && FAILED(holdResult)) {
            return holdResult;
        } else if (command == faxpipe::FAXWATCH_CMD_GET_JOURNAL) {
            std::string out(4, '\0');
            PutU32(out, 0, sizeof(faxpipe::FaxJournalEntry));
            for (const JournalJob& j : journal) {
                faxpipe::FaxJournalEntry e{};
                e.JobID = j.job;
                e.RefFaxID = j.fax;
                e.JobState = j.state;
                e.DeviceResult = j.deviceResult;
                const std::u16string text = plat::toUtf16(j.recipient);
                std::memcpy(e.Recipient, text.data(), std::min<std::size_t>(text.size(), 49) * 2);
                out.append(reinterpret_cast<const char*>(&e), sizeof e);
            }
            if (!journalAfterRead.empty())
                journal = std::move(journalAfterRead);
            journalAfterRead.clear();
            reply.set(std::move(out));
            return S_OK;
        }
        reply.useRequest();
        return S_OK;
    }
    // Its user sends the fax from Fax Options: the send's job in the journal.
    void sendFromFaxOptions(std::uint32_t fax)
    {
        std::lock_guard<std::mutex> l(lock);
        journal.push_back(
            JournalJob{900 + static_cast<std::uint32_t>(journal.size()), fax, JS_SENT, L"0123"});
    }
    std::vector<std::uint32_t> commands()
    {
        std::lock_guard<std::mutex> l(lock);
        std::vector<std::uint32_t> out;
        for (const std::string& r : requests)
            out.push_back(GetU32(r, 0));
        return out;
    }
    std::string last(std::uint32_t command)
    {
        std::lock_guard<std::mutex> l(lock);
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (GetU32(*it, 0) == command)
                return *it;
        return {};
    }
};

// faxportd in this process, serving the monitor linked into the test.
class SpoolerLab {
public:
    SpoolerLab()
    {
        started_ = SUCCEEDED(daemon_.Start(&portwarden::InitializePrintMonitor2));
        if (started_)
            thread_ = std::thread([this] { daemon_.Run(); });
    }
    ~SpoolerLab()
    {
        daemon_.Stop();
        if (thread_.joinable())
            thread_.join();
        SetMonitor(nullptr);
    }
    bool started() const { return started_; }
    FaxPort* port(const wchar_t* name = kPort) { return Monitor()->FindPort(plat::toCodePage(name)); }

    // A job handed over as the backend hands it; the outcome and its reason.
    struct Outcome {
        static constexpr std::uint32_t kNone = 0xFFFFFFFF;
        DWORD call = ERROR_SUCCESS;
        std::uint32_t outcome = faxspool::kJobHeld;
        std::wstring why;
        // The first print was answered that its outcome is awaited, with this text; the outcome is
        // then the print's that faxportd's release starts.
        std::wstring awaited;
    };
    // The job's bytes come from `feed`, which writes them into the descriptor it is given and
    // closes it (on a thread of its own).
    Outcome print(std::uint32_t id, const std::wstring& title, const std::function<void(int)>& feed,
                  const std::wstring& options = L"", const std::wstring& port = kPort,
                  const std::wstring& user = L"root", bool watched = true)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return {};
        std::thread writer([&feed, w = fds[1]] { feed(w); });
        // The fax monitor of the job's owner asks about the job while it prints, as it does in a
        // session: a job that asks before it is sent waits for one. Its first ask is made before the
        // job is submitted, so a test's fake clock, which ends the port's wait for it at once, cannot
        // run out before the monitor came; later asks follow in real time.
        // Once the port hands it a fax that asks before it is sent, its user chooses in Fax Options.
        std::atomic<bool> ended{false}, asked{false};
        asked = !watched;
        std::thread monitor([this, &ended, &asked, id, port, watched] {
            bool shown = false;
            while (!ended && watched) {
                std::string r(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
                PutU32(r, 0, faxpipe::FAXWATCH_CMD_GET_JOB_INFO);
                PutU32(r, 4, id);
                faxpipe::SendPortPipeRequest(nullptr, port.c_str(), r.data(), reply.data(), kTimeout);
                asked = true;
                if (!shown && GetU32(reply, 4) == 2 &&
                    (GetU32(reply, 20) & faxdrv::FAXPARAM_ASK_BEFORE_SEND) && GetU32(reply, 24) == S_OK &&
                    GetU32(reply, 16) != 0) {
                    shown = true;
                    if (faxOptions)
                        faxOptions(GetU32(reply, 16));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        while (!asked)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        struct Join {
            std::atomic<bool>& ended;
            std::thread& monitor;
            ~Join()
            {
                ended = true;
                monitor.join();
            }
        } join{ended, monitor};
        std::string reply;
        Outcome o;
        o.call = faxspool::SpoolCall(faxspool::SpoolWriter()
                                         .u32(faxspool::kSpoolSubmitJob)
                                         .text(port)
                                         .text(L"fax")
                                         .u32(id)
                                         .text(user)
                                         .text(title)
                                         .text(L"localhost")
                                         .text(options)
                                         .data(),
                                     reply, fds[0], 600000);
        ::close(fds[0]);
        writer.join();
        faxspool::SpoolReader r(reply);
        o.outcome = r.u32();
        o.why = r.text();
        // A submit that got no answer has no outcome, never one read as sent from an empty reply.
        if (o.call != ERROR_SUCCESS || !r.ok()) {
            o.outcome = Outcome::kNone;
            o.why = L"faxportd gave the submit no answer (error " + std::to_wstring(o.call) + L")";
        }
        if (o.outcome != faxspool::kJobAwaited)
            return o;
        // Held in the scheduler until the port's follow ends; then printed again, as faxportd's
        // release has the scheduler do, and ended as the follow did.
        for (int i = 0; i < 60000 && following(id, port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Outcome again = print(id, title, feed, options, port, user, watched);
        again.awaited = o.why;
        return again;
    }
    // Whether the port follows the job's outcome still.
    bool following(std::uint32_t id, const std::wstring& port = kPort)
    {
        FaxPort* p = this->port(port.c_str());
        if (!p)
            return false;
        for (const PortJobRecord& r : p->JobsCopy())
            if (r.printJobId == id)
                return r.following;
        return false;
    }
    Outcome print(std::uint32_t id, const std::wstring& title, const std::string& bytes,
                  const std::wstring& options = L"", bool watched = true)
    {
        return print(
            id, title,
            [bytes](int fd) {
                std::size_t at = 0;
                while (at < bytes.size()) {
                    const ssize_t n =
                        ::write(fd, bytes.data() + at, std::min<std::size_t>(4096, bytes.size() - at));
                    if (n <= 0)
                        break;
                    at += static_cast<std::size_t>(n);
                }
                ::close(fd);
            },
            options, kPort, L"root", watched);
    }

    // What the user does in Fax Options once the fax monitor that print() runs is shown the fax (it
    // runs on the monitor's thread): the job ends with that choice.
    std::function<void(std::uint32_t fax)> faxOptions;

private:
    FaxPortDaemon daemon_;
    std::thread thread_;
    bool started_ = false;
};

} // namespace porttest
