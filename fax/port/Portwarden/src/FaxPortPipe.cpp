// The port pipe: job states and outcomes, the port's device settings, cancels, device-mode changes
// and a job's credentials. Each request is checked against its caller: a job's data and its changes
// are its owner's (and root's), the port's settings change only for administrators.
#include "FaxPort.h"
#include "XcvClient.h"

#include <faxcommon/AddressLookup.h>
#include <faxspool/SpoolProtocol.h>

#include <plat/registry.h>
#include <plat/secret.h>
#include <plat/system.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace {

using faxpipe::GetU32;
using faxpipe::PutU32;

constexpr std::size_t kDataAt = 12;
constexpr std::size_t kTextUnits = 4096;
constexpr std::size_t kJobInfoBlockSize = 3364;
constexpr std::size_t kDevModeFlagsAt = 3772;
constexpr std::size_t kDevModeRecipientsAt = 224;

bool traceMessages()
{
    plat::RegKey key;
    if (key.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\CALDER\\PC Fax\\FaxRelay") != ERROR_SUCCESS)
        return false;
    const auto v = key.getQword(L"TraceMessages");
    return v && *v != 0;
}

void trace(const char* format, const std::string& a = {}, const std::string& b = {},
           const std::string& c = {})
{
    char line[1024];
    std::snprintf(line, sizeof line, format, a.c_str(), b.c_str(), c.c_str());
    plat::trace(line);
}

// A UTF-16 text of the data area.
std::wstring dataText(const std::string& request, std::size_t units = kTextUnits)
{
    return faxpipe::GetText16(request, kDataAt, units);
}

void putDataText(std::string& request, const std::wstring& text)
{
    faxpipe::PutText16(request, kDataAt, faxpipe::kRequestDataSize, text);
}

void emptyData(std::string& request)
{
    request[kDataAt] = request[kDataAt + 1] = 0;
}

// Whether the caller may read or change the port's administration data.
bool isAdmin(const faxpipe::PipeCaller& caller)
{
    return faxspool::IsSpoolerAdmin(caller.uid);
}

bool isPrivileged(const faxpipe::PipeCaller& caller)
{
    return caller.uid == 0 || caller.uid == ::geteuid();
}

std::string stateName(std::uint32_t state)
{
    switch (state) {
    case 0:
        return "FAXWATCH_RES_JOB_UNKNOWN";
    case 1:
        return "FAXWATCH_RES_JOB_RUNNING";
    case 2:
        return "FAXWATCH_RES_JOB_COMPLETED";
    default:
        return "WRONG STATUS VALUE";
    }
}

// The port's names of its commands; the others have none.
const char* portCommandName(std::uint32_t command)
{
    switch (command) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 24:
    case 27:
    case 28:
    case 29:
    case 30:
        return faxpipe::FaxPipeCommandName(command);
    default:
        return command >= 2 && command <= 30 ? "" : "UNKNOWN COMMAND";
    }
}

} // namespace

bool FaxPort::OwnsJob(std::uint32_t uid, const PortJobRecord& record)
{
    if (record.owner.empty())
        return false;
    const passwd* pw = ::getpwnam(plat::toUtf8(record.owner).c_str());
    return pw && pw->pw_uid == uid;
}

bool FaxPort::MayUseJob(const faxpipe::PipeCaller& caller, const PortJobRecord& record) const
{
    if (isPrivileged(caller))
        return true;
    if (record.owner.empty())
        return false;
    const passwd* pw = ::getpwnam(plat::toUtf8(record.owner).c_str());
    return pw && pw->pw_uid == caller.uid;
}

