// The fax pipes' message format: a logical message travels as parts of at most 16384 bytes, each a
// 20-byte header and a slice of the message; most requests are the 8204-byte request block whose
// first word is the command.
#pragma once

#include <plat/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace faxpipe {

inline constexpr std::uint16_t kPipeMagic = 0xDADA;
inline constexpr std::size_t kPipeHeaderSize = 20;
inline constexpr std::size_t kPipeMessageSize = 16384;
inline constexpr std::size_t kPartPayloadSize = kPipeMessageSize - kPipeHeaderSize; // 16364
inline constexpr std::size_t kRequestSize = 8204;
inline constexpr std::size_t kRequestDataAt = 12;
inline constexpr std::size_t kRequestDataSize = 8192;
// The most a logical reply may hold, whatever its header claims. What a pipe server takes is bounded
// by its own requests (faxcommon/PipeServer.h).
inline constexpr std::size_t kMaxLogicalMessage = 256u << 20;

// The header in front of every part, as it lies on the pipe (little-endian).
struct FaxPipeHeader {
    std::uint16_t magic = kPipeMagic;
    std::uint16_t headerLength = kPipeHeaderSize;
    std::uint16_t sequence = 0;
    std::uint16_t payloadLength = 0;
    std::uint32_t partIndex = 0;
    std::uint32_t partCount = 1;
    std::uint32_t status = 0;
};
static_assert(sizeof(FaxPipeHeader) == kPipeHeaderSize);

// The command codes of the request block's first word.
enum FaxPipeCommand : std::uint32_t {
    FAXWATCH_CMD_GET_JOB_INFO = 2,
    FAXWATCH_CMD_GET_PORT_INFO = 3,
    FAXWATCH_CMD_SET_PORT_INFO = 4,
    FAXWATCH_CMD_CANCEL_JOB = 5,
    FAXWATCH_CMD_MODIFY_DEVMODE = 6,
    FAXWATCH_CMD_FAX_START_SEND = 7,
    FAXWATCH_CMD_FAX_QUERY_PROGRESS = 8,
    FAXWATCH_CMD_FAX_CANCEL_SEND = 9,
    FAXWATCH_CMD_GET_JOURNAL = 10,
    FAXWATCH_CMD_FAX_START_QUERY_JOURNAL = 11,
    FAXWATCH_CMD_GET_IMAGE = 12,
    FAXWATCH_CMD_SET_IMAGE = 13,
    FAXWATCH_CMD_FAX_START_RESEND = 14,
    FAXWATCH_CMD_FAX_DELETE_JOBS = 15,
    FAXWATCH_CMD_PROCESS_JOB = 16,
    FAXBEACON_CMD_ADD_JOBS = 17,
    FAXWATCH_CMD_ADD_RECEIVED_FAX = 18,
    FAXWATCH_CMD_DELETE_FAX = 19,
    FAXWATCH_CMD_CHECK_CONNECTION = 20,
    FAXWATCH_CMD_GET_IMAGE_SECURE = 21,
    FAXWATCH_CMD_SET_IMAGE_SECURE = 22,
    FAXWATCH_CMD_CHECK_CREDENTIALS = 23,
    FAXWATCH_CMD_SET_JOB_CREDENTIALS = 24,
    FAXWATCH_CMD_FAX_QUERY_CHANGES = 25,
    FAXWATCH_CMD_PROCESS_JOB_2 = 26,
    FAXWATCH_CMD_CHECK_JOB_CREDENTIALS_2 = 27,
    FAXWATCH_CMD_SET_JOB_CREDENTIALS_2 = 28,
    FAXWATCH_CMD_GET_PORT_INFO_2 = 29,
    FAXWATCH_CMD_SET_PORT_INFO_2 = 30,
    // A stored fax held for its user (START_SEND's layout): its jobs wait in the journal.
    FAXWATCH_CMD_FAX_HOLD_FOR_USER = 31,
    // A fax the port gave up before it was stored (its print run ended before its end): one job of
    // it in the journal, cancelled (the layout below).
    FAXWATCH_CMD_ADD_CANCELLED_FAX = 32,
};

// At offset 8 of a GET_JOB_INFO request: the caller is the print run that printed the job (a
// compound fax's header, or one of its documents), which the port then follows: a run that ended
// before its end marker is given up, the documents it named with it.
inline constexpr std::uint32_t kAskedByItsRun = 1;

// At this offset of a hold request (FAX_HOLD_FOR_USER): the fax's page count, which its Ready
// entries show (0: not known).
inline constexpr std::size_t kHoldPagesAt = 2424;

