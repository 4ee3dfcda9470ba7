#include "alertcore/JobTable.h"

#include <algorithm>

namespace Alert {

namespace {

// The decimal number of the digits; false when one is not a digit.
bool decimal(std::string_view digits, std::uint32_t& value)
{
    std::uint64_t v = 0;
    for (char c : digits) {
        if (c == ' ' || c == '\0')
            continue;
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > 0xFFFFFFFFu)
            return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

} // namespace

// Whole 29-byte records only; a host must be one of the addresses exactly, never a longer one.
std::vector<_tabJOB> JobTable::ReadNetwork(std::string_view bytes, const std::vector<std::string>& addresses)
{
    std::vector<_tabJOB> jobs;
    for (std::size_t at = 0; at + kNetworkRecord <= bytes.size(); at += kNetworkRecord) {
        std::string_view record = bytes.substr(at, kNetworkRecord);
        std::string_view host = record.substr(0, 15);
        std::size_t first = host.find_first_not_of(std::string_view(" \0", 2));
        if (first == std::string_view::npos)
            continue;
        host = host.substr(first, host.find_last_not_of(std::string_view(" \0", 2)) - first + 1);
        if (std::find(addresses.begin(), addresses.end(), host) == addresses.end())
            continue;
        _tabJOB job;
        if (decimal(record.substr(15, 10), job.jobNumber) && decimal(record.substr(25, 4), job.state))
            jobs.push_back(job);
    }
    return jobs;
}

// Up to 15 whole 5-byte entries.
std::vector<_tabJOB> JobTable::ReadUsb(std::string_view bytes)
{
    std::vector<_tabJOB> jobs;
    for (std::size_t i = 0; i < kUsbEntries && (i + 1) * kUsbEntry <= bytes.size(); ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + i * kUsbEntry;
        if (p[4] == 0)
            continue;
        jobs.push_back({std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                            std::uint32_t(p[3]) << 24,
                        p[4]});
    }
    return jobs;
}

// No job printing, waiting or held (states 1, 5 and 8).
bool JobTable::NoActiveJob(const std::vector<_tabJOB>& jobs)
{
    return std::none_of(jobs.begin(), jobs.end(),
                        [](const _tabJOB& j) { return j.state == 5 || j.state == 1 || j.state == 8; });
}

} // namespace Alert