HRESULT FaxPort::OnMessage(const faxpipe::PipeCaller& caller, std::string& request, faxpipe::PipeReply& reply)
{
    reply.none();
    if (request.size() != faxpipe::kRequestSize)
        return E_INVALIDARG;
    const std::uint32_t command = GetU32(request, 0);
    const bool tracing = traceMessages();
    const std::string name = portCommandName(command);
    if (tracing) {
        plat::trace("\nENTER FaxPort::OnMessage()\n");
        if (command == faxpipe::FAXWATCH_CMD_GET_JOB_INFO)
            trace("%s\n PrintJobID=%s\n", name, std::to_string(static_cast<int>(GetU32(request, 4))));
        else if (command == faxpipe::FAXWATCH_CMD_GET_PORT_INFO)
            trace("%s\n", name);
        else if (command == faxpipe::FAXWATCH_CMD_SET_PORT_INFO) {
            const std::wstring text = dataText(request);
            trace("%s\n Device:=\"%s, %s\"", name, text.empty() ? "USB" : "Network",
                  text.empty() ? "First detected" : plat::toUtf8(text));
        }
    }
    HRESULT hr = S_OK;
    switch (command) {
    case faxpipe::FAXWATCH_CMD_GET_JOB_INFO:
        GetJobInfoCommand(caller, request);
        break;
    case faxpipe::FAXWATCH_CMD_GET_PORT_INFO:
        GetPortInfoCommand(caller, request, false);
        break;
    case faxpipe::FAXWATCH_CMD_GET_PORT_INFO_2:
        GetPortInfoCommand(caller, request, true);
        break;
    case faxpipe::FAXWATCH_CMD_SET_PORT_INFO:
    case faxpipe::FAXWATCH_CMD_SET_PORT_INFO_2:
        hr = SetPortInfoCommand(caller, request, command == faxpipe::FAXWATCH_CMD_SET_PORT_INFO_2);
        break;
    case faxpipe::FAXWATCH_CMD_CANCEL_JOB:
        hr = CancelJobCommand(caller, request);
        break;
    case faxpipe::FAXWATCH_CMD_MODIFY_DEVMODE:
        hr = ModifyDevModeCommand(caller, request);
        break;
    case faxpipe::FAXWATCH_CMD_SET_JOB_CREDENTIALS:
    case faxpipe::FAXWATCH_CMD_SET_JOB_CREDENTIALS_2:
        hr = SetCredentialsCommand(caller, request, command == faxpipe::FAXWATCH_CMD_SET_JOB_CREDENTIALS_2);
        break;
    default:
        hr = E_INVALIDARG;
        break;
    }
    if (SUCCEEDED(hr)) {
        reply.useRequest();
        if (tracing) {
            if (command == faxpipe::FAXWATCH_CMD_GET_JOB_INFO)
                trace("%s\n Status=%s\n", name, stateName(GetU32(request, 4)));
            else if (command == faxpipe::FAXWATCH_CMD_GET_PORT_INFO) {
                std::string ip = "?", host = "?";
                if (GetU32(request, 4) != 0) {
                    const std::uint32_t a = GetU32(request, 8);
                    const auto* b = reinterpret_cast<const unsigned char*>(&a);
                    ip = std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) +
                         "." + std::to_string(b[3]);
                    host = plat::toUtf8(dataText(request, 512));
                }
                trace("%s\n IP=%s HostName=%s\n", name, ip, host);
            } else if (command == faxpipe::FAXWATCH_CMD_SET_PORT_INFO) {
                trace("%s\n", name);
            }
        }
    }
    if (tracing)
        plat::trace("\nLEAVE FaxPort::OnMessage()\n");
    return hr;
}

void FaxPort::NoteWatcher(const faxpipe::PipeCaller& caller, std::uint32_t reportId)
{
    if (reportId == 0 || caller.pid <= 0)
        return;
    const auto known = [&](const plat::FollowedProcess& p) { return p.pid() == caller.pid && p.running(); };
    if (PortJobRecord* r = FindJobByReportId(reportId)) {
        if (!OwnsJob(caller.uid, *r) || std::any_of(r->watchers.begin(), r->watchers.end(), known))
            return;
        // Monitors that ended watch nothing.
        std::erase_if(r->watchers, [](const plat::FollowedProcess& p) { return !p.running(); });
        if (r->watchers.size() < 8)
            r->watchers.emplace_back(caller.pid);
        return;
    }
    for (const EarlyWatcher& w : earlyWatchers_)
        if (w.reportId == reportId && known(w.process))
            return;
    earlyWatchers_.push_back(EarlyWatcher{reportId, caller.uid, plat::FollowedProcess(caller.pid)});
    if (earlyWatchers_.size() > 64)
        earlyWatchers_.pop_front();
}

bool FaxPort::Watched(PortJobRecord& record)
{
    for (auto it = earlyWatchers_.begin(); it != earlyWatchers_.end();) {
        if (it->reportId == record.reportId && OwnsJob(it->uid, record)) {
            if (record.watchers.size() < 8)
                record.watchers.push_back(it->process);
            it = earlyWatchers_.erase(it);
        } else {
            ++it;
        }
    }
    return std::any_of(record.watchers.begin(), record.watchers.end(),
                       [](const plat::FollowedProcess& p) { return p.running(); });
}

