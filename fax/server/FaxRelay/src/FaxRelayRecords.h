// The fax server's records: the task of the worker, the journal entry it sends, the time stamps.
#pragma once

#include <faxcommon/FaxJournalEntry.h>

#include <plat/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace faxrelay {

// A platform time stamp of eight 16-bit fields, as the pipe and the registry carry it.
using SYSTEMTIME = faxpipe::FaxPipeTime;

// The current time in UTC from the process's clock.
SYSTEMTIME utcNow();
// A UTC time as milliseconds since the Unix epoch; false for a time that names no moment (a zero
// year, a month or day out of range).
bool systemTimeToMs(const SYSTEMTIME& t, std::int64_t& ms);
// The UTC time of milliseconds since the Unix epoch.
SYSTEMTIME msToSystemTime(std::int64_t ms);
// A local calendar time (year, month, day, hour, minute, second) in UTC; false when it names no
// moment.
bool localToUtc(int year, int month, int day, int hour, int minute, int second, SYSTEMTIME& out);

// One entry of the journal reply, 860 bytes as it crosses the pipe.
using faxpipe::FaxJournalEntry;

enum FaxTaskState : std::uint32_t { TASK_NONE = 0, TASK_QUEUED = 1, TASK_RUNNING = 2, TASK_DONE = 3 };
enum FaxTaskType : std::uint32_t { TASK_TYPE_NONE = 0, TASK_SEND = 1, TASK_RESEND = 2, TASK_QUERY_JOURNAL = 3 };

// One queued piece of work of the worker.
struct FaxRelayTask {
    std::uint32_t TaskID = 0;
    std::uint32_t FaxID = 0;
    std::uint32_t JobID = 0;
    bool HighQuality = false;
    std::uint32_t State = TASK_NONE;
    std::uint32_t Type = TASK_TYPE_NONE;
    bool CancelRequested = false;
    std::array<char, 1500> SendBlock{};
    std::wstring UserName; // the device account, kept only until the task runs
    std::wstring Password;
    bool GroupAccount = false;
    HRESULT Result = S_OK;
    std::wstring DeviceName;
    std::wstring Community;
    std::wstring JobList;
    std::vector<FaxJournalEntry> Journal;
    std::uint32_t OwnerUid = 0; // who asked for it: only that user (or the service's own) reads or cancels it
    // The server's bookkeeping: when the task ended, and when its owner first read its outcome
    // (0: not yet).
    std::uint64_t DoneAtMs = 0;
    std::uint64_t ReadAtMs = 0;
};

// One device job handed over and awaited: its last known state and when its device is asked next.
struct TrackEntry {
    std::uint32_t JobID = 0;
    std::wstring MFP;       // the device's name or address, at most 259 characters
    std::wstring Community; // the device's SNMP community (empty after a resend)
    std::uint32_t Status = 23;
    SYSTEMTIME TimeDownload;
    SYSTEMTIME TimeNextQuery;

    // Still awaited: neither 27 nor a completed state other than 23.
    bool pending() const
    {
        const std::uint32_t low = Status & 0xFF;
        return low != 27 && ((Status & 0x100) != 0 || low == 23);
    }
};

// Wipes a clear text in place and empties it.
void wipeText(std::wstring& text);

} // namespace faxrelay
