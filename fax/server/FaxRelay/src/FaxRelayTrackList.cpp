// The track list of device jobs handed over: kept in the registry across restarts, polled through
// the device journal queries while entries wait, emptied of finished and expired entries.
#include "CFaxRelayModule.h"
#include "FaxRelayPackage.h"

#include <plat/clock.h>
#include <plat/text.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace faxrelay {
namespace {

constexpr std::int64_t kExpiryMs = 432000LL * 1000; // 5 days
constexpr std::int64_t kFastSlowAfterJobsMs = 900LL * 1000;
constexpr std::int64_t kFastSlowUnlistedMs = 90LL * 1000;
constexpr std::uint32_t kJournalRoom = 100;

// The subkey name of the index: "00", "01", ... "99", "100".
std::wstring subKeyName(int index)
{
    wchar_t name[16];
    std::swprintf(name, 16, L"%.2i", index);
    return name;
}

bool sameText(const std::wstring& a, const std::wstring& b)
{
    return plat::toLower(a) == plat::toLower(b);
}

// Milliseconds of a time; a time that names no moment counts as the earliest.
std::int64_t msOf(const SYSTEMTIME& t)
{
    std::int64_t ms = 0;
    return systemTimeToMs(t, ms) ? ms : 0;
}

std::string narrow(const std::wstring& text)
{
    return plat::toUtf8(text);
}

void traceTime(const char* format, const SYSTEMTIME& t)
{
    CFaxRelayModule::Trace(format, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

// A state the device will not change any more: stopped (27), or completed and other than 23.
bool finalState(std::uint32_t state)
{
    const std::uint32_t low = state & 0xFF;
    return low == 27 || ((state & 0x100) == 0 && low != 23);
}

// A job state that still waits for the device's end: sending, or in progress at the device (a redial
// after a busy line, the fax still going out).
bool waitingState(std::int32_t state)
{
    return state == JS_SENDING ||
           ((state & JS_NOT_COMPLETED) != 0 && !finalState(static_cast<std::uint32_t>(state)));
}

} // namespace

std::vector<TrackEntry> CFaxRelayModule::TrackListCopy()
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    return trackList_;
}

void CFaxRelayModule::AddTrackEntries(const std::vector<TrackEntry>& entries)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    trackList_.insert(trackList_.end(), entries.begin(), entries.end());
}

std::int64_t CFaxRelayModule::TrackNowMs()
{
    std::shared_ptr<plat::Clock> clock = plat::currentClock();
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (clock != trackClock_) {
        trackClock_ = clock;
        trackWallAnchor_ = clock->wallMs();
        trackTickAnchor_ = clock->nowMs();
    }
    return trackWallAnchor_ + static_cast<std::int64_t>(clock->nowMs() - trackTickAnchor_);
}

bool CFaxRelayModule::ReadTrackEntry(HKEY key, TrackEntry& entry)
{
    entry = TrackEntry();
    entry.Status = 0;
    bool counts = false;
    BYTE data[4096];
    const auto read = [&](const wchar_t* name, DWORD& type, DWORD& size) {
        size = sizeof data;
        type = REG_NONE;
        std::memset(data, 0, sizeof data);
        return plat::regQueryValue(key, name, &type, data, &size) == ERROR_SUCCESS;
    };
    DWORD type = 0, size = 0;
    const auto dword = [&](const wchar_t* name, std::uint32_t& out) {
        if (read(name, type, size) && type == REG_DWORD && size == 4)
            std::memcpy(&out, data, 4);
    };
    const auto text = [&](const wchar_t* name, std::wstring& out) {
        if (!read(name, type, size) || type != REG_SZ)
            return;
        const auto* chars = reinterpret_cast<const wchar_t*>(data);
        const std::size_t n = size / sizeof(wchar_t);
        std::size_t len = 0;
        while (len < n && len < 259 && chars[len] != 0)
            ++len;
        out.assign(chars, len);
    };
    const auto time = [&](const wchar_t* name, SYSTEMTIME& out) {
        const bool found = read(name, type, size);
        if (found && type == REG_BINARY && size == sizeof(SYSTEMTIME))
            std::memcpy(&out, data, sizeof out);
        return found;
    };
    dword(L"JobID", entry.JobID);
    dword(L"Status", entry.Status);
    text(L"MFP", entry.MFP);
    text(L"Community", entry.Community);
    time(L"TimeDownload", entry.TimeDownload);
    counts = time(L"TimeNextQuery", entry.TimeNextQuery);
    return counts;
}