void FaxPort::GetJobInfoCommand(const faxpipe::PipeCaller& caller, std::string& request)
{
    const std::uint32_t asked = GetU32(request, 4);
    const bool byItsRun = GetU32(request, 8) == faxpipe::kAskedByItsRun;
    PutU32(request, 4, 0);
    std::lock_guard<std::mutex> l(PortLock());
    // The print run of a compound fax, followed by its process as its connection names it, with
    // the jobs it names; the newest of each user, so no user's push out another's. A run is no fax
    // monitor.
    if (byItsRun && asked != 0 && caller.pid > 0) {
        std::size_t mine = 0;
        for (const EarlyWatcher& w : headerRuns_)
            mine += w.uid == caller.uid;
        if (mine >= kRunJobsPerUser)
            headerRuns_.erase(std::find_if(headerRuns_.begin(), headerRuns_.end(),
                                           [&](const EarlyWatcher& w) { return w.uid == caller.uid; }));
        headerRuns_.push_back(EarlyWatcher{asked, caller.uid, plat::FollowedProcess(caller.pid)});
    } else {
        NoteWatcher(caller, asked);
    }
    if (current_) {
        const PortJobRecord& r = FindOrAddJob(current_->jobId);
        if (r.reportId == asked && MayUseJob(caller, r)) {
            PutU32(request, 4, 1);
            return;
        }
    }
    const PortJobRecord* r = FindJobByReportId(asked);
    if (!r || !MayUseJob(caller, *r))
        return;
    // A job whose fax is followed in the journal is still printing.
    if (r->following && !r->completed) {
        PutU32(request, 4, 1);
        return;
    }
    if (!r->completed)
        return;
    PutU32(request, 4, r->partOfCompound ? 3 : 2);
    PutU32(request, 8, r->deviceAddress);
    std::string block(kJobInfoBlockSize, '\0');
    PutU32(block, 0, kJobInfoBlockSize);
    PutU32(block, 4, r->faxId);
    if (r->devMode.size() >= kDevModeFlagsAt + 4)
        std::memcpy(block.data() + 8, r->devMode.data() + kDevModeFlagsAt, 4);
    PutU32(block, 12, static_cast<std::uint32_t>(r->result));
    std::u16string text = plat::toUtf16(r->text);
    if (text.size() > kResultTextUnits - 1)
        text.resize(kResultTextUnits - 1);
    std::memcpy(block.data() + 64, text.data(), text.size() * 2);
    if (r->devMode.size() >= kDevModeRecipientsAt + 1500)
        std::memcpy(block.data() + 1864, r->devMode.data() + kDevModeRecipientsAt, 1500);
    std::memcpy(request.data() + kDataAt, block.data(), block.size());
}

void FaxPort::GetPortInfoCommand(const faxpipe::PipeCaller& caller, std::string& request, bool second)
{
    const PortSettings settings = Settings();
    const std::uint32_t sub = second ? GetU32(request, 4) : 0;
    if (!settings.network) {
        if (sub == 0 || sub == 1) {
            PutU32(request, 4, 0);
            PutU32(request, 8, 0);
            emptyData(request);
        }
        return;
    }
    if (sub == 0) {
        std::uint32_t address = 0;
        if (FAILED(faxaddr::ResolveIPv4Address(plat::fromCodePage(settings.deviceName), &address)))
            address = 0xFFFFFFFFu;
        PutU32(request, 4, 1);
        PutU32(request, 8, address);
        putDataText(request, plat::fromCodePage(settings.deviceName));
    } else if (sub == 1) {
        // The community is the administrators' (and the fax server's) to read.
        if (isAdmin(caller))
            putDataText(request, plat::fromCodePage(settings.community));
        else
            emptyData(request);
    }
}

HRESULT FaxPort::SetPortInfoCommand(const faxpipe::PipeCaller& caller, std::string& request, bool second)
{
    if (!isAdmin(caller))
        return E_ACCESSDENIED;
    PortSettings settings = Settings();
    const std::uint32_t sub = second ? GetU32(request, 4) : 0;
    const std::string text = plat::toCodePage(dataText(request));
    if (sub == 0) {
        settings.deviceName = text.substr(0, kMaxSettingText);
        settings.network = !text.empty();
    } else if (sub == 1) {
        settings.community = text.substr(0, kMaxSettingText);
    }
    HRESULT hr = S_OK;
    try {
        XcvPort port("", settings.portName);
        const DWORD status = port.ConfigPort(settings);
        if (status != ERROR_SUCCESS)
            hr = HRESULT_FROM_WIN32(status);
    } catch (const XcvException& e) {
        hr = HRESULT_FROM_WIN32(e.Error());
    }
    if (FAILED(hr))
        return hr;
    PutU32(request, 4, 0);
    PutU32(request, 8, 0);
    emptyData(request);
    return S_OK;
}

