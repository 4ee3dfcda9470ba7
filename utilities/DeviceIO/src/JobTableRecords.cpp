#include "JobTableRecords.h"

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
void ReadJobTable(std::string_view bytes, std::string_view host, std::vector<Alert::DevIO::_tabJOB>& jobs)
{
    if (host.empty())
        return;
    for (std::size_t at = 0; at + kJobRecordBytes <= bytes.size(); at += kJobRecordBytes) {
        const std::string_view record = bytes.substr(at, kJobRecordBytes);
        std::string_view sender = record.substr(0, 15);
        sender = sender.substr(0, sender.find('\0'));
        if (plat::trim(sender, " ") != host)
            continue;
        Alert::DevIO::_tabJOB job;
        job.jobId = static_cast<std::uint32_t>(leadingDecimal(record.substr(15, 10)));
        job.status = static_cast<std::uint8_t>(leadingDecimal(record.substr(25, 4)));
        jobs.push_back(job);
    }
}

} // namespace qvrdevio
