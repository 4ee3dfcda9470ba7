// Sending and resending: one sending and one resending thread per engine object, each waiting for
// the logon session's print queue, the job records of a send, and the notifications to the package.
#include "CFaxCore.h"
#include "EngineGlobal.h"
#include "EngineSupport.h"
#include "FaxDeviceLookup.h"
#include "FaxDeviceSend.h"

#include "Image.h"

#include "plat/clock.h"
#include "plat/path.h"
#include "plat/secret.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace {

using Alive = std::shared_ptr<std::atomic<bool>>;

// The length of a fixed UTF-16 field's text.
std::size_t FieldLength(const char16_t* field, std::size_t size)
{
    std::size_t n = 0;
    while (n < size && field[n] != 0)
        ++n;
    return n;
}

// The text of a fixed UTF-16 field.
std::wstring FieldText(const char16_t* field, std::size_t size)
{
    return plat::fromUtf16(std::u16string_view(field, FieldLength(field, size)));
}

// The text into a fixed UTF-16 field, at most size - 1 units, the rest zero.
void SetField(char16_t* field, std::size_t size, std::wstring_view text)
{
    const std::u16string units = plat::toUtf16(text);
    const std::size_t n = std::min(units.size(), size - 1);
    std::memset(field, 0, size * sizeof(char16_t));
    std::memcpy(field, units.data(), n * sizeof(char16_t));
}

// A recipient entry's number: the part before the tab, in the ANSI code page.
std::string NumberOf(std::wstring_view entry)
{
    return plat::toCodePage(entry.substr(0, entry.find(L'\t')));
}

// Whether the fax's image file is there.
bool ImageExists(const FaxRecord& fax)
{
    std::error_code ec;
    const std::wstring image = FieldText(fax.ImageFile, std::size(fax.ImageFile));
    return !image.empty() && std::filesystem::is_regular_file(plat::toPath(image), ec);
}

// The engine's result of a send as the package hears it.
HRESULT Finished(HRESULT hr)
{
    if (hr == S_OK)
        return S_FE_FINISHED;
    return hr == E_FE_ABORTED ? S_FE_CANCELED : hr;
}

// The state a job of a send keeps after the send failed at the device or was cancelled.
std::int32_t FailedJobState(HRESULT hr)
{
    switch (hr) {
    case E_FE_MFP_AUTH_FAILED:
        return JS_AUTH_FAILED;
    case E_FE_MFP_NO_PERMISSION:
    case E_FE_JOB_ACCOUNT_DENIED:
        return JS_NO_PERMISSION;
    case E_FE_MFP_EXCEEDED_QUOTA:
        return JS_QUOTA_EXCEEDED;
    case E_FE_FAX_DEVICE_BLOCKED:
        return JS_DEVICE_BLOCKED;
    case E_FE_ABORTED:
        return JS_CANCELED;
    case E_FE_LOW_MEMORY:
        return JS_MEMORY_FULL;
    default:
        return JS_FAILED;
    }
}

// "Sent", "Progress" or "Unknown".
const char* MessageName(UINT type)
{
    return type == FAXCORE_CALLBACK_SENT       ? "Sent"
           : type == FAXCORE_CALLBACK_PROGRESS ? "Progress"
                                               : "Unknown";
}

} // namespace

// Under the engine's lock.
bool CFaxCore::Cancelled()
{
    return CancelFlagSet(&m_cancel);
}

// A new thread unless one runs; the previous one is past its "Sent" and is joined outside the lock.
HRESULT CFaxCore::StartWorker(Worker& worker, void (CFaxCore::*body)(Alive))
{
    std::thread previous;
    {
        std::lock_guard l(m_workerLock);
        if (worker.running)
            return E_FAIL;
        previous = std::move(worker.thread);
        {
            std::lock_guard g(EngineGlobalLock());
            m_cancel = false;
        }
        m_sendResult = S_OK;
        worker.running = true;
        try {
            worker.thread = std::thread(body, this, m_alive);
        } catch (const std::system_error&) {
            worker.running = false;
            return E_OUTOFMEMORY;
        }
    }
    if (previous.joinable()) {
        if (previous.get_id() == std::this_thread::get_id())
            previous.detach(); // started from its own "Sent": it ends right after
        else
            previous.join();
    }
    return S_OK;
}

