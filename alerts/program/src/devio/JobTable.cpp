#include "alertcore/JobTable.h"

#include <algorithm>

namespace Alert {

// Up to 15 whole 5-byte entries.
std::vector<_tabJOB> JobTable::ReadUsb(std::string_view bytes)
{
    std::vector<_tabJOB> jobs;
    for (std::size_t i = 0; i < kUsbEntries && (i + 1) * kUsbEntry <= bytes.size(); ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + i * kUsbEntry;
        if (p[4] == 0)
            continue;
        _tabJOB job;
        job.jobId = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                    std::uint32_t(p[3]) << 24;
        job.status = p[4];
        jobs.push_back(job);
    }
    return jobs;
}

// No job printing, waiting or held (states 1, 5 and 8).
bool JobTable::NoActiveJob(const std::vector<_tabJOB>& jobs)
{
    return std::none_of(jobs.begin(), jobs.end(),
                        [](const _tabJOB& j) { return j.status == 5 || j.status == 1 || j.status == 8; });
}

} // namespace Alert
