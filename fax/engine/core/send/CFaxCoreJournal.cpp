// The job journal: the device's notify report (fast) or TX report (slow) brought into the job
// records. A device knows a job by the low 16 bits of its identifier: each report entry goes to the
// newest job record with those bits, and a network notify entry only when this computer sent it.
#include "CFaxCore.h"
#include "EngineSupport.h"

#include "device/DeviceId.h"
#include "device/ISDeviceInfo.h"
#include "device/STCPDeviceInfo.h"
#include "device/SUSBDeviceInfo.h"
#include "discovery/SNetDeviceInfoFiller.h"
#include "discovery/SNetDiscovery.h"
#include "fax/SFaxReports.h"
#include "usb/SUSBDeviceFinder.h"

#include "plat/clock.h"
#include "plat/localaddresses.h"
#include "plat/secret.h"
#include "plat/text.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>

using namespace VeltorFramework;
using namespace VeltorFramework::FaxSDK;

namespace {

// The longest a journal query waits for the whole job file before it matches the device's jobs.
constexpr ULONG kJournalWalkLockMs = 5000;

// One entry of the device's job table.
struct DeviceJobEntry {
    std::uint8_t origin[6] = {};
    std::uint16_t jobId = 0;
    std::uint8_t state = 0;
    std::uint32_t completed = 0;
    std::uint8_t code = 0; // the device's result code
};

// The final state of each device result: the device ends no job in a state the journal does not
// tell (a result without its own state fails).
std::int32_t FinalState(FaxReportResult result)
{
    switch (result) {
    case NORMAL:
        return JS_SENT;
    case NO_ANSWER:
        return JS_NO_ANSWER;
    case LINE_ERROR:
        return JS_LINE_ERROR;
    case LINE_BUSY:
        return JS_LINE_BUSY;
    case STOP_PRESSED:
        return JS_STOPPED;
    case MEMORY_FULL:
        return JS_MEMORY_FULL;
    case PERMISSION_FAIL:
        return JS_PERMISSION_FAIL;
    default:
        return JS_FAILED;
    }
}

// The state of a notify entry: sending while a normal job is not completed.
std::uint8_t NotifyState(FaxReportResult result, bool completed)
{
    return static_cast<std::uint8_t>(result == NORMAL && !completed ? std::int32_t{JS_SENDING} : FinalState(result));
}

// The state and error code of a TX report entry: the device's own result code.
std::pair<std::int32_t, std::int32_t> TxState(FaxReportResult result, std::uint8_t code)
{
    return {FinalState(result), result == NORMAL ? 0 : code};
}

// Whether a job's state is an end: completed, and neither sending nor waiting to be sent.
bool IsFinal(std::int32_t state)
{
    const std::int32_t low = state & 0xFF;
    return (state & JS_NOT_COMPLETED) == 0 && low != 0 && low != JS_READY && low != JS_RECEIVED &&
           low != JS_SENDING;
}

// The state a device's report leaves a job in: a job its user cancelled as the device dialed ends
// cancelled, whatever the device then tells of the dropped call, unless it tells the fax sent; a
// job that ended never goes back to one in progress (one report of the device telling its end
// before the other).
std::int32_t ReportedState(std::int32_t recorded, std::int32_t reported)
{
    if (recorded == JS_CANCELED && reported != JS_SENT)
        return JS_CANCELED;
    return IsFinal(recorded) && !IsFinal(reported) ? recorded : reported;
}

// Whether a state ends the job as the device tells it: a final one, or stopped at the device.
bool EndsJob(std::int32_t state)
{
    return IsFinal(state) || (state & 0xFF) == JS_STOPPED;
}

// Whether an IPv4 origin is this computer's: none (0.0.0.0), a loopback address, or one of its
// interfaces' addresses.
bool OriginIsOurs(const std::uint8_t (&origin)[6])
{
    if ((origin[0] | origin[1] | origin[2] | origin[3]) == 0 || origin[0] == 127)
        return true;
    for (const plat::ResolvedAddress& a : plat::localAddresses(AF_INET)) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&a.address);
        if (a.family == AF_INET && std::memcmp(&in->sin_addr, origin, 4) == 0)
            return true;
    }
    return false;
}