// The sending thread for the selected fax; E_FAIL while one runs.
HRESULT CFaxCore::StartSending()
{
    return StartWorker(m_sending, &CFaxCore::SendingThread);
}

// The identifiers other than 0 and 0xFFFFFFFF, in order, for the resending thread.
HRESULT CFaxCore::StartResending(LONG_PTR lParam, ULONG dwCount)
{
    const auto* ids = reinterpret_cast<const ULONG*>(lParam);
    {
        std::lock_guard l(m_workerLock);
        if (m_resending.running)
            return E_FAIL;
        if (dwCount == 0 || !ids)
            return E_INVALIDARG;
        m_resendList.clear();
        for (ULONG i = 0; i < dwCount; ++i)
            if (ids[i] != 0 && ids[i] != 0xFFFFFFFFu)
                m_resendList.push_back(ids[i]);
    }
    return StartWorker(m_resending, &CFaxCore::ResendingThread);
}

// The flag, then at most 30 s for the sending thread to end; the resending thread sees the flag.
HRESULT CFaxCore::Cancel()
{
    {
        std::lock_guard g(EngineGlobalLock());
        m_cancel = true;
    }
    std::unique_lock l(m_workerLock);
    if (m_sending.running && m_sending.thread.get_id() != std::this_thread::get_id())
        plat::waitInSlices(30000, [&](std::uint32_t ms) {
            return m_workerEnded.wait_for(l, std::chrono::milliseconds(ms),
                                          [&] { return !m_sending.running; });
        });
    return S_OK;
}

// Both workers stopped: the flag set, each joined (or let go when the object goes on its thread).
void CFaxCore::StopWorkers()
{
    {
        std::lock_guard g(EngineGlobalLock());
        m_cancel = true;
    }
    for (Worker* worker : {&m_sending, &m_resending}) {
        std::thread thread;
        {
            std::lock_guard l(m_workerLock);
            thread = std::move(worker->thread);
        }
        if (!thread.joinable())
            continue;
        if (thread.get_id() == std::this_thread::get_id()) {
            *m_alive = false;
            thread.detach();
        } else {
            thread.join();
        }
    }
    *m_alive = false;
}

// The print queue for 10 s at most, the body, then the worker ends and "Sent" goes out last.
void CFaxCore::RunWorker(Worker& worker, HRESULT (CFaxCore::*body)(), const char* threadName,
                         const char* bodyName, Alive alive)
{
    HRESULT hr = E_FE_BUSY;
    const char* caller = threadName;
    const plat::MutexWait w = m_printQueue.wait(10000);
    if (w == plat::MutexWait::acquired || w == plat::MutexWait::abandoned) {
        caller = bodyName;
        try {
            hr = (this->*body)();
        } catch (...) {
            // A send that broke off still ends with its "Sent", so its package is not busy for ever.
            hr = E_UNEXPECTED;
        }
        m_printQueue.release();
    }
    m_sendResult = hr;
    {
        std::lock_guard l(m_workerLock);
        worker.running = false;
    }
    m_workerEnded.notify_all();
    PostNotification(FAXCORE_CALLBACK_SENT, hr, 0, caller, alive);
}

void CFaxCore::SendingThread(Alive alive)
{
    RunWorker(m_sending, &CFaxCore::Send, "CFaxCore::SendingThread()", "CFaxCore::Send()", std::move(alive));
}

void CFaxCore::ResendingThread(Alive alive)
{
    RunWorker(m_resending, &CFaxCore::Resend, "CFaxCore::ResendingThread()", "CFaxCore::Resend()",
              std::move(alive));
}

