// The records the fax tray reads and writes on the fax pipes: its own add-job request and the
// journal request it sends to a fax server, laid out byte for byte as they cross the pipe
// (little-endian, UTF-16 text), and the reader of the server's journal reply.
#pragma once

#include <faxcommon/FaxJournalEntry.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace faxbeacon {

#pragma pack(push, 1)
// The 8204-byte request block of the tray pipe (add jobs) and of the journal request.
struct FaxBeaconRequest {
    std::uint32_t Command;
    std::uint32_t JobID; // the add-job request's device job; 0 in the journal request (the whole journal)
    std::uint32_t Reserved;
    char16_t Text[4096]; // the printer name, or the journal request's port name
};
#pragma pack(pop)
static_assert(sizeof(FaxBeaconRequest) == 8204);
static_assert(offsetof(FaxBeaconRequest, Text) == 12);

using faxpipe::FaxJournalEntry;
using faxpipe::FaxPipeTime;

inline constexpr std::uint32_t kAddJobsCommand = 17;
inline constexpr std::uint32_t kGetJournalCommand = 10;

// The text of a field, up to its terminator or the field's end.
template <std::size_t N> std::wstring FieldText(const char16_t (&field)[N])
{
    std::size_t n = 0;
    while (n < N && field[n] != 0)
        ++n;
    std::wstring out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t c = field[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && field[i + 1] >= 0xDC00 && field[i + 1] < 0xE000) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (field[i + 1] - 0xDC00)));
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}
// Writes the text into the field, cut so that its terminator stays; the rest of the field is zero.
template <std::size_t N> void SetFieldText(char16_t (&field)[N], std::wstring_view text)
{
    std::size_t at = 0;
    for (wchar_t wc : text) {
        const char32_t c = static_cast<char32_t>(wc);
        const std::size_t units = c > 0xFFFF ? 2 : 1;
        if (at + units >= N)
            break;
        if (units == 2) {
            field[at++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            field[at++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            field[at++] = static_cast<char16_t>(c);
        }
    }
    while (at < N)
        field[at++] = 0;
}

// The add-job request in a received message: false when the message is shorter than the block or
// carries another command. The printer name ends at its terminator or at the message's end.
bool ReadAddJobRequest(std::string_view message, std::uint32_t& jobId, std::wstring& printer);
// The journal request for a port.
std::string BuildJournalRequest(std::wstring_view port);
// The entries of a journal reply: its entry size (at least 860; the first 860 bytes of each are
// read), then the entries; the size alone is an empty journal. False for a reply shorter than the
// size or with a smaller entry size.
bool ReadJournalReply(std::string_view reply, std::vector<FaxJournalEntry>& entries);

} // namespace faxbeacon