std::vector<plat::RegValueData> CFaxRelayModule::TrackEntryValues(const TrackEntry& entry)
{
    const auto dword = [](const wchar_t* name, std::uint32_t v) {
        const BYTE* b = reinterpret_cast<const BYTE*>(&v);
        return plat::RegValueData{name, REG_DWORD, std::vector<BYTE>(b, b + 4)};
    };
    const auto text = [](const wchar_t* name, const std::wstring& v) {
        return plat::RegValueData{name, REG_SZ,
                                  plat::regStringBytes(std::wstring_view(v).substr(0, v.find(L'\0')))};
    };
    const auto time = [](const wchar_t* name, const SYSTEMTIME& t) {
        const BYTE* b = reinterpret_cast<const BYTE*>(&t);
        return plat::RegValueData{name, REG_BINARY, std::vector<BYTE>(b, b + sizeof t)};
    };
    return {dword(L"JobID", entry.JobID),
            dword(L"Status", entry.Status),
            text(L"MFP", entry.MFP),
            text(L"Community", entry.Community),
            time(L"TimeDownload", entry.TimeDownload),
            time(L"TimeNextQuery", entry.TimeNextQuery)};
}

std::wstring CFaxRelayModule::FormatTrackEntry(const TrackEntry& e)
{
    wchar_t text[260];
    std::swprintf(text, 260, L"ID=%u State=%u    Download: %.2u:%.2u.%.2u(UTC)    Next: %.2u:%.2u.%.2u(UTC)",
                  e.JobID, e.Status, e.TimeDownload.wHour, e.TimeDownload.wMinute, e.TimeDownload.wSecond,
                  e.TimeNextQuery.wHour, e.TimeNextQuery.wMinute, e.TimeNextQuery.wSecond);
    return text;
}

void CFaxRelayModule::LoadTrackList()
{
    TrackNowMs(); // the track list's time starts with the run's list
    const std::vector<TrackEntry> loaded = SavedTrackList();
    std::lock_guard<std::recursive_mutex> l(lock_);
    trackList_.insert(trackList_.end(), loaded.begin(), loaded.end());
    savedTrackListValid_ = false;
}

std::vector<TrackEntry> CFaxRelayModule::SavedTrackList()
{
    HKEY list = nullptr;
    if (plat::regOpenKey(HKEY_LOCAL_MACHINE, kTrackListKey, KEY_ALL_ACCESS, &list) != ERROR_SUCCESS)
        return {};
    const std::int64_t now = msOf(utcNow());
    std::vector<TrackEntry> loaded;
    for (int index = 0;; ++index) {
        HKEY sub = nullptr;
        if (plat::regOpenKey(list, subKeyName(index), KEY_ALL_ACCESS, &sub) != ERROR_SUCCESS)
            break;
        TrackEntry e;
        const bool counts = ReadTrackEntry(sub, e);
        plat::regCloseKey(sub);
        if (!counts)
            break;
        // An entry that cannot say when it was handed over is dated by its loading, so that it
        // is followed for its five days like any other.
        std::int64_t download = 0;
        if (!systemTimeToMs(e.TimeDownload, download))
            e.TimeDownload = msToSystemTime(now);
        loaded.push_back(std::move(e));
    }
    plat::regCloseKey(list);
    return loaded;
}

namespace {

bool sameEntries(const std::vector<TrackEntry>& a, const std::vector<TrackEntry>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TrackEntry& x, const TrackEntry& y) {
        return x.JobID == y.JobID && x.MFP == y.MFP && x.Community == y.Community && x.Status == y.Status &&
               std::memcmp(&x.TimeDownload, &y.TimeDownload, sizeof(SYSTEMTIME)) == 0 &&
               std::memcmp(&x.TimeNextQuery, &y.TimeNextQuery, sizeof(SYSTEMTIME)) == 0;
    });
}

} // namespace

void CFaxRelayModule::SaveTrackList()
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    std::vector<TrackEntry> pending;
    for (const TrackEntry& e : trackList_)
        if (e.pending())
            pending.push_back(e);
    // What the registry holds already is not written again.
    if (savedTrackListValid_ && sameEntries(pending, savedTrackList_))
        return;
    // The whole list in one change of the store: a crash leaves the old list or the new one.
    std::vector<plat::RegSubKeyData> subKeys;
    for (const TrackEntry& e : pending)
        subKeys.push_back({subKeyName(static_cast<int>(subKeys.size())), TrackEntryValues(e)});
    if (plat::regReplaceKey(HKEY_LOCAL_MACHINE, kTrackListKey, {}, subKeys) != ERROR_SUCCESS)
        return;
    savedTrackList_ = std::move(pending);
    savedTrackListValid_ = true;
}

