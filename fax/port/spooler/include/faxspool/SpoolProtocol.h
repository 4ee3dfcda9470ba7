// faxportd's socket: the local pipe "CALDER PC Fax Spooler", one request and one reply a
// connection. A message is an operation (or a result) and its fields: 32-bit little-endian numbers,
// texts (their UTF-8 length and bytes) and byte strings (their length and bytes), at most 64 KiB
// in all. A job's data travels as a descriptor beside the submit message.
#pragma once

#include <plat/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace faxspool {

inline constexpr wchar_t kSpoolerPipeName[] = L"\\\\.\\pipe\\CALDER PC Fax Spooler";
inline constexpr std::size_t kMaxSpoolMessage = 64 * 1024;
// How long a call waits for faxportd's answer.
inline constexpr std::uint64_t kSpoolCallMs = 120000;

enum SpoolOp : std::uint32_t {
    kSpoolSubmitJob = 1, // port, printer, job id, user, title, host, options; the data's descriptor
    kSpoolEnumPorts = 2, // -> count, names
    kSpoolGetJob = 3,    // printer, job id -> document, user, machine, status, device mode, job uuid
    kSpoolSetJob = 4,    // printer, job id, level, command, status[, status text]
    kSpoolXcvData = 5,   // object, desired access, command, input, output capacity -> status, needed, output
};

// A job's outcome in the submit reply: handed on, held with the reason, or not taken because
// faxportd is ending (its data untouched: the submit goes to the next faxportd).
// kJobCancelled: its user chose not to send the fax. kJobAwaited: the port let go of the job, its
// fax's outcome awaited (the device has the fax, or it waits in Fax Options): the job is held with
// the reason, its queue free, until faxportd releases it once that outcome is known; the job's next
// print then ends as the outcome was.
enum SpoolJobOutcome : std::uint32_t {
    kJobSent = 0,
    kJobHeld = 1,
    kJobRetry = 2,
    kJobCancelled = 3,
    kJobAwaited = 4
};

class SpoolWriter {
public:
    SpoolWriter& u32(std::uint32_t v);
    SpoolWriter& text(const std::wstring& v);
    SpoolWriter& bytes(std::string_view v);
    const std::string& data() const { return data_; }

private:
    std::string data_;
};

// Reads fields in order; a field past the end, a length beyond the message fails the reader, after which
// every field reads empty and ok() is false.
class SpoolReader {
public:
    explicit SpoolReader(std::string_view data) : data_(data) {}
    std::uint32_t u32();
    std::wstring text();
    std::string bytes();
    bool ok() const { return ok_; }
    // Whether every byte was read.
    bool done() const { return ok_ && at_ == data_.size(); }

private:
    std::optional<std::string_view> take(std::size_t n);

    std::string_view data_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// One exchange with faxportd: the request (with a descriptor when fd >= 0), the reply's bytes.
// ERROR_SUCCESS, or the pipe's error (ERROR_FILE_NOT_FOUND when faxportd is not running).
DWORD SpoolCall(const std::string& request, std::string& reply, int fd = -1,
                std::uint64_t timeoutMs = kSpoolCallMs);

// Whether the user may administer the fax ports: root, faxportd's own user, or a member of the
// group "lpadmin".
bool IsSpoolerAdmin(std::uint32_t uid);

} // namespace faxspool