// The entries of a notify report that this computer sent, as job table entries.
void ToTable(const std::vector<SFaxNotifyEntry>& report, std::vector<DeviceJobEntry>& table)
{
    for (const SFaxNotifyEntry& e : report) {
        if (!e.address.empty() && !OriginIsOurs(e.origin))
            continue;
        DeviceJobEntry entry;
        std::memcpy(entry.origin, e.origin, sizeof entry.origin);
        entry.jobId = e.jobId;
        entry.state = NotifyState(e.result, e.completed);
        entry.completed = e.completed ? 1 : 0;
        entry.code = e.result == NORMAL ? 0 : e.code;
        table.push_back(entry);
    }
}

// The first USB device (every kind) and its notify report.
HRESULT QueryUsbJobTable(std::vector<DeviceJobEntry>& table)
{
    std::vector<Common::USB::SUSBDeviceInfo> devices;
    USBSDK::SUSBDeviceFinder(31).collectDevices(devices);
    if (devices.empty())
        return E_FAIL;
    const Common::USB::SUSBDeviceInfo& device = devices.front();
    if (!Common::isFax2(device.getDeviceId()) && !Common::isFax3(device.getDeviceId()))
        return E_FE_NO_FAXNOTIFY;
    std::vector<SFaxNotifyEntry> report;
    if (getUsbNotifyReport(device, report) != SUCCESS)
        return E_FE_NO_FAXNOTIFY;
    ToTable(report, table);
    return S_OK;
}

// The network device by its address and its notify report, both asked with the community.
HRESULT QueryNetworkJobTable(const std::wstring& name, const std::wstring& community,
                             std::vector<DeviceJobEntry>& table)
{
    DiscoverySDK::SNetDiscovery discovery;
    discovery.setCommunity(SWString(community.c_str()));
    Common::Net::SNetDeviceInfo found;
    if (!discovery.findDeviceByIP(name.c_str(), found, DiscoverySDK::InfoDeviceId))
        return E_FE_DEVICE_IO_ERROR;
    if (!Common::isFax2(found.getDeviceId()) && !Common::isFax3(found.getDeviceId()))
        return E_FE_NO_FAXNOTIFY;
    const std::string ansi = plat::toCodePage(name);
    std::unique_ptr<Common::ISDeviceInfo> settings(
        CFaxCore::OpenDeviceSettings(ansi.c_str(), community.c_str()));
    auto* tcp = dynamic_cast<Common::Net::STCPDeviceInfo*>(settings.get());
    if (!tcp)
        return E_FAIL;
    SFaxNetReportSource source(*tcp);
    source.setCommunity(SWString(community.c_str()));
    std::vector<SFaxNotifyEntry> report;
    if (source.getNotifyReport(report) != SUCCESS)
        return E_FE_NO_FAXNOTIFY;
    ToTable(report, table);
    return S_OK;
}

// USB for no name, an empty one or exactly "USB"; otherwise the network device.
HRESULT GetDeviceJobTable(const BSTR& name, const std::wstring& community, std::vector<DeviceJobEntry>& table)
{
    table.clear();
    if (name.isNull() || name.str().empty() || name.str() == L"USB")
        return QueryUsbJobTable(table);
    return QueryNetworkJobTable(name.str(), community, table);
}

// What the notify table, read once on its first question, tells of the jobs a TX report ended.
class NotifyWord {
public:
    NotifyWord(const char* device, std::wstring community)
        : device_(device && *device ? plat::fromCodePage(device) : std::wstring()),
          community_(std::move(community))
    {
    }

    // The state the notify table gives the device's job (its first entry that ends it, else its last)
    // and its code, or nullopt when it lists no such job or the device has none; `readable` is false
    // when the table could not be read.
    std::optional<std::int32_t> StateOf(std::uint16_t jobId, std::uint8_t& code, bool& readable)
    {
        if (!read_) {
            read_ = true;
            hr_ = GetDeviceJobTable(device_.empty() ? BSTR() : BSTR(device_), community_, table_);
        }
        readable = SUCCEEDED(hr_) || hr_ == E_FE_NO_FAXNOTIFY;
        std::optional<std::int32_t> state;
        for (const DeviceJobEntry& e : table_) { // empty when it could not be read
            if (e.jobId != jobId)
                continue;
            state = e.state | (e.completed ? 0 : JS_NOT_COMPLETED);
            code = e.code;
            if (EndsJob(*state))
                break;
        }
        return state;
    }

private:
    std::wstring device_;
    std::wstring community_;
    bool read_ = false;
    HRESULT hr_ = S_OK;
    std::vector<DeviceJobEntry> table_;
};

