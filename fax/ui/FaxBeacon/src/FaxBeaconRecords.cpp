// The fax tray's pipe records.
#include "FaxBeaconRecords.h"

#include <cstring>

namespace faxbeacon {

bool ReadAddJobRequest(std::string_view message, std::uint32_t& jobId, std::wstring& printer)
{
    FaxBeaconRequest r;
    if (message.size() < sizeof r)
        return false;
    std::memcpy(&r, message.data(), sizeof r);
    if (r.Command != kAddJobsCommand)
        return false;
    jobId = r.JobID;
    printer = FieldText(r.Text);
    return true;
}

std::string BuildJournalRequest(std::wstring_view port)
{
    FaxBeaconRequest r{};
    r.Command = kGetJournalCommand;
    SetFieldText(r.Text, port);
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

bool ReadJournalReply(std::string_view reply, std::vector<FaxJournalEntry>& entries)
{
    entries.clear();
    if (reply.size() < 4)
        return false;
    std::uint32_t size = 0;
    std::memcpy(&size, reply.data(), 4);
    if (size < sizeof(FaxJournalEntry))
        return false;
    const std::size_t count = (reply.size() - 4) / size;
    entries.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(&entries[i], reply.data() + 4 + i * static_cast<std::size_t>(size),
                    sizeof(FaxJournalEntry));
    return true;
}

} // namespace faxbeacon
