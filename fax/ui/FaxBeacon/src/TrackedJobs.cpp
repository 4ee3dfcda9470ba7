// The followed device jobs and their store.
#include "TrackedJobs.h"

#include <plat/registry.h>

#include <cstdio>
#include <syslog.h>
#include <vector>

namespace faxbeacon {

TrackedJob::TrackedJob(std::uint32_t jobId, const std::wstring& printer, const std::wstring& server,
                       const std::wstring& port)
    : JobID(jobId), ServerName(server.empty() ? kLocalServer : server),
      PrinterName(printer.empty() ? kDefaultPrinter : printer), PortName(port.empty() ? kDefaultPort : port)
{
}

bool IsJobCompleted(const TrackedJob& job)
{
    // A job the server tries again is not finished: it is followed to its outcome.
    return (ClassifyJobStatus(job.JobStatus) & 0xFF) != 0;
}

TrackedJobList::iterator FindTrackedJob(TrackedJobList& list, const std::wstring& server, std::uint32_t jobId)
{
    auto [it, end] = list.equal_range(server);
    for (; it != end; ++it)
        if (it->second.JobID == jobId)
            return it;
    return list.end();
}

bool CollectServerPorts(const TrackedJobList& list, ServerPortList& pairs)
{
    pairs.clear();
    for (const auto& [server, job] : list) {
        if (IsJobCompleted(job))
            continue;
        bool known = false;
        for (auto [it, end] = pairs.equal_range(server); it != end && !known; ++it)
            known = it->second == job.PortName;
        if (!known)
            pairs.emplace(server, job.PortName);
    }
    return !pairs.empty();
}

std::wstring TrackedJobKeyName(unsigned n)
{
    wchar_t name[16];
    std::swprintf(name, 16, L"%02u", n);
    return name;
}

namespace {

constexpr DWORD kValueBytes = 4096;

void readNumber(HKEY key, const wchar_t* name, std::uint32_t& field)
{
    DWORD type = 0, value = 0, size = sizeof value;
    if (plat::regQueryValue(key, name, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof value)
        field = value;
}

bool readText(HKEY key, const wchar_t* name, std::wstring& field)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (plat::regQueryValue(key, name, &type, data) != ERROR_SUCCESS || data.size() > kValueBytes)
        return false;
    if (type == REG_SZ) {
        std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
        if (const auto zero = text.find(L'\0'); zero != std::wstring::npos)
            text.resize(zero);
        field = text;
    }
    return true;
}

plat::RegValueData numberValue(const wchar_t* name, std::uint32_t value)
{
    plat::RegValueData v;
    v.name = name;
    v.type = REG_DWORD;
    v.data.assign(reinterpret_cast<const BYTE*>(&value),
                  reinterpret_cast<const BYTE*>(&value) + sizeof value);
    return v;
}

plat::RegValueData textValue(const wchar_t* name, const std::wstring& text)
{
    return {name, REG_SZ, plat::regStringBytes(text)};
}

} // namespace

bool ReadTrackedJob(HKEY key, TrackedJob& job)
{
    job = TrackedJob();
    job.JobStatus = 0;
    readNumber(key, L"JobID", job.JobID);
    readNumber(key, L"JobStatus", job.JobStatus);
    readText(key, L"ServerName", job.ServerName);
    readText(key, L"PortName", job.PortName);
    readText(key, L"PrinterName", job.PrinterName);
    return readText(key, L"Message", job.Message);
}

void LoadTrackedJobs(TrackedJobList& list)
{
    list.clear();
    plat::RegKey store;
    if (store.open(HKEY_CURRENT_USER, kTrackJobsKey, KEY_READ) != ERROR_SUCCESS)
        return;
    for (unsigned n = 0;; ++n) {
        plat::RegKey sub;
        if (sub.open(store.handle(), TrackedJobKeyName(n), KEY_READ) != ERROR_SUCCESS)
            break;
        TrackedJob job;
        if (!ReadTrackedJob(sub.handle(), job))
            break;
        list.emplace(job.ServerName, std::move(job));
    }
}

bool SaveTrackedJobs(const TrackedJobList& list)
{
    std::vector<plat::RegSubKeyData> jobs;
    for (const auto& [server, job] : list) {
        if (IsJobCompleted(job))
            continue;
        plat::RegSubKeyData sub;
        sub.name = TrackedJobKeyName(static_cast<unsigned>(jobs.size()));
        sub.values = {numberValue(L"JobID", job.JobID),         numberValue(L"JobStatus", job.JobStatus),
                      textValue(L"ServerName", job.ServerName), textValue(L"PrinterName", job.PrinterName),
                      textValue(L"PortName", job.PortName),     textValue(L"Message", job.Message)};
        jobs.push_back(std::move(sub));
    }
    const LONG rc = plat::regReplaceKey(HKEY_CURRENT_USER, kTrackJobsKey, {}, jobs);
    if (rc == ERROR_SUCCESS)
        return true;
    ::syslog(
        LOG_ERR,
        "fax tray: the %zu fax jobs it follows could not be saved (error %ld); the list saved before stays",
        jobs.size(), static_cast<long>(rc));
    return false;
}

} // namespace faxbeacon
