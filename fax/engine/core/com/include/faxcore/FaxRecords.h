// The fax and job records as they lie in the record files and cross the engine's interfaces, and the
// header of a record file: little-endian integers, UTF-16LE text in fixed arrays.
#pragma once

#include "plat/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The head both records begin with.
struct RecordHead {
    std::uint32_t RecordSize; // 5704 for a FaxRecord, 1240 for a JobRecord as stored
    std::uint32_t ID;         // JobID in job records; never 0 or 0xFFFFFFFF
    std::uint32_t LockProcessID;
    std::uint32_t LockThreadID;
    std::uint32_t LockObjectID;
    std::uint32_t LockCounter;
    std::uint32_t Flags;
};

// The cover-page block inside a fax record; also what the package takes as a cover page.
struct CoverPage {
    std::uint32_t size; // 2052
    char16_t szTo[256];
    char16_t szFrom[128];
    char16_t szDate[64];
    char16_t szSubject[64];
    char16_t szMessage[512];
};

struct FaxRecord {
    RecordHead head;
    std::int32_t State;          // 5 once a print job's pages are stored
    char16_t Receptionists[512]; // strings separated by NUL, ended by an empty one
    CoverPage Cover;
    char16_t ImageFile[256];   // the fax image file's full path
    std::uint32_t HostAddress; // IPv4 of the submitting computer, network byte order
    char16_t szDomain[260];
    char16_t szUser[260];
    char16_t szComputer[260];
    char16_t szDocument[260];
};

// Six u16: year, month, day, hour, minute, second.
struct RecordTime {
    std::uint16_t year, month, day, hour, minute, second;
};

struct JobRecord {
    RecordHead head;
    std::int32_t JobState;
    std::uint32_t RefFaxID;
    std::int32_t ErrorCode;
    std::int32_t TotalPages;
    std::int32_t SentPages;
    char16_t szRecipient[512]; // number, tab, name
    RecordTime TimeDevStart;
    RecordTime TimeDevElapsed;
    RecordTime TimeReserved;
    RecordTime TimePCStart;
    std::uint8_t DeviceAddress[40]; // IPv4, IPv6 or "VID_%.4X&PID_%.4X"; all 0xFF: none
    char16_t szDeviceModel[40];
};

struct RecordFileHeader {
    std::uint32_t HeaderSize; // 24
    std::uint32_t LastID;     // the identifier most recently handed out
    std::uint32_t LockProcessID;
    std::uint32_t LockThreadID;
    std::uint32_t LockObjectID;
    std::uint32_t LockCounter;
};

#pragma pack(pop)

static_assert(sizeof(RecordHead) == 28);
static_assert(offsetof(RecordHead, LockProcessID) == 8 && offsetof(RecordHead, Flags) == 24);
static_assert(sizeof(CoverPage) == 2052);
static_assert(offsetof(CoverPage, szFrom) == 516 && offsetof(CoverPage, szDate) == 772);
static_assert(offsetof(CoverPage, szSubject) == 900 && offsetof(CoverPage, szMessage) == 1028);
static_assert(sizeof(FaxRecord) == 5704);
static_assert(offsetof(FaxRecord, State) == 28 && offsetof(FaxRecord, Receptionists) == 32);
static_assert(offsetof(FaxRecord, Cover) == 1056 && offsetof(FaxRecord, ImageFile) == 3108);
static_assert(offsetof(FaxRecord, HostAddress) == 3620 && offsetof(FaxRecord, szDomain) == 3624);
static_assert(offsetof(FaxRecord, szUser) == 4144 && offsetof(FaxRecord, szComputer) == 4664);
static_assert(offsetof(FaxRecord, szDocument) == 5184);
static_assert(sizeof(JobRecord) == 1240);
static_assert(offsetof(JobRecord, JobState) == 28 && offsetof(JobRecord, RefFaxID) == 32);
static_assert(offsetof(JobRecord, ErrorCode) == 36 && offsetof(JobRecord, TotalPages) == 40);
static_assert(offsetof(JobRecord, SentPages) == 44 && offsetof(JobRecord, szRecipient) == 48);
static_assert(offsetof(JobRecord, TimeDevStart) == 1072 && offsetof(JobRecord, TimeDevElapsed) == 1084);
static_assert(offsetof(JobRecord, TimeReserved) == 1096 && offsetof(JobRecord, TimePCStart) == 1108);
static_assert(offsetof(JobRecord, DeviceAddress) == 1120 && offsetof(JobRecord, szDeviceModel) == 1160);
static_assert(sizeof(RecordFileHeader) == 24);

inline constexpr std::uint32_t FAX_RECORD_SIZE = sizeof(FaxRecord);
inline constexpr std::uint32_t JOB_RECORD_SIZE = sizeof(JobRecord);
inline constexpr std::uint32_t RECORD_FILE_HEADER_SIZE = sizeof(RecordFileHeader);

// Flags bits.
inline constexpr std::uint32_t RECORD_DELETED = 0x1;
inline constexpr std::uint32_t RECORD_HIGH_QUALITY = 0x2;
inline constexpr std::uint32_t JOB_DEVICE_USB = 0x4;
inline constexpr std::uint32_t JOB_DEVICE_IPV4 = 0x8;
inline constexpr std::uint32_t FAX_RECEIVED = 0x8;
inline constexpr std::uint32_t JOB_DEVICE_IPV6 = 0x10;
// The device answered the job's end: it holds the whole job, and its own report tells the rest.
inline constexpr std::uint32_t JOB_TAKEN_BY_DEVICE = 0x20;
// A fax whose pages were never stored (its print run was given up before its end): its jobs tell of
// it in the journal; nothing shows or sends it.
inline constexpr std::uint32_t FAX_NOT_STORED = 0x10;
// A server's end cut the job's send off (it failed so): a later send of its fax to its recipient
// takes its place.
inline constexpr std::uint32_t JOB_CUT_BY_END = 0x40;

// JobState values.
enum JobState : std::int32_t {
    // Stored and held for its user, who has not confirmed the send yet; a send of its fax to its
    // recipient takes its place.
    JS_READY = 5,
    JS_RECEIVED = 20,
    JS_SENDING = 23,
    JS_SENT = 24,
    JS_FAILED = 25,
    JS_CANCELED = 26,
    JS_STOPPED = 27,
    JS_NO_ANSWER = 28,
    JS_LINE_ERROR = 29,
    JS_MEMORY_FULL = 30,
    JS_LINE_BUSY = 31,
    JS_AUTH_FAILED = 32,
    JS_NO_PERMISSION = 33,
    JS_QUOTA_EXCEEDED = 34,
    JS_DEVICE_BLOCKED = 35,
    // The device refused the number (its result 39).
    JS_PERMISSION_FAIL = 39,
    JS_NOT_COMPLETED = 0x100,
};
