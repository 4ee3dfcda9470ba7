// The journal's records.
#include "JournalEntry.h"

#include <QTimeZone>

#include <algorithm>
#include <cstring>

QDateTime JournalEntry::TimeUtc() const
{
    const QDate date(faxpipe::GetU16(raw, 8), faxpipe::GetU16(raw, 10), faxpipe::GetU16(raw, 14));
    const QTime time(faxpipe::GetU16(raw, 16), faxpipe::GetU16(raw, 18), faxpipe::GetU16(raw, 20));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

bool ParseJournalReply(const std::string& reply, std::vector<JournalEntry>& entries)
{
    entries.clear();
    if (reply.size() < 4)
        return false;
    const std::size_t size = faxpipe::GetU32(reply, 0);
    if (reply.size() == 4)
        return true;
    // Entries smaller than the oldest record, or bytes that are no whole entries, are no journal.
    if (size < JournalEntry::kShortSize || (reply.size() - 4) % size != 0)
        return false;
    const std::size_t count = (reply.size() - 4) / size;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        JournalEntry e;
        std::memcpy(e.raw.data(), reply.data() + 4 + i * size, std::min(size, JournalEntry::kSize));
        if (size == JournalEntry::kShortSize)
            faxpipe::PutText16(e.raw, 216, 520, std::wstring(1, wchar_t(0xFFFE)));
        entries.push_back(std::move(e));
    }
    return true;
}