// The current UTC time as a record time.
RecordTime UtcNow()
{
    const std::time_t seconds = static_cast<std::time_t>(plat::currentClock()->wallMs() / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    return {static_cast<std::uint16_t>(tm.tm_year + 1900), static_cast<std::uint16_t>(tm.tm_mon + 1),
            static_cast<std::uint16_t>(tm.tm_mday),        static_cast<std::uint16_t>(tm.tm_hour),
            static_cast<std::uint16_t>(tm.tm_min),         static_cast<std::uint16_t>(tm.tm_sec)};
}

} // namespace

// The newest job record for each low 16 bits that a device can report; received faxes are none.
// The walk holds the whole job file, as its storage calls require; a file another holder keeps
// past the bound matches no job this time (the next query asks again).
std::map<std::uint16_t, DWORD> CFaxCore::JobsByDeviceId()
{
    std::map<std::uint16_t, DWORD> jobs;
    if (FAILED(LockJobStorage(0, kJournalWalkLockMs)))
        return jobs;
    DWORD id = 0;
    JobRecord job{};
    for (HRESULT hr = GetFirstJobID(&id); hr == S_OK; hr = GetNextJobID(id, &id)) {
        if (FAILED(GetJobRecord(id, reinterpret_cast<LONG_PTR>(&job), JOB_RECORD_SIZE)) ||
            job.JobState == JS_RECEIVED)
            continue;
        DWORD& newest = jobs[static_cast<std::uint16_t>(id & 0xFFFF)];
        newest = std::max(newest, id);
    }
    UnlockJobStorage(0);
    return jobs;
}

// The job's record under a reservation of at most 1000 ms; the change given the record.
bool CFaxCore::UpdateJob(DWORD id, const std::function<void(JobRecord&)>& change)
{
    if (FAILED(LockJobStorage(id, 1000)))
        return false;
    JobRecord job{};
    bool ok = SUCCEEDED(GetJobRecord(id, reinterpret_cast<LONG_PTR>(&job), JOB_RECORD_SIZE));
    if (ok) {
        change(job);
        ok = SUCCEEDED(SetJobRecord(id, reinterpret_cast<LONG_PTR>(&job), JOB_RECORD_SIZE));
    }
    UnlockJobStorage(id);
    return ok;
}

// The notify report into the arrays (while they hold it) and the job records.
HRESULT CFaxCore::QueryJournalFast(const BSTR& bstrDeviceName, ULONG* pdwJobIDs, ULONG* pdwStates,
                                   ULONG* pdwCount)
{
    if (!pdwCount || (*pdwCount && (!pdwJobIDs || !pdwStates)))
        return E_INVALIDARG;
    const ULONG capacity = *pdwCount;
    std::vector<DeviceJobEntry> table;
    const HRESULT hr = GetDeviceJobTable(bstrDeviceName, Community(), table);
    if (FAILED(hr)) {
        *pdwCount = 0;
        return hr;
    }
    if (ReadRegDword(HKEY_LOCAL_MACHINE, kFaxCoreKey, L"TraceJobTable", 0) != 0) {
        TraceScope scope(nullptr, nullptr, true);
        const std::string name = bstrDeviceName.isNull() ? "" : plat::toCodePage(bstrDeviceName.str());
        TraceLineA(scope, "Job Table for MFP \"%s\"\n%s", name.c_str(),
                   table.empty() ? "\t<<<Empty>>>\n\n" : "");
        for (std::size_t i = 0; i < table.size(); ++i)
            TraceLineA(scope, "  #%2i JobID=%6i Status=%2i Completed=%c\n", static_cast<int>(i),
                       static_cast<int>(table[i].jobId), static_cast<int>(table[i].state),
                       table[i].completed ? 'T' : 'F');
    }
    const std::map<std::uint16_t, DWORD> jobs = JobsByDeviceId();
    const bool fits = table.size() < capacity;
    for (std::size_t j = 0; j < table.size(); ++j) {
        const DeviceJobEntry& e = table[j];
        if (e.jobId == 0)
            continue;
        const auto match = jobs.find(e.jobId);
        const DWORD id = match != jobs.end() ? match->second : e.jobId;
        std::int32_t state = e.state | (e.completed ? 0 : JS_NOT_COMPLETED);
        if (match != jobs.end())
            UpdateJob(id, [&](JobRecord& job) {
                if (job.JobState == JS_SENDING) {
                    job.TimeDevStart = UtcNow();
                    job.TimeDevElapsed = {};
                }
                job.JobState = state = ReportedState(job.JobState, state);
                job.ErrorCode = e.code;
            });
        if (fits) {
            pdwJobIDs[j] = id;
            pdwStates[j] = static_cast<ULONG>(state);
        }
    }
    *pdwCount = static_cast<ULONG>(table.size());
    if (!fits && pdwJobIDs && pdwStates)
        return E_OUTOFMEMORY;
    return S_OK;
}