// The selected fax to every recipient; S_FE_FINISHED, S_FE_CANCELED or the failure.
HRESULT CFaxCore::Send()
{
    std::size_t recipients = m_recipients.size();
    HRESULT hr = S_OK;
    if (recipients == 0)
        hr = E_FE_INVALID_FAX_NUMBER;
    else if (recipients > kMaxFaxAddressees)
        hr = E_FAIL; // a send names at most 15 numbers
    if (Cancelled())
        return SUCCEEDED(hr) ? S_FE_CANCELED : hr;
    if (hr == S_OK)
        hr = Finished(SendFax(m_selectedFax));
    return hr;
}

// Each job in turn until one is cancelled or fails; it and the jobs after it are marked.
HRESULT CFaxCore::Resend()
{
    HRESULT result = S_OK;
    for (;;) {
        DWORD job = 0;
        {
            std::lock_guard l(m_workerLock);
            if (m_resendList.empty())
                break;
            job = m_resendList.front();
        }
        if (SetJobState(job, JS_SENDING))
            result = Finished(ResendJob(job));
        if (result == S_FE_CANCELED || FAILED(result))
            break;
        std::lock_guard l(m_workerLock);
        m_resendList.erase(m_resendList.begin());
    }
    const std::int32_t state = result == S_FE_CANCELED     ? JS_CANCELED
                               : result == E_FE_LOW_MEMORY ? JS_MEMORY_FULL
                                                           : JS_FAILED;
    std::vector<DWORD> left;
    {
        std::lock_guard l(m_workerLock);
        left.swap(m_resendList);
    }
    // The first was under way: when the device holds it whole, a cancel after its end leaves it so.
    for (std::size_t i = 0; i < left.size(); ++i)
        if (i != 0 || !TakenByDevice(left[i]))
            SetJobState(left[i], state);
    return result;
}

// Reserved, read, set, stored, released. A job that starts sending again is no longer the device's.
bool CFaxCore::SetJobState(DWORD job, std::int32_t state)
{
    if (FAILED(LockJobStorage(job, plat::kInfinite)))
        return false;
    JobRecord record{};
    bool ok = SUCCEEDED(GetJobRecord(job, reinterpret_cast<LONG_PTR>(&record), JOB_RECORD_SIZE));
    if (ok) {
        record.JobState = state;
        if (state == JS_SENDING)
            record.head.Flags &= ~JOB_TAKEN_BY_DEVICE;
        ok = SUCCEEDED(SetJobRecord(job, reinterpret_cast<LONG_PTR>(&record), JOB_RECORD_SIZE));
    }
    UnlockJobStorage(job);
    return ok;
}

// A new job of the send: reserved, read, filled for the recipient and the device, stored.
HRESULT CFaxCore::FillSentJob(DWORD id, DWORD fax, const std::wstring& recipient, std::uint32_t pages,
                              const wchar_t* model, const std::uint8_t (&address)[40], bool local, bool ipv6)
{
    HRESULT hr = LockJobStorage(id, plat::kInfinite);
    if (FAILED(hr))
        return hr;
    JobRecord job{};
    hr = GetJobRecord(id, reinterpret_cast<LONG_PTR>(&job), JOB_RECORD_SIZE);
    if (SUCCEEDED(hr)) {
        job.JobState = JS_SENDING;
        job.RefFaxID = fax;
        if (m_bHighQuality)
            job.head.Flags |= RECORD_HIGH_QUALITY;
        SetField(job.szRecipient, std::size(job.szRecipient), recipient);
        job.TotalPages = static_cast<std::int32_t>(pages);
        SetField(job.szDeviceModel, std::size(job.szDeviceModel), model);
        std::memcpy(job.DeviceAddress, address, sizeof address);
        job.head.Flags |= local ? JOB_DEVICE_USB : ipv6 ? JOB_DEVICE_IPV6 : JOB_DEVICE_IPV4;
        const plat::LocalTime now = plat::localNow();
        job.TimePCStart = {static_cast<std::uint16_t>(now.year),   static_cast<std::uint16_t>(now.month),
                           static_cast<std::uint16_t>(now.day),    static_cast<std::uint16_t>(now.hour),
                           static_cast<std::uint16_t>(now.minute), static_cast<std::uint16_t>(now.second)};
        hr = SetJobRecord(id, reinterpret_cast<LONG_PTR>(&job), JOB_RECORD_SIZE);
    }
    UnlockJobStorage(id);
    return hr;
}

