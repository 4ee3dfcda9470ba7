// One entry of the fax server's journal reply as it crosses the pipe: 860 bytes, little-endian,
// UTF-16 text; the reply is a u32 entry size followed by the entries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace faxpipe {

// A time stamp of eight 16-bit fields, as the pipe and the registry carry it.
struct FaxPipeTime {
    std::uint16_t wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0, wHour = 0, wMinute = 0, wSecond = 0,
                  wMilliseconds = 0;
};
static_assert(sizeof(FaxPipeTime) == 16);

#pragma pack(push, 1)
struct FaxJournalEntry {
    std::uint32_t JobID;
    std::uint32_t RefFaxID;
    FaxPipeTime Time; // UTC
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
    std::uint8_t DeviceResult; // the device's result code of a job it ended, else zero
    std::uint8_t Reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(FaxJournalEntry) == 860);
static_assert(offsetof(FaxJournalEntry, Time) == 8);
static_assert(offsetof(FaxJournalEntry, Recipient) == 104);
static_assert(offsetof(FaxJournalEntry, JobState) == 208);
static_assert(offsetof(FaxJournalEntry, DeviceResult) == 857);

} // namespace faxpipe
