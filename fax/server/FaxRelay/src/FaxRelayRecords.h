// The fax server's records: the task of the worker, the journal entry it sends, the time stamps.
#pragma once

#include <plat/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace faxrelay {

// A platform time stamp of eight 16-bit fields, as the pipe and the registry carry it.
struct SYSTEMTIME {
    std::uint16_t wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0, wHour = 0, wMinute = 0, wSecond = 0,
                  wMilliseconds = 0;
};
static_assert(sizeof(SYSTEMTIME) == 16);

// The current time in UTC from the process's clock.
SYSTEMTIME utcNow();

// One entry of the journal reply, 860 bytes as it crosses the pipe.
#pragma pack(push, 1)
struct FaxJournalEntry {
    std::uint32_t JobID;
    std::uint32_t RefFaxID;
    SYSTEMTIME Time;
    char16_t UserName[20];
    char16_t ComputerName[20];
    char16_t Recipient[50];
    std::uint32_t TotalPages;
    std::uint32_t JobState;
    std::uint32_t ComputerAddress;
    char16_t DocumentName[260];
    char16_t DeviceText[40];
    std::uint8_t DeviceAddress[40];
    std::uint8_t DeviceKind;
    std::uint8_t Reserved[3];
};
#pragma pack(pop)
static_assert(sizeof(FaxJournalEntry) == 860);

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
};

// Wipes a clear text in place and empties it.
void wipeText(std::wstring& text);

} // namespace faxrelay