// One job record a recipient, the fax to the device, then the jobs' fate by the result.
HRESULT CFaxCore::SendFax(ULONG FaxID)
{
    if (FaxID == 0 || FaxID == 0xFFFFFFFFu)
        return E_FE_RECORD_NOT_FOUND;
    const std::vector<std::wstring> recipients = m_recipients;
    if (recipients.size() > kMaxFaxAddressees)
        return E_FAIL;
    wchar_t model[260] = {};
    std::uint8_t address[40];
    std::memset(address, 0xFF, sizeof address);
    bool local = false, ipv6 = false;
    LookUpFaxDevice(m_szDevice[0] ? m_szDevice : nullptr, model, 260, address, sizeof address, local, ipv6);

    HRESULT hr = LockFaxStorage(FaxID, plat::kInfinite);
    if (FAILED(hr))
        return hr;
    FaxRecord fax{};
    hr = GetFaxRecord(FaxID, reinterpret_cast<LONG_PTR>(&fax), FAX_RECORD_SIZE);
    if (FAILED(hr) || !ImageExists(fax)) {
        UnlockFaxStorage(FaxID);
        return FAILED(hr) ? hr : E_FAIL;
    }
    const std::wstring image = FieldText(fax.ImageFile, std::size(fax.ImageFile));
    std::uint32_t pages = 0;
    if (auto file = Image::FromFile(plat::toPath(image)))
        pages = GetFrameCount(*file);

    // Every recipient's job record, or none: a job that cannot be made ends the send before it
    // reaches the device, and the jobs made for it go.
    std::vector<DWORD> jobs;
    std::vector<std::string> numbers;
    hr = LockJobStorage(0, plat::kInfinite);
    if (SUCCEEDED(hr)) {
        for (const std::wstring& entry : recipients) {
            DWORD id = 0;
            hr = CreateEmptyJobRecord(&id);
            if (FAILED(hr))
                break;
            jobs.push_back(id);
            numbers.push_back(NumberOf(entry));
            hr = FillSentJob(id, FaxID, entry, pages, model, address, local, ipv6);
            if (FAILED(hr))
                break;
        }
        UnlockJobStorage(0);
    }
    const bool made = SUCCEEDED(hr);
    if (made) {
        char password[65];
        std::memcpy(password, m_szPassword, sizeof password);
        hr = PrepareAndSend(m_szDevice[0] ? m_szDevice : nullptr, Community().c_str(), m_szUser, password,
                            m_bGroup, fax.HostAddress, numbers, image.c_str(), m_bHighQuality, jobs,
                            &m_cancel, [&] { MarkTakenByDevice(jobs); });
        plat::wipeSecret(password, sizeof password);
    }

    // A send that failed or was cancelled at the device keeps its jobs with the outcome, so the
    // journal tells it and the fax can be sent again; jobs that could not all be made go. Jobs the
    // device holds whole are its own: a cancel after their end does not stop them.
    if (FAILED(hr) && !jobs.empty() && SUCCEEDED(LockJobStorage(0, plat::kInfinite))) {
        const std::int32_t state = FailedJobState(hr);
        for (DWORD id : jobs) {
            if (!made)
                DeleteJobRecord(id);
            else if (!TakenByDevice(id))
                SetJobState(id, state);
        }
        UnlockJobStorage(0);
    }
    UnlockFaxStorage(FaxID);
    return hr;
}