void CFaxRelayModule::UpdateTrackList()
{
    const std::int64_t now = TrackNowMs();
    const SYSTEMTIME nowTime = msToSystemTime(now);
    const bool trace = IsTraceTrackListOn();
    if (trace)
        Trace("\n\nBEGIN %s\n Now:%.4u/%.2u/%.2u %.2u:%.2u.%.2u(UTC)\n", "CFaxManager::UpdateTrackList",
              nowTime.wYear, nowTime.wMonth, nowTime.wDay, nowTime.wHour, nowTime.wMinute, nowTime.wSecond);
    std::vector<TrackEntry> due;
    for (const TrackEntry& e : TrackListCopy())
        if (e.pending() && msOf(e.TimeNextQuery) <= now)
            due.push_back(e);
    std::stable_sort(due.begin(), due.end(), [](const TrackEntry& a, const TrackEntry& b) {
        return msOf(a.TimeNextQuery) < msOf(b.TimeNextQuery);
    });
    // Each device and community once; a stop leaves the devices not yet asked for the next run.
    while (!due.empty() && !stopWorker_) {
        const TrackEntry first = due.front();
        PollDeviceJournal(first.MFP, first.Community);
        due.erase(std::remove_if(due.begin(), due.end(),
                                 [&](const TrackEntry& e) {
                                     return sameText(e.MFP, first.MFP) &&
                                            sameText(e.Community, first.Community);
                                 }),
                  due.end());
    }

    std::vector<std::uint32_t> expired;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        for (auto it = trackList_.begin(); it != trackList_.end();) {
            if (it->pending() && msOf(it->TimeDownload) + kExpiryMs < now) {
                if (trace) {
                    Trace("Removing from track list [T>track time]\n Job%s\n",
                          narrow(FormatTrackEntry(*it)).c_str());
                    traceTime("track time:%.4u/%.2u/%.2u %.2u:%.2u.%.2u(UTC)\n",
                              msToSystemTime(msOf(it->TimeDownload) + kExpiryMs));
                }
                expired.push_back(it->JobID);
                it = trackList_.erase(it);
            } else if (!it->pending()) {
                if (trace)
                    Trace("Removing from track list [completed]\n Job%s\n",
                          narrow(FormatTrackEntry(*it)).c_str());
                it = trackList_.erase(it);
            } else {
                ++it;
            }
        }
        if (trace) {
            Trace("\nTrack List.\n");
            traceTime("Now:%.4u/%.2u/%.2u %.2u:%.2u.%.2u(UTC)\n", nowTime);
            for (const TrackEntry& e : trackList_)
                Trace("  Job%s\n", narrow(FormatTrackEntry(e)).c_str());
            if (trackList_.empty())
                Trace("<<< Empty >>>\n");
        }
    }
    if (!expired.empty())
        ExpireWaitingJobs(&expired);
    if (trace)
        Trace("END %s\n\n", "CFaxManager::UpdateTrackList");
}