HRESULT FaxPort::CancelJobCommand(const faxpipe::PipeCaller& caller, std::string& request)
{
    const std::uint32_t id = GetU32(request, 4);
    {
        std::lock_guard<std::mutex> l(PortLock());
        if (PortJobRecord* r = id != 0 ? FindJobByReportId(id) : nullptr) {
            if (!MayUseJob(caller, *r) && !isAdmin(caller))
                return E_ACCESSDENIED;
            r->cancelRequested = true;
        }
    }
    PutU32(request, 4, 0);
    PutU32(request, 8, 0);
    emptyData(request);
    return S_OK;
}

HRESULT FaxPort::ModifyDevModeCommand(const faxpipe::PipeCaller& caller, std::string& request)
{
    const std::uint32_t id = GetU32(request, 4);
    {
        std::lock_guard<std::mutex> l(PortLock());
        PortJobRecord* r = id != 0 ? FindJobByReportId(id) : nullptr;
        if (r && !MayUseJob(caller, *r))
            return E_ACCESSDENIED;
        if (r && !r->devMode.empty()) {
            const std::size_t declared = static_cast<std::size_t>(faxpipe::GetU16(request, kDataAt + 68)) +
                                         faxpipe::GetU16(request, kDataAt + 70);
            const std::size_t n = std::min({declared, kMaxDevModeCopy, r->devMode.size()});
            std::memcpy(r->devMode.data(), request.data() + kDataAt, n);
        }
    }
    PutU32(request, 4, 0);
    PutU32(request, 8, 0);
    emptyData(request);
    return S_OK;
}

HRESULT FaxPort::SetCredentialsCommand(const faxpipe::PipeCaller& caller, std::string& request,
                                       bool withDomain)
{
    const std::uint32_t id = GetU32(request, 4);
    bool refused = false;
    {
        std::lock_guard<std::mutex> l(PortLock());
        NoteWatcher(caller, id);
        PortJobRecord* r = id != 0 ? FindJobByReportId(id) : nullptr;
        if (r && !MayUseJob(caller, *r)) {
            refused = true;
        } else if (r && !r->completed) {
            // Kept until the job's hand-off, which sends them with the port's own send.
            FaxCredentials c{};
            std::memcpy(&c, request.data() + kDataAt, withDomain ? sizeof c : 256);
            if (r->credentials)
                plat::wipeSecret(&*r->credentials, sizeof *r->credentials);
            r->credentials = c;
            r->credentialsWithDomain = withDomain;
            plat::wipeSecret(&c, sizeof c);
        } else if (!r && id != 0) {
            // Given before the job reached the port: kept for it, if its giver owns it.
            EarlyAccount early;
            early.reportId = id;
            early.uid = caller.uid;
            std::memcpy(&early.credentials, request.data() + kDataAt, withDomain ? sizeof early.credentials : 256);
            early.withDomain = withDomain;
            // A few for each user, the newest for a job replacing the one given before: no user's
            // push out another's.
            std::size_t mine = 0;
            for (auto it = earlyAccounts_.begin(); it != earlyAccounts_.end();) {
                if (it->uid == caller.uid && it->reportId == id) {
                    plat::wipeSecret(&it->credentials, sizeof it->credentials);
                    it = earlyAccounts_.erase(it);
                    continue;
                }
                mine += it->uid == caller.uid;
                ++it;
            }
            if (mine >= kEarlyAccountsPerUser)
                for (auto it = earlyAccounts_.begin(); it != earlyAccounts_.end(); ++it)
                    if (it->uid == caller.uid) {
                        plat::wipeSecret(&it->credentials, sizeof it->credentials);
                        earlyAccounts_.erase(it);
                        break;
                    }
            earlyAccounts_.push_back(early);
            plat::wipeSecret(&early.credentials, sizeof early.credentials);
        }
    }
    // The credentials are never sent back.
    plat::wipeSecret(request.data() + kDataAt, faxpipe::kRequestDataSize);
    if (refused)
        return E_ACCESSDENIED;
    PutU32(request, 4, 0);
    PutU32(request, 8, 0);
    return S_OK;
}