// The selected device's TX report into the arrays and the job records, then at least 3000 ms after
// the report was read.
HRESULT CFaxCore::QueryJournalSlow(const BSTR&, ULONG* pdwJobIDs, ULONG* pdwStates, ULONG* pdwCount)
{
    if (!pdwCount || (*pdwCount && (!pdwJobIDs || !pdwStates))) {
        if (pdwCount)
            *pdwCount = 0;
        return E_INVALIDARG;
    }
    const ULONG capacity = *pdwCount;
    std::vector<SFaxTxReportEntry> report;
    char password[65];
    std::memcpy(password, m_szPassword, sizeof password);
    const HRESULT hr = QueryDeviceTxReport(m_szDevice[0] ? m_szDevice : nullptr, Community().c_str(),
                                           m_szUser, password, m_bGroup, report, nullptr);
    plat::wipeSecret(password, sizeof password);
    if (FAILED(hr)) {
        // A report that cannot be read is the device's failure, not an empty journal.
        *pdwCount = 0;
        return hr;
    }
    const std::uint64_t start = plat::tickMs();
    const std::map<std::uint16_t, DWORD> jobs = JobsByDeviceId();
    // A job the TX report ends is final only once the notify table agrees: while the table lists the
    // job, the job takes the table's state (in progress through a redial or while the fax still goes
    // out); while the table cannot be read, the job stays as it was. A table that no longer lists the
    // job, or a device without one, leaves the TX report's word.
    NotifyWord notify(m_szDevice, Community());
    ULONG i = 0;
    for (const SFaxTxReportEntry& e : report) {
        if (e.jobId == 0)
            continue;
        if (i >= capacity)
            break;
        const auto match = jobs.find(e.jobId);
        const DWORD id = match != jobs.end() ? match->second : e.jobId;
        const std::pair<std::int32_t, std::int32_t> outcome = TxState(e.result, e.code);
        std::int32_t state = outcome.first;
        std::int32_t error = outcome.second;
        std::uint8_t notifyCode = 0;
        bool readable = true;
        const std::optional<std::int32_t> told =
            match != jobs.end() ? notify.StateOf(e.jobId, notifyCode, readable) : std::nullopt;
        if (match != jobs.end())
            UpdateJob(id, [&](JobRecord& job) {
                const std::int32_t recorded = job.JobState;
                state = ReportedState(recorded, state);
                if (state != recorded && told) {
                    state = ReportedState(recorded, *told);
                    error = notifyCode;
                } else if (state != recorded && !readable) {
                    state = recorded;
                    error = job.ErrorCode;
                }
                job.ErrorCode = error;
                job.SentPages = e.pagesSent;
                job.TotalPages = e.totalPages;
                job.TimeDevStart = {job.TimePCStart.year, e.startMonth,  e.startDay,
                                    e.startHour,          e.startMinute, 0};
                job.TimeDevElapsed = {0, 0, 0, 0, e.durationMinutes, e.durationSeconds};
                job.JobState = state;
            });
        pdwJobIDs[i] = id;
        pdwStates[i] = static_cast<ULONG>(state);
        ++i;
    }
    const std::uint64_t spent = plat::tickMs() - start;
    if (spent < 3000)
        plat::sleepMs(3000 - spent);
    *pdwCount = i;
    return S_OK;
}

// The slow query for the selected device, for its effect on the job records.
HRESULT CFaxCore::QueryJournal()
{
    ULONG ids[50], states[50], count = 50;
    return QueryJournalSlow(BSTR(), ids, states, &count);
}
