// The device jobs the fax tray follows: one record per job, the list ordered by print server, the
// questions the poll asks of it and the registry store in which the list outlives a run.
#pragma once

#include <faxcommon/JobStatus.h>
#include <plat/registry.h>

#include <cstdint>
#include <map>
#include <string>

namespace faxbeacon {

inline constexpr wchar_t kLocalServer[] = L"\\\\.";
inline constexpr wchar_t kDefaultPrinter[] = L"CALDER PC Fax";
inline constexpr wchar_t kDefaultPort[] = L"CALDER PC Fax Port";
inline constexpr std::uint32_t kJobChecking = faxutil::kJobStateChecking;
// The user's store of the followed jobs, one subkey "00", "01", ... per job.
inline constexpr wchar_t kTrackJobsKey[] = L"SOFTWARE\\CALDER\\PC Fax\\FaxBeacon\\TrackJobs";

struct TrackedJob {
    TrackedJob() = default;
    // A new job: empty texts take their defaults; the state is 23, the message empty.
    TrackedJob(std::uint32_t jobId, const std::wstring& printer, const std::wstring& server,
               const std::wstring& port);

    std::uint32_t JobID = 0;
    std::uint32_t JobStatus = kJobChecking;
    std::wstring ServerName;
    std::wstring PrinterName;
    std::wstring PortName;
    std::wstring Message;
};

// By server name (ordinal order); the jobs of one server in the order they were inserted.
using TrackedJobList = std::multimap<std::wstring, TrackedJob>;
// Distinct (server, port) pairs in the order they were found.
using ServerPortList = std::multimap<std::wstring, std::wstring>;

using faxutil::ClassifyJobStatus;
// A job whose state is final: no later journal will change it.
bool IsJobCompleted(const TrackedJob& job);
// Among the jobs of exactly that server, the first with that id; the list's end when none.
TrackedJobList::iterator FindTrackedJob(TrackedJobList& list, const std::wstring& server,
                                        std::uint32_t jobId);
// The distinct (server, port) pairs of the jobs not completed; true when there is one.
bool CollectServerPorts(const TrackedJobList& list, ServerPortList& pairs);

// Replaces the list by the stored jobs, up to the first subkey missing or without a Message.
void LoadTrackedJobs(TrackedJobList& list);
// Replaces the stored jobs by the list's jobs not completed, numbered from "00" in list order, in one
// change of the store. False when the store could not be written (a full disk): the jobs stored
// before stay as they were, and the journal tells of it, as the tray may be ending unseen.
bool SaveTrackedJobs(const TrackedJobList& list);
// One stored job: false when its Message cannot be read. Values of another type leave their field
// as it was (0 or empty).
bool ReadTrackedJob(HKEY key, TrackedJob& job);
// The subkey name of the n-th stored job: "00" ... "99", "100" ...
std::wstring TrackedJobKeyName(unsigned n);

} // namespace faxbeacon
