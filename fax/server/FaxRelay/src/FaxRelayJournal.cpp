// The fax journal from the package's job and fax records, the device journal queries, deleting
// jobs, and whose a stored fax is.
#include "CFaxRelayModule.h"
#include "FaxRelayPackage.h"

#include <faxcommon/FileAccess.h>

#include <plat/resolve.h>
#include <plat/system.h>
#include <plat/text.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <netinet/in.h>

namespace faxrelay {
namespace {

// Copies at most dstUnits - 1 units of a zero-terminated UTF-16 array; the rest of dst is zero.
void copyUnits(char16_t* dst, std::size_t dstUnits, const char16_t* src, std::size_t srcUnits)
{
    std::memset(dst, 0, dstUnits * sizeof(char16_t));
    for (std::size_t i = 0; i < srcUnits && i + 1 < dstUnits && src[i] != 0; ++i)
        dst[i] = src[i];
}

bool allZero(const RecordTime& t)
{
    return t.year == 0 && t.month == 0 && t.day == 0 && t.hour == 0 && t.minute == 0 && t.second == 0;
}

// One journal entry of a job and its fax.
FaxJournalEntry journalEntry(const JobRecord& job, const FaxRecord& fax)
{
    FaxJournalEntry e{}; // packed: every byte zero
    e.JobID = job.head.ID;
    // A fax never stored is no fax a reader may show, send or take for one it follows.
    e.RefFaxID = (fax.head.Flags & FAX_NOT_STORED) ? 0 : job.RefFaxID;
    // The device's time, else the hand-over's; local times without seconds, given in UTC.
    const RecordTime& t = allZero(job.TimeReserved) ? job.TimePCStart : job.TimeReserved;
    SYSTEMTIME utc;
    if (localToUtc(t.year, t.month, t.day, t.hour, t.minute, 0, utc)) {
        utc.wMilliseconds = 0;
        utc.wDayOfWeek = 0;
        e.Time = utc;
    }
    copyUnits(e.UserName, 20, fax.szUser, 260);
    copyUnits(e.ComputerName, 20, fax.szComputer, 260);
    // The recipient's name behind the number's tab, else the whole text.
    const char16_t* recipient = job.szRecipient;
    std::size_t units = 512;
    for (std::size_t i = 0; i < 512 && job.szRecipient[i] != 0; ++i)
        if (job.szRecipient[i] == u'\t') {
            if (i + 1 < 512 && job.szRecipient[i + 1] != 0) {
                recipient = job.szRecipient + i + 1;
                units = 512 - i - 1;
            }
            break;
        }
    copyUnits(e.Recipient, 50, recipient, units);
    e.TotalPages = static_cast<std::uint32_t>(job.TotalPages);
    e.JobState = static_cast<std::uint32_t>(job.JobState);
    e.ComputerAddress = fax.HostAddress;
    copyUnits(e.DocumentName, 260, fax.szDocument, 260);
    copyUnits(e.DeviceText, 40, job.szDeviceModel, 40);
    std::memcpy(e.DeviceAddress, job.DeviceAddress, sizeof e.DeviceAddress);
    const std::uint32_t flags = job.head.Flags;
    e.DeviceKind = (flags & JOB_DEVICE_USB)    ? 1
                   : (flags & JOB_DEVICE_IPV4) ? 2
                   : (flags & JOB_DEVICE_IPV6) ? 3
                                               : 0;
    e.DeviceResult = job.ErrorCode > 0 && job.ErrorCode < 256 ? static_cast<std::uint8_t>(job.ErrorCode) : 0;
    return e;
}

// Copies the pairs of a journal array (identifier, state) into the caller's room.
void copyPairs(const SAFEARRAY* pairs, std::uint32_t* ids, std::uint32_t* states, std::uint32_t* count)
{
    const std::uint32_t capacity = *count;
    *count = 0;
    if (!pairs)
        return;
    const auto value = [](const VARIANT& v) -> std::uint32_t {
        return v.vt == VT_UI4 ? v.ulVal : v.vt == VT_I4 ? static_cast<std::uint32_t>(v.lVal) : 0;
    };
    const auto& items = pairs->items();
    const std::uint32_t n = std::min<std::uint32_t>(capacity, static_cast<std::uint32_t>(items.size() / 2));
    for (std::uint32_t i = 0; i < n; ++i) {
        ids[i] = value(items[2 * i]);
        states[i] = value(items[2 * i + 1]);
    }
    *count = n;
}

} // namespace

HRESULT CFaxRelayModule::BuildJournal(std::vector<FaxJournalEntry>& out, const FaxFilter& mayRead)
{
    out.clear();
    RequestPackage package;
    HRESULT hr = OpenForWalk(package);
    if (FAILED(hr))
        return hr;
    ULONG id = 0;
    const HRESULT first = package->GetFirstJobID(&id);
    for (HRESULT walk = first; walk == S_OK; walk = package->GetNextJobID(id, &id)) {
        JobRecord job;
        FaxRecord fax;
        if (FAILED(ReadJobRecord(package.get(), id, job)) ||
            FAILED(ReadFaxRecord(package.get(), job.RefFaxID, fax)))
            continue;
        if (!mayRead || mayRead(fax))
            out.push_back(journalEntry(job, fax));
    }
    package->UnlockJobStorage(0);
    return first;
}

// One device journal query: the slow one selects the device first; the community is set when the
// trace could be switched. The pairs go into the caller's room; the last change is set.
HRESULT CFaxRelayModule::QueryDeviceJournal(bool slow, const std::wstring& device,
                                            const std::wstring& community, std::uint32_t* ids,
                                            std::uint32_t* states, std::uint32_t* count)
{
    if (!count || (*count && (!ids || !states)))
        return E_INVALIDARG;
    RequestPackage package;
    ComPtr<IFaxPackage2> package2;
    HRESULT hr = package.open(false);
    if (SUCCEEDED(hr))
        hr = package.as(package2);
    if (SUCCEEDED(hr)) {
        const HRESULT traced = SwitchPackageTrace(package.get());
        if (slow && !device.empty())
            package->SelectDevice(BSTR(device));
        if (SUCCEEDED(traced))
            SetCommunity(package.get(), community);
        SAFEARRAY* pairs = nullptr;
        hr = slow ? package2->QueryJournalSlow(device.empty() ? BSTR() : BSTR(device), &pairs)
                  : package2->QueryJournalFast(BSTR(device), &pairs);
        std::unique_ptr<SAFEARRAY> owned(pairs);
        if (SUCCEEDED(hr))
            copyPairs(owned.get(), ids, states, count);
    }
    if (FAILED(hr))
        *count = 0;
    SetLastChange();
    return hr;
}

HRESULT CFaxRelayModule::JournalQueryTask(const std::wstring& device, const std::wstring& community,
                                          std::uint32_t* ids, std::uint32_t* states, std::uint32_t* count)
{
    return QueryDeviceJournal(true, device, community, ids, states, count);
}

HRESULT CFaxRelayModule::QueryJournalFast(const std::wstring& device, const std::wstring& community,
                                          std::uint32_t* ids, std::uint32_t* states, std::uint32_t* count)
{
    return QueryDeviceJournal(false, device, community, ids, states, count);
}

HRESULT CFaxRelayModule::DeleteJobs(IFaxPackage* package, const std::uint32_t* ids, std::uint32_t count,
                                    const std::function<bool(std::uint32_t jobId)>& mayDelete)
{
    if (!package || count == 0 || !ids || ids[0] == 0)
        return E_INVALIDARG;
    HRESULT hr = package->LockJobStorage(0, 3000);
    if (FAILED(hr))
        return hr;
    std::vector<std::uint32_t> deleted;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (mayDelete && !mayDelete(ids[i])) {
            hr = E_ACCESSDENIED;
            continue;
        }
        const HRESULT r = package->DeleteJobRecord(ids[i]);
        if (SUCCEEDED(r) || r == E_FE_RECORD_NOT_FOUND)
            deleted.push_back(ids[i]);
    }
    package->UnlockJobStorage(0);
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        for (std::uint32_t id : deleted) {
            auto it = std::find_if(trackList_.begin(), trackList_.end(),
                                   [id](const TrackEntry& e) { return e.JobID == id; });
            if (it != trackList_.end())
                trackList_.erase(it);
        }
    }
    SetLastChange();
    return hr;
}

std::uint32_t CFaxRelayModule::ResolveComputerAddress(const std::wstring& computer)
{
    std::vector<plat::ResolvedAddress> found;
    if (computer.empty() || plat::resolveHost(plat::toCodePage(computer), AF_INET, found) != 0 ||
        found.empty())
        return 0;
    return reinterpret_cast<const sockaddr_in*>(&found.front().address)->sin_addr.s_addr;
}

bool CFaxRelayModule::OwnsFax(const faxpipe::PipeCaller& caller, const FaxRecord& record)
{
    if (IsPrivileged(caller))
        return true;
    const std::wstring user = RecordText(record.szUser, 260);
    const std::wstring domain = RecordText(record.szDomain, 260);
    if (user.empty())
        return false;
    const std::optional<std::uint32_t> owner =
        faxfiles::AccountUser(domain.empty() ? user : domain + L"\\" + user);
    return owner && *owner == caller.uid;
}

} // namespace faxrelay
