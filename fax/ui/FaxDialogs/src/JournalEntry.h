// One entry of the fax server's journal as the journal dialog keeps it: the 860-byte record in the
// server's layout, read by its fields' offsets.
#pragma once

#include <faxcommon/FaxPipeMessage.h>

#include <QDateTime>

#include <cstdint>
#include <string>
#include <vector>

struct JournalEntry {
    static constexpr std::size_t kSize = 860;
    // The first journal records had no document name: 216 bytes.
    static constexpr std::size_t kShortSize = 216;

    std::string raw = std::string(kSize, '\0');

    std::uint32_t Id() const { return faxpipe::GetU32(raw, 0); }
    std::uint32_t RefFaxId() const { return faxpipe::GetU32(raw, 4); }
    // The time in UTC; an invalid one when the record holds none.
    QDateTime TimeUtc() const;
    std::wstring User() const { return faxpipe::GetText16(raw, 24, 20); }
    std::wstring Computer() const { return faxpipe::GetText16(raw, 64, 20); }
    std::wstring Number() const { return faxpipe::GetText16(raw, 104, 50); }
    std::uint32_t Pages() const { return faxpipe::GetU32(raw, 204); }
    std::uint32_t State() const { return faxpipe::GetU32(raw, 208); }
    std::wstring Document() const { return faxpipe::GetText16(raw, 216, 260); }
    std::wstring Device() const { return faxpipe::GetText16(raw, 736, 40); }
    bool Usb() const { return static_cast<std::uint8_t>(raw[856]) == 1; }
};

// The entries of a GET_JOURNAL reply: its entry size, then entries of that size, each copied into
// a zeroed record (a 216-byte one gets the document name U+FFFE). False for a reply of less than the
// size, or whose entries are smaller than 216 bytes or not whole; a reply of the size alone is an
// empty journal.
bool ParseJournalReply(const std::string& reply, std::vector<JournalEntry>& entries);