// The job's fax to the job's one number; the job record is not changed here.
HRESULT CFaxCore::ResendJob(ULONG JobID)
{
    if (JobID == 0 || JobID == 0xFFFFFFFFu)
        return E_FE_RECORD_NOT_FOUND;
    JobRecord job{};
    HRESULT hr = LockJobStorage(JobID, plat::kInfinite);
    if (FAILED(hr))
        return hr;
    hr = GetJobRecord(JobID, reinterpret_cast<LONG_PTR>(&job), JOB_RECORD_SIZE);
    UnlockJobStorage(JobID);
    if (FAILED(hr))
        return hr;
    // The fax stays reserved through the send, as a first send's does: a reservation of a live
    // process tells a send under way from one whose process ended.
    FaxRecord fax{};
    hr = LockFaxStorage(job.RefFaxID, plat::kInfinite);
    if (FAILED(hr))
        return hr;
    hr = GetFaxRecord(job.RefFaxID, reinterpret_cast<LONG_PTR>(&fax), FAX_RECORD_SIZE);
    if (FAILED(hr) || !ImageExists(fax)) {
        UnlockFaxStorage(job.RefFaxID);
        return FAILED(hr) ? hr : E_FAIL;
    }
    std::string number = NumberOf(FieldText(job.szRecipient, std::size(job.szRecipient)));
    if (number.size() > 519)
        number.resize(519);
    char password[65];
    std::memcpy(password, m_szPassword, sizeof password);
    const std::wstring image = FieldText(fax.ImageFile, std::size(fax.ImageFile));
    const std::vector<DWORD> jobs{JobID};
    hr = PrepareAndSend(m_szDevice[0] ? m_szDevice : nullptr, Community().c_str(), m_szUser, password,
                        m_bGroup, fax.HostAddress, {number}, image.c_str(), m_bHighQuality, jobs, &m_cancel,
                        [&] { MarkTakenByDevice(jobs); });
    plat::wipeSecret(password, sizeof password);
    UnlockFaxStorage(job.RefFaxID);
    return hr;
}

// Whether the job's record says the device holds it whole.
bool CFaxCore::TakenByDevice(DWORD job)
{
    if (FAILED(LockJobStorage(job, plat::kInfinite)))
        return false;
    JobRecord record{};
    const bool taken = SUCCEEDED(GetJobRecord(job, reinterpret_cast<LONG_PTR>(&record), JOB_RECORD_SIZE)) &&
                       (record.head.Flags & JOB_TAKEN_BY_DEVICE) != 0;
    UnlockJobStorage(job);
    return taken;
}

// The device holds these jobs whole: their records say so before the send's result is known.
void CFaxCore::MarkTakenByDevice(const std::vector<DWORD>& jobs)
{
    for (DWORD id : jobs) {
        if (FAILED(LockJobStorage(id, plat::kInfinite)))
            continue;
        JobRecord record{};
        if (SUCCEEDED(GetJobRecord(id, reinterpret_cast<LONG_PTR>(&record), JOB_RECORD_SIZE))) {
            record.head.Flags |= JOB_TAKEN_BY_DEVICE;
            SetJobRecord(id, reinterpret_cast<LONG_PTR>(&record), JOB_RECORD_SIZE);
        }
        UnlockJobStorage(id);
    }
}

// The callback outside any lock of this object, so it may change the callback or release the
// package; the debugger message when there is none or it went meanwhile.
void CFaxCore::PostNotification(UINT type, LONG wParam, ULONG dwParam, const char* caller, const Alive& alive)
{
    const Alive life = alive ? alive : m_alive;
    const std::thread::id self = std::this_thread::get_id();
    IFaxPackageCallback* callback = nullptr;
    {
        std::lock_guard l(m_callbackLock);
        callback = m_callback;
        if (callback)
            m_callbackCallers.push_back(self);
    }
    if (callback) {
        callback->Callback(type, wParam, dwParam);
        if (!*life)
            return; // the object went inside the callback
        bool still = false;
        {
            std::lock_guard l(m_callbackLock);
            m_callbackCallers.erase(std::find(m_callbackCallers.begin(), m_callbackCallers.end(), self));
            still = m_callback != nullptr;
        }
        m_callbackIdle.notify_all();
        if (still)
            return;
    }
    char line[512];
    std::snprintf(line, sizeof line, "%s: Can't send msg='%s'\n W=%i (%08Xh)   L=%i (%08Xh)\n",
                  caller ? caller : "", MessageName(type), static_cast<int>(wParam),
                  static_cast<unsigned>(wParam), static_cast<int>(dwParam), static_cast<unsigned>(dwParam));
    plat::trace(line);
}
