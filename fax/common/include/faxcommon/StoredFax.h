// The fax server's stored faxes as its clients see them: its journal, and the deletion of a stored
// fax that nothing was sent of.
#pragma once

#include "faxcommon/FaxJournalEntry.h"

#include <plat/types.h>

#include <cstdint>
#include <vector>

namespace faxpipe {

// The fax server's journal; false when it cannot be read.
bool ReadFaxJournal(std::vector<FaxJournalEntry>& entries, DWORD timeoutMs);

// Deletes the journal's jobs (those that hold a fax for its user); the result is the server's.
HRESULT DeleteJournalJobs(const std::vector<std::uint32_t>& jobIds, DWORD timeoutMs);

// Deletes a stored fax nothing was sent of, with the journal's jobs that hold it for its user (Ready);
// the server keeps a fax that other jobs still refer to. The result is the server's.
HRESULT DeleteStoredFax(std::uint32_t faxId, DWORD timeoutMs);

} // namespace faxpipe