// A cancelled-fax request (ADD_CANCELLED_FAX): the texts at PROCESS_JOB_2's offsets (machine 540,
// account 1060, printer 1580, document 2100, 260 units each), the recipients as a send block
// holds them (1500 bytes), the pages it had and a short reason (40 units). The reply's offset 4
// is the job made.
inline constexpr std::size_t kCancelledRecipientsAt = 2620;
inline constexpr std::size_t kCancelledPagesAt = 4120;
inline constexpr std::size_t kCancelledReasonAt = 4124;

// At offset 4 of an intake request (PROCESS_JOB, PROCESS_JOB_2): the same intake was asked of a
// server that ended without answering.
inline constexpr std::uint32_t kIntakeAskedBefore = 1;
// The sender ended after it asked this intake, before it kept the answer: a copy stored of the same
// data for it within the seconds given at offset 8 is the fax.
inline constexpr std::uint32_t kIntakeSenderEnded = 2;

// The answer to a start (FAX_START_SEND) of a fax a send of which is already queued or under way:
// the fax is not sent twice.
inline constexpr HRESULT kSendUnderWay = HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);

// The command's name as the traces write it; "UNKNOWN COMMAND" outside 2..32.
const char* FaxPipeCommandName(std::uint32_t command);

// The module's sequence counter: each logical message sent takes the next value.
std::atomic<std::uint32_t>& FaxPipeSequenceCounter();
std::uint32_t NextFaxPipeSequence();

// Little-endian fields of a byte buffer (the caller keeps within its size).
std::uint16_t GetU16(std::string_view bytes, std::size_t at);
std::uint32_t GetU32(std::string_view bytes, std::size_t at);
void PutU16(std::string& bytes, std::size_t at, std::uint16_t value);
void PutU32(std::string& bytes, std::size_t at, std::uint32_t value);
// A UTF-16 text of at most `units` units at the offset, up to its terminator or the buffer's end.
std::wstring GetText16(std::string_view bytes, std::size_t at, std::size_t units);
// Writes a text as UTF-16 into a field of `fieldBytes` bytes, cut so that its terminator stays;
// the rest of the field is zero.
void PutText16(std::string& bytes, std::size_t at, std::size_t fieldBytes, const std::wstring& text);

// The header at the start of a part (at least 20 bytes), and back.
FaxPipeHeader ReadPipeHeader(std::string_view part);
void WritePipeHeader(std::string& part, const FaxPipeHeader& header);

// The parts of a logical message with the status in every header, all of one sequence number: each
// header and its payload (16364 bytes in all but the last, the rest in the last; one empty part for
// an empty message).
std::vector<std::string> BuildPipeMessageParts(std::string_view message, HRESULT status, std::uint32_t sequence);
// How many parts carry a message of the size (one for an empty message).
std::uint32_t PipePartCount(std::uint64_t size);
// Part `index` of `count` of a message, its payload given, into `part` (its room kept).
void BuildPipeMessagePart(std::string& part, std::string_view payload, HRESULT status, std::uint32_t sequence,
                          std::uint32_t index, std::uint32_t count);
// An error-only reply: one 20-byte part carrying the status, with a new sequence number.
std::string ErrorOnlyReply(HRESULT status);

// Gathers the parts of one logical message as they arrive, checking each header against what was
// received and against the size the first part announced (payload length times part count, bounded
// by `limit`). Never reads or writes beyond either.
class PipePartReader {
public:
    explicit PipePartReader(std::size_t limit = kMaxLogicalMessage) : limit_(limit) {}
    // A reader that checks and counts the parts without keeping them: after each add, the part's
    // payload is lastPayload(), for a caller that takes the message as it comes.
    static PipePartReader Passing(std::size_t limit);

    enum class Step { More, Done, Failed };
    // Takes the next pipe message as it was received. Failed: error() tells why (E_FAIL for a
    // malformed part, E_OUTOFMEMORY for a message larger than the limit).
    Step add(std::string_view part);

    bool started() const { return count_ != 0; }
    HRESULT error() const { return error_; }
    // The first part's header.
    const FaxPipeHeader& first() const { return first_; }
    // The status the parts' headers carry: the first failure among them, else the first part's.
    HRESULT status() const { return status_; }
    // The logical message gathered so far (whole once add answered Done).
    std::string& message() { return message_; }
    // The size the first part announced (its payload length times the part count).
    std::uint64_t announced() const { return capacity_; }
    // The payload of the part taken last (a passing reader's; valid until the part goes).
    std::string_view lastPayload() const { return last_; }

private:
    Step fail(HRESULT hr);

    std::size_t limit_;
    bool keep_ = true;
    FaxPipeHeader first_;
    std::uint32_t count_ = 0; // parts taken
    std::size_t capacity_ = 0;
    std::size_t taken_ = 0; // payload bytes taken
    std::string_view last_;
    HRESULT error_ = S_OK;
    HRESULT status_ = S_OK;
    std::string message_;
};

} // namespace faxpipe
