#include "faxcommon/StoredFax.h"

#include "faxcommon/PipeClient.h"

#include <faxcore/FaxRecords.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace faxpipe {

bool ReadFaxJournal(std::vector<FaxJournalEntry>& entries, DWORD timeoutMs)
{
    entries.clear();
    std::string request(kRequestSize, '\0'), reply;
    PutU32(request, 0, FAXWATCH_CMD_GET_JOURNAL);
    if (FAILED(SendFaxRelayRequestLarge(nullptr, request.data(), &reply, timeoutMs)) || reply.size() < 4 ||
        GetU32(reply, 0) != sizeof(FaxJournalEntry) || (reply.size() - 4) % sizeof(FaxJournalEntry) != 0)
        return false;
    for (std::size_t at = 4; at < reply.size(); at += sizeof(FaxJournalEntry)) {
        FaxJournalEntry e;
        std::memcpy(&e, reply.data() + at, sizeof e);
        entries.push_back(e);
    }
    return true;
}

HRESULT DeleteJournalJobs(const std::vector<std::uint32_t>& jobIds, DWORD timeoutMs)
{
    std::string request(kRequestSize, '\0'), reply(kRequestSize, '\0');
    const std::size_t count = std::min<std::size_t>(jobIds.size(), 2047);
    PutU32(request, 0, FAXWATCH_CMD_FAX_DELETE_JOBS);
    PutU32(request, 8, static_cast<std::uint32_t>(count));
    std::memcpy(request.data() + 12, jobIds.data(), count * sizeof(std::uint32_t));
    return SendFaxRelayRequest(nullptr, request.data(), reply.data(), timeoutMs);
}

HRESULT DeleteStoredFax(std::uint32_t faxId, DWORD timeoutMs)
{
    std::vector<FaxJournalEntry> journal;
    std::vector<std::uint32_t> held;
    if (ReadFaxJournal(journal, timeoutMs))
        for (const FaxJournalEntry& e : journal)
            if (e.RefFaxID == faxId && e.JobState == JS_READY && held.size() < 2047)
                held.push_back(e.JobID);
    std::string request(kRequestSize, '\0'), reply(kRequestSize, '\0');
    HRESULT hr = S_OK;
    if (!held.empty())
        hr = DeleteJournalJobs(held, timeoutMs);
    if (SUCCEEDED(hr)) {
        request.assign(kRequestSize, '\0');
        PutU32(request, 0, FAXWATCH_CMD_DELETE_FAX);
        PutU32(request, 4, faxId);
        hr = SendFaxRelayRequest(nullptr, request.data(), reply.data(), timeoutMs);
    }
    return hr;
}

} // namespace faxpipe
