// Handing a finished job's page file to the fax server, and the send the port starts itself when
// the job's device mode leaves it to the port.
#include "FaxPort.h"

#include <faxcommon/AddressLookup.h>
#include <faxcommon/PipeClient.h>

#include <plat/clock.h>
#include <plat/secret.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <cstring>

namespace {

using faxpipe::GetU32;
using faxpipe::PutU32;

constexpr DWORD kRelayTimeoutMs = 120000;
constexpr std::uint64_t kDirectSendMs = 180000;
constexpr std::uint64_t kProgressStepMs = 2000;
constexpr char kServerName[] = "Calder Network Fax Server";

// Offsets of the blocks in their request.
constexpr std::size_t kProcessBlockSize = 2608;
constexpr std::size_t kSendBlockSize = 2408;
constexpr std::size_t kSendPortAt = 16;
constexpr std::size_t kSendRecipientsAt = 536;
constexpr std::size_t kSendCredentialsAt = 2036;
constexpr std::size_t kDevModeRecipientsAt = 224;
constexpr std::size_t kDevModeCredentialsAt = 1724;
constexpr std::size_t kDevModeFlagsAt = 3772;
constexpr std::size_t kBlockFlagsAt = 4756;
constexpr std::size_t kBlockRecipientsAt = 1208;
constexpr std::uint32_t kFlagAskBeforeSend = 0x2;
constexpr std::uint32_t kFlagHasCredentials = 0x4;
constexpr std::uint32_t kFlagCredentialsV2 = 0x8;

// A text into a 260-unit field, cut to 259 units and ended by a zero.
void putText(std::string& block, std::size_t at, const std::wstring& text)
{
    faxpipe::PutText16(block, at, 520, text);
}

// The printer's name from its level-2 information; empty when it cannot be read.
std::wstring printerName(faxspool::HANDLE printer)
{
    DWORD needed = 0;
    faxspool::GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed == 0 || needed > 65536)
        return {};
    std::vector<std::uint8_t> buffer(needed);
    if (!faxspool::GetPrinterW(printer, 2, buffer.data(), needed, &needed))
        return {};
    const auto* info = reinterpret_cast<const faxspool::PRINTER_INFO_2W*>(buffer.data());
    return info->pPrinterName ? info->pPrinterName : L"";
}

} // namespace

// Puts a client's credentials into the job's device-mode copy for the send, and forgets them.
void FaxPort::MergeCredentials(PortJobRecord& record)
{
    if (!record.credentials)
        return;
    if (record.devMode.size() >= kDevModeFlagsAt + 4) {
        std::memcpy(record.devMode.data() + kDevModeCredentialsAt, &*record.credentials,
                    sizeof(FaxCredentials));
        std::uint32_t flags;
        std::memcpy(&flags, record.devMode.data() + kDevModeFlagsAt, 4);
        flags |= kFlagHasCredentials;
        flags = record.credentialsWithDomain ? flags | kFlagCredentialsV2 : flags & ~kFlagCredentialsV2;
        std::memcpy(record.devMode.data() + kDevModeFlagsAt, &flags, 4);
    }
    plat::wipeSecret(&*record.credentials, sizeof(FaxCredentials));
    record.credentials.reset();
}