void CFaxRelayModule::PollDeviceJournal(const std::wstring& mfp, const std::wstring& community)
{
    const bool trace = IsTraceTrackListOn();
    std::uint32_t ids[kJournalRoom] = {}, states[kJournalRoom] = {};
    std::uint32_t count = kJournalRoom;
    if (trace)
        Trace("Calling QueryJournalFast() ...\n");
    HRESULT hr = QueryJournalFast(mfp, community, ids, states, &count);
    if (FAILED(hr) && hr != E_FE_NO_FAXNOTIFY && !stopWorker_) {
        PauseWorker(5000);
        if (!stopWorker_) {
            count = kJournalRoom;
            hr = QueryJournalFast(mfp, community, ids, states, &count);
        }
    }
    if (trace)
        Trace("QueryJournalFast() returned hr=%.8Xh\n\n", static_cast<unsigned>(hr));
    std::int64_t now = TrackNowMs();
    // Each entry of the device due now at its own pace: the quick answer every 2 s, the slow one (the
    // TX report) for an entry pending past its own bound (900 s since its download, 90 s when the
    // quick one does not list its job: a device that dropped the job's entry tells its end only
    // there), and for every entry of a device without a quick one.
    const auto listed = [&](std::uint32_t job) { return std::find(ids, ids + count, job) != ids + count; };
    struct Due {
        std::uint32_t job;
        bool slow;
    };
    std::vector<Due> due;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        for (const TrackEntry& e : trackList_)
            if (sameText(e.MFP, mfp) && msOf(e.TimeNextQuery) <= now)
                due.push_back({e.JobID, hr == E_FE_NO_FAXNOTIFY ||
                                            (hr == S_OK &&
                                             msOf(e.TimeDownload) + (listed(e.JobID) ? kFastSlowAfterJobsMs
                                                                                     : kFastSlowUnlistedMs) <=
                                                 now)});
    }
    const std::int64_t fastNext = FAILED(hr) && hr != E_FE_NO_FAXNOTIFY ? now + 300000 : now + 2000;
    std::uint32_t slowIds[kJournalRoom] = {}, slowStates[kJournalRoom] = {};
    std::uint32_t slowCount = 0;
    HRESULT slowHr = S_OK;
    std::int64_t slowNext = now;
    if (std::any_of(due.begin(), due.end(), [](const Due& d) { return d.slow; })) {
        slowCount = kJournalRoom;
        if (trace)
            Trace("Calling QueryJournalSlow() ...\n");
        slowHr = JournalQueryTask(mfp, community, slowIds, slowStates, &slowCount);
        if (trace)
            Trace("QueryJournalSlow() returned hr=%.8Xh\n\n", static_cast<unsigned>(slowHr));
        slowNext = TrackNowMs() + (FAILED(slowHr) ? 300000 : 60000);
        if (FAILED(slowHr))
            slowCount = 0;
    }
    if (FAILED(hr))
        count = 0;
    const auto traceAnswer = [&](const std::uint32_t* ids, const std::uint32_t* states, std::uint32_t n) {
        Trace("\nData received from \"%s\" MFP.\n", narrow(mfp).c_str());
        for (std::uint32_t i = 0; i < n; ++i)
            Trace("JobID=%i State=%i (completed=%s)\n", static_cast<int>(ids[i]),
                  static_cast<int>(states[i] & 0xFF), (states[i] & 0x100) ? "F" : "T");
        Trace("\nTotal %i records.\n\n", static_cast<int>(n));
    };
    if (trace && SUCCEEDED(hr))
        traceAnswer(ids, states, count);
    if (trace && slowCount > 0)
        traceAnswer(slowIds, slowStates, slowCount);
    // An entry takes its job's first final state in an answer, else the last one reported.
    const auto statusIn = [](std::uint32_t job, const std::uint32_t* ids, const std::uint32_t* states,
                             std::uint32_t n, std::uint32_t& status) {
        bool found = false;
        for (std::uint32_t i = 0; i < n; ++i)
            if (ids[i] == job) {
                found = true;
                status = states[i];
                if (finalState(status))
                    break;
            }
        return found;
    };
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (TrackEntry& e : trackList_) {
        if (!sameText(e.MFP, mfp))
            continue;
        const auto d = std::find_if(due.begin(), due.end(), [&](const Due& x) { return x.job == e.JobID; });
        if (d == due.end())
            continue;
        e.TimeNextQuery = msToSystemTime(d->slow ? slowNext : fastNext);
        // A slow entry the TX report does not list yet takes the quick answer.
        std::uint32_t status = 0;
        if ((d->slow && statusIn(e.JobID, slowIds, slowStates, slowCount, status)) ||
            statusIn(e.JobID, ids, states, count, status))
            e.Status = status;
    }
}

HRESULT CFaxRelayModule::ExpireWaitingJobs(const std::vector<std::uint32_t>* jobIds)
{
    const std::int64_t now = msOf(utcNow());
    // A job the track list still follows ends by its follow, whatever the wall clock says.
    std::vector<std::uint32_t> followed;
    if (!jobIds)
        for (const TrackEntry& e : TrackListCopy())
            if (e.pending())
                followed.push_back(e.JobID);
    RequestPackage package;
    HRESULT hr = OpenForWalk(package);
    if (FAILED(hr))
        return hr;
    ULONG id = 0;
    const HRESULT first = package->GetFirstJobID(&id);
    for (HRESULT walk = first; walk == S_OK; walk = package->GetNextJobID(id, &id)) {
        if (jobIds && std::find(jobIds->begin(), jobIds->end(), id) == jobIds->end())
            continue;
        if (std::find(followed.begin(), followed.end(), id) != followed.end())
            continue;
        if (FAILED(package->LockJobStorage(id, 5000)))
            continue;
        JobRecord job;
        if (SUCCEEDED(ReadJobRecord(package.get(), id, job)) && waitingState(job.JobState)) {
            bool expire = true;
            if (!jobIds) {
                // Handed over more than five days ago (its local time, seconds not counted).
                const RecordTime& t = job.TimePCStart;
                SYSTEMTIME start;
                std::int64_t startMs = 0;
                expire = localToUtc(t.year, t.month, t.day, t.hour, t.minute, 0, start) &&
                         systemTimeToMs(start, startMs) && startMs + kExpiryMs < now;
            }
            if (expire) {
                job.JobState = 0;
                WriteJobRecord(package.get(), id, job);
            }
        }
        package->UnlockJobStorage(id);
    }
    package->UnlockJobStorage(0);
    return first;
}

} // namespace faxrelay
