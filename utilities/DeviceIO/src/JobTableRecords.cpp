#include "JobTableRecords.h"

#include <algorithm>
#include <cstdint>

#include "plat/text.h"

namespace qvrdevio {

namespace {

// The decimal number of the digits at the field's start, to the first other character.
std::uint64_t leadingDecimal(std::string_view field)
{
    std::uint64_t value = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

} // namespace

// Whole records, the host text compared whole.
void ReadJobTable(std::string_view bytes, const std::vector<std::string>& hosts,
                  std::vector<Alert::DevIO::_tabJOB>& jobs)
{
    for (std::size_t at = 0; at + kJobRecordBytes <= bytes.size(); at += kJobRecordBytes) {
        const std::string_view record = bytes.substr(at, kJobRecordBytes);
        std::string_view sender = record.substr(0, 15);
        sender = plat::trim(sender.substr(0, sender.find('\0')), " ");
        if (sender.empty() || std::find(hosts.begin(), hosts.end(), sender) == hosts.end())
            continue;
        Alert::DevIO::_tabJOB job;
        job.jobId = static_cast<std::uint32_t>(leadingDecimal(record.substr(15, 10)));
        job.status = static_cast<std::uint8_t>(leadingDecimal(record.substr(25, 4)));
        jobs.push_back(job);
    }
}

// Whole entries only, the empty ones skipped.
std::size_t ReadUsbJobTable(std::string_view bytes, std::vector<Alert::DevIO::_tabJOB>& jobs)
{
    std::size_t added = 0;
    for (std::size_t i = 0; i < kUsbJobEntries && (i + 1) * kUsbJobEntryBytes <= bytes.size(); ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + i * kUsbJobEntryBytes;
        if (p[4] == 0)
            continue;
        Alert::DevIO::_tabJOB job;
        job.jobId = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                    std::uint32_t(p[3]) << 24;
        job.status = p[4];
        jobs.push_back(job);
        ++added;
    }
    return added;
}

// States 1, 5 and 8 are pending.
bool NoPendingJob(const std::vector<Alert::DevIO::_tabJOB>& jobs)
{
    for (const Alert::DevIO::_tabJOB& job : jobs)
        if (job.status == 1 || job.status == 5 || job.status == 8)
            return false;
    return true;
}

} // namespace qvrdevio