HRESULT FaxPort::ProcessFaxData()
{
    const PortSettings settings = Settings();
    std::uint32_t address = 0;
    if (settings.network &&
        FAILED(faxaddr::ResolveIPv4Address(plat::fromCodePage(settings.deviceName), &address)))
        address = 0;

    std::uint32_t jobId = 0;
    std::wstring machine, account, document, user;
    faxspool::HANDLE printer = nullptr;
    {
        std::lock_guard<std::mutex> l(PortLock());
        if (!current_)
            return E_UNEXPECTED;
        jobId = current_->jobId;
        machine = current_->machine;
        account = current_->account;
        document = current_->document;
        user = current_->user;
        printer = current_->printer;
    }
    CompoundRun& run = RunOf(user);
    std::string request(faxpipe::kRequestSize, '\0');
    PutU32(request, 0, faxpipe::FAXWATCH_CMD_PROCESS_JOB_2);
    PutU32(request, 12, kProcessBlockSize);
    PutU32(request, 16, jobId);
    putText(request, 20, run.writer.PagePath());
    putText(request, 540, machine);
    putText(request, 1060, account);
    putText(request, 1580, printerName(printer));
    putText(request, 2100, run.compoundActive ? run.compoundName : document);

    std::uint32_t flags;
    std::memcpy(&flags, run.block.data() + kBlockFlagsAt, 4);
    const bool direct = !(flags & kFlagAskBeforeSend) &&
                        (run.block[kBlockRecipientsAt] != 0 || run.block[kBlockRecipientsAt + 1] != 0);

    std::string reply(faxpipe::kRequestSize, '\0');
    HRESULT result = faxpipe::SendFaxRelayRequest(nullptr, request.data(), reply.data(), kRelayTimeoutMs);
    std::uint32_t faxId = 0;
    if (FAILED(result)) {
        plat::tracef("%s(): Failed to connect to %s while processing print job %u. hr=%08.8Xh\n",
                     "FaxPort::ProcessFaxData", kServerName, jobId, static_cast<unsigned>(result));
    } else {
        result = static_cast<HRESULT>(GetU32(reply, 8));
        faxId = GetU32(reply, 4);
        {
            std::lock_guard<std::mutex> l(PortLock());
            PortJobRecord& record = FindOrAddJob(jobId);
            record.result = result;
            if (SUCCEEDED(result))
                record.faxId = faxId;
        }
        if (FAILED(result))
            plat::tracef("%s(): %s failed to process raster data of print job %u. hr=%08.8Xh\n",
                         "FaxPort::ProcessFaxData", kServerName, jobId, static_cast<unsigned>(result));
    }
    if (SUCCEEDED(result) && direct) {
        std::wstring text;
        HRESULT sendResult = result;
        const HRESULT started = StartDirectSend(faxId, sendResult, text);
        result = FAILED(started) ? started : sendResult;
        if (SUCCEEDED(started) && SUCCEEDED(result)) {
            std::lock_guard<std::mutex> l(PortLock());
            PortJobRecord& record = FindOrAddJob(jobId);
            record.text = text;
            record.deviceAddress = address;
        }
    }
    {
        std::lock_guard<std::mutex> l(PortLock());
        PortJobRecord& record = FindOrAddJob(jobId);
        record.completed = true;
        record.result = result;
        // Credentials given for the job do not outlive its hand-off.
        if (record.devMode.size() >= kDevModeFlagsAt + 4) {
            plat::wipeSecret(record.devMode.data() + kDevModeCredentialsAt, sizeof(FaxCredentials));
            std::uint32_t f;
            std::memcpy(&f, record.devMode.data() + kDevModeFlagsAt, 4);
            f &= ~(kFlagHasCredentials | kFlagCredentialsV2);
            std::memcpy(record.devMode.data() + kDevModeFlagsAt, &f, 4);
        }
        if (record.credentials) {
            plat::wipeSecret(&*record.credentials, sizeof(FaxCredentials));
            record.credentials.reset();
        }
    }
    return result;
}

HRESULT FaxPort::StartDirectSend(std::uint32_t faxId, HRESULT& result, std::wstring& text)
{
    std::string request(faxpipe::kRequestSize, '\0');
    PutU32(request, 0, faxpipe::FAXWATCH_CMD_FAX_START_SEND);
    PutU32(request, 4, faxId);
    PutU32(request, 8, 1);
    PutU32(request, 12, kSendBlockSize);
    putText(request, kSendPortAt, plat::fromCodePage(Name()));
    {
        std::lock_guard<std::mutex> l(PortLock());
        PortJobRecord& record = FindOrAddJob(CurrentJobIdLocked());
        MergeCredentials(record);
        if (record.devMode.size() >= kDevModeFlagsAt + 4) {
            std::memcpy(request.data() + kSendRecipientsAt, record.devMode.data() + kDevModeRecipientsAt,
                        1500);
            std::uint32_t flags;
            std::memcpy(&flags, record.devMode.data() + kDevModeFlagsAt, 4);
            if (flags & kFlagHasCredentials)
                std::memcpy(request.data() + kSendCredentialsAt,
                            record.devMode.data() + kDevModeCredentialsAt, sizeof(FaxCredentials));
        }
    }
    std::string reply(faxpipe::kRequestSize, '\0');
    HRESULT hr = faxpipe::SendFaxRelayRequest(nullptr, request.data(), reply.data(), kRelayTimeoutMs);
    // The credentials leave this process only in the request.
    plat::wipeSecret(request.data() + kSendCredentialsAt, sizeof(FaxCredentials));
    if (FAILED(hr))
        return hr;
    PutU32(request, 0, faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    PutU32(request, 4, GetU32(reply, 4));
    const std::uint64_t start = plat::tickMs();
    std::string last;
    while (plat::tickMs() - start < kDirectSendMs) {
        std::string progress(faxpipe::kRequestSize, '\0');
        const HRESULT exchange =
            faxpipe::SendFaxRelayRequest(nullptr, request.data(), progress.data(), kRelayTimeoutMs);
        if (SUCCEEDED(exchange))
            last = progress;
        const std::uint32_t state = SUCCEEDED(exchange) ? GetU32(progress, 4) : 1;
        if (state == 1) {
            plat::sleepMs(kProgressStepMs);
            continue;
        }
        result = state == 2 ? static_cast<HRESULT>(GetU32(progress, 8)) : E_FAIL;
        break;
    }
    if (SUCCEEDED(result) && !last.empty()) {
        text = faxpipe::GetText16(last, 12, kResultTextUnits);
        if (text.size() > kResultTextUnits - 1)
            text.resize(kResultTextUnits - 1);
    }
    return hr;
}
