// Print-job intake, received faxes and the image files of stored faxes. Every file a request names
// is opened for the caller (no link at its end, a regular file the caller may read) and used
// through that one descriptor; the package is handed a private copy of it. Only the port's user
// names the account of a job; anyone else's faxes are its own.
#include "CFaxRelayModule.h"
#include "FaxRelayBlocks.h"
#include "FaxRelayPackage.h"

#include <faxcommon/FileAccess.h>

#include <plat/fileaccess.h>
#include <plat/folders.h>
#include <plat/system.h>
#include <plat/text.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace faxrelay {
namespace {

using faxpipe::GetU32;
using faxpipe::PutU32;

// The largest image file a reply carries.
constexpr std::size_t kMaxImageBytes = 128u << 20;
constexpr DWORD kRecordLockMs = 120000;
constexpr std::size_t kImageHeaderSize = 16;

plat::FileUser fileUser(const faxpipe::PipeCaller& caller)
{
    return {caller.uid, caller.gid};
}

HRESULT fromError(DWORD e)
{
    return e == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(e);
}

// A copy of an opened file in the service's own private folder, removed when it goes.
class PrivateCopy {
public:
    ~PrivateCopy()
    {
        if (!path_.empty()) {
            std::error_code ec;
            std::filesystem::remove(path_, ec);
        }
    }
    HRESULT make(const plat::UserFile& from, const std::wstring& original)
    {
        static std::atomic<unsigned> counter{0};
        const std::filesystem::path base = plat::tempDir() / "CALDER PC Fax";
        const std::filesystem::path folder = base / "Intake";
        if (!plat::privateFolder(base) || !plat::privateFolder(folder))
            return E_ACCESSDENIED;
        // The name keeps the original's extension, which may tell the kind of data.
        const std::filesystem::path p =
            folder / ("job-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) +
                      std::filesystem::path(plat::toUtf8(original)).extension().string());
        const DWORD e = from.copyTo(p, true);
        if (e != ERROR_SUCCESS)
            return fromError(e);
        path_ = p;
        return S_OK;
    }
    std::wstring path() const { return plat::fromUtf8(path_.string()); }

private:
    std::filesystem::path path_;
};

// Who printed or received: as the port's user names it, else the caller on this computer.
void whoAsked(const faxpipe::PipeCaller& caller, std::wstring& machine, std::wstring& account)
{
    if (CFaxRelayModule::IsPrivileged(caller))
        return;
    machine = plat::fromUtf8(plat::computerName());
    account = plat::fromUtf8(plat::userNameOf(caller.uid));
}

std::wstring withoutLeadingSlashes(const std::wstring& machine)
{
    std::wstring m = machine.rfind(L"\\\\", 0) == 0 ? machine.substr(2) : machine;
    return m.substr(0, 259);
}

// The domain of a local account: this computer belongs to no directory domain of its own here.
std::wstring computerDomain()
{
    return {};
}

// Splits "domain\user" at the first backslash; a user alone gets the computer's domain.
void splitAccount(const std::wstring& account, std::wstring& domain, std::wstring& user)
{
    const std::size_t slash = account.find(L'\\');
    if (slash == std::wstring::npos) {
        user = account.substr(0, 259);
        domain = computerDomain();
    } else {
        domain = account.substr(0, std::min<std::size_t>(slash, 259));
        user = account.substr(slash + 1, 259);
    }
}

// Full access for the account to the image file of a stored record; a failure leaves the file's
// access as it is and is traced.
void grantImage(const std::wstring& image, const std::wstring& domain, const std::wstring& computer,
                const std::wstring& user)
{
    std::error_code ec;
    if (image.empty() || user.empty() || !std::filesystem::exists(plat::toUtf8(image), ec))
        return;
    const std::wstring account = (domain.empty() ? computer : domain) + L"\\" + user;
    const HRESULT hr = faxfiles::AddAccountToFileDACL(image, account);
    if (FAILED(hr))
        CFaxRelayModule::Trace("Warning! AddAccountToFileDACL(%s) failed with hr=%08.8Xh on file\n%s\n",
                               plat::toUtf8(account).c_str(), static_cast<unsigned>(hr),
                               plat::toUtf8(image).c_str());
}

// Whether the opened data and the file hold the same bytes.
bool sameContents(const plat::UserFile& data, const std::filesystem::path& file)
{
    std::error_code ec;
    const long long size = data.size();
    if (size < 0 || std::filesystem::file_size(file, ec) != static_cast<std::uintmax_t>(size) || ec)
        return false;
    std::ifstream in(file, std::ios::binary);
    std::vector<char> a(1 << 16), b(1 << 16);
    for (long long at = 0; at < size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<long long>(size - at, a.size()));
        const ssize_t got = ::pread(data.fd(), a.data(), n, at);
        if (got != static_cast<ssize_t>(n) || !in.read(b.data(), static_cast<std::streamsize>(n)) ||
            std::memcmp(a.data(), b.data(), n) != 0)
            return false;
        at += static_cast<long long>(n);
    }
    return true;
}

// The reply of the intake requests: the new fax (0 on failure) and the result.
void intakeReply(std::string& request, HRESULT hr, std::uint32_t faxId)
{
    PutU32(request, 4, SUCCEEDED(hr) ? faxId : 0);
    PutU32(request, 8, static_cast<std::uint32_t>(hr));
    request[12] = request[13] = 0;
}

} // namespace

HRESULT CFaxRelayModule::FillFaxRecord(IFaxPackage* package, std::uint32_t faxId, const std::wstring& machine,
                                       const std::wstring& account, const std::wstring& document)
{
    HRESULT hr = package->LockFaxStorage(faxId, kRecordLockMs);
    if (FAILED(hr))
        return hr;
    FaxRecord record;
    hr = ReadFaxRecord(package, faxId, record);
    if (SUCCEEDED(hr)) {
        const std::wstring computer = withoutLeadingSlashes(machine);
        std::wstring domain, user;
        splitAccount(account, domain, user);
        SetRecordText(record.szComputer, 260, computer);
        SetRecordText(record.szDomain, 260, domain);
        SetRecordText(record.szUser, 260, user);
        SetRecordText(record.szDocument, 260, document);
        record.HostAddress = ResolveComputerAddress(computer);
        hr = WriteFaxRecord(package, faxId, record);
        if (SUCCEEDED(hr))
            grantImage(RecordText(record.ImageFile, 256), domain, computer, user);
    }
    package->UnlockFaxStorage(faxId);
    return hr;
}

std::uint32_t CFaxRelayModule::EarlierIntake(IFaxPackage* package, const plat::UserFile& data,
                                             const std::wstring& machine, const std::wstring& account,
                                             const std::wstring& document)
{
    // The fields FillFaxRecord gives the record.
    const std::wstring computer = withoutLeadingSlashes(machine);
    std::wstring domain, user;
    splitAccount(account, domain, user);
    std::vector<ULONG> referenced;
    if (FAILED(package->LockJobStorage(0, 5000)))
        return 0;
    ULONG id = 0;
    for (HRESULT walk = package->GetFirstJobID(&id); walk == S_OK; walk = package->GetNextJobID(id, &id)) {
        JobRecord job;
        if (SUCCEEDED(ReadJobRecord(package, id, job)))
            referenced.push_back(job.RefFaxID);
    }
    package->UnlockJobStorage(0);
    // Stored by an ended run a short while ago: the sender asks again within minutes.
    const auto since = startedAt_ - std::chrono::minutes(15);
    std::uint32_t found = 0;
    if (FAILED(package->LockFaxStorage(0, 5000)))
        return 0;
    for (HRESULT walk = package->GetFirstFaxID(&id); walk == S_OK && found == 0;
         walk = package->GetNextFaxID(id, &id)) {
        FaxRecord fax;
        if (std::find(referenced.begin(), referenced.end(), id) != referenced.end() ||
            FAILED(ReadFaxRecord(package, id, fax)) || (fax.head.Flags & FAX_RECEIVED) ||
            RecordText(fax.szComputer, 260) != computer || RecordText(fax.szDomain, 260) != domain ||
            RecordText(fax.szUser, 260) != user || RecordText(fax.szDocument, 260) != document)
            continue;
        const std::filesystem::path image = plat::toUtf8(RecordText(fax.ImageFile, 256));
        std::error_code ec;
        const auto written = std::filesystem::last_write_time(image, ec);
        if (!ec && written < startedAt_ && written > since && sameContents(data, image))
            found = id;
    }
    package->UnlockFaxStorage(0);
    return found;
}

HRESULT CFaxRelayModule::ProcessJob(const faxpipe::PipeCaller& caller, const std::wstring& dataFile,
                                    const std::wstring& machine, const std::wstring& account,
                                    const std::wstring& document, bool convert, std::uint32_t& faxId,
                                    bool askedBefore)
{
    faxId = 0;
    std::wstring from = machine, who = account;
    whoAsked(caller, from, who);
    plat::UserFile data;
    HRESULT hr = fromError(data.open(plat::toUtf8(dataFile), fileUser(caller), plat::kFileRead));
    if (FAILED(hr))
        return hr;
    RequestPackage package;
    if (FAILED(hr = package.open(true)))
        return hr;
    if (askedBefore && !convert) {
        if (const std::uint32_t earlier = EarlierIntake(package.get(), data, from, who, document)) {
            Trace("%s(): the data were stored as fax %u by a run that ended before it answered.\n",
                  "CFaxRelayModule::ProcessJob", static_cast<unsigned>(earlier));
            faxId = earlier;
            SetLastChange();
            return S_OK;
        }
    }
    ULONG id = 0;
    try {
        if (convert) {
            PrivateCopy copy;
            hr = copy.make(data, dataFile);
            if (SUCCEEDED(hr))
                hr = package->ProcessPrintJobFile(BSTR(copy.path()), &id);
        } else if (SUCCEEDED(hr = package->CreateEmptyFaxRecord(&id))) {
            // The data file becomes the image: a copy that fails fails the intake.
            FaxRecord record;
            hr = ReadFaxRecord(package.get(), id, record);
            if (SUCCEEDED(hr))
                hr = fromError(data.copyTo(plat::toUtf8(RecordText(record.ImageFile, 256)), false));
            if (FAILED(hr))
                package->DeleteFaxRecord(id);
        }
        if (SUCCEEDED(hr)) {
            hr = FillFaxRecord(package.get(), id, from, who, document);
            if (FAILED(hr))
                package->DeleteFaxRecord(id);
        }
    } catch (...) {
        hr = E_UNEXPECTED;
    }
    if (SUCCEEDED(hr)) {
        faxId = id;
        SetLastChange();
    }
    return hr;
}

void CFaxRelayModule::ProcessJobRequest(const faxpipe::PipeCaller& caller, std::string& request, bool convert)
{
    const std::uint32_t size = GetU32(request, 12);
    std::uint32_t faxId = 0;
    // A sender that asked before, of a server that ended without answering, says so at offset 4.
    const HRESULT hr =
        ProcessJob(caller, BlockText(request, 20, 260), BlockText(request, 540, 260),
                   BlockText(request, 1060, 260), size > 1568 ? BlockText(request, 2100, 260) : L"", convert,
                   faxId, GetU32(request, 4) == faxpipe::kIntakeAskedBefore);
    intakeReply(request, hr, faxId);
}

HRESULT CFaxRelayModule::AddReceivedFax(const faxpipe::PipeCaller& caller, const ReceivedFax& fax,
                                        std::uint32_t& faxId, std::uint32_t& jobId)
{
    faxId = jobId = 0;
    std::wstring from = fax.machine, who = fax.account;
    whoAsked(caller, from, who);
    plat::UserFile image;
    HRESULT hr = fromError(image.open(plat::toUtf8(fax.imageFile), fileUser(caller), plat::kFileRead));
    if (FAILED(hr))
        return hr;
    RequestPackage package;
    ComPtr<IFaxPackage2> package2;
    if (FAILED(hr = package.open(false)) || FAILED(hr = package.as(package2)))
        return hr;
    ULONG newFax = 0, newJob = 0;
    try {
        PrivateCopy copy;
        if (FAILED(hr = copy.make(image, fax.imageFile)) ||
            FAILED(hr = package2->AddReceivedFax(BSTR(copy.path()), &newFax, &newJob)))
            return hr;
        FaxRecord record;
        JobRecord job;
        const std::wstring computer = withoutLeadingSlashes(from);
        std::wstring domain, user;
        splitAccount(who, domain, user);
        if (SUCCEEDED(hr = ReadFaxRecord(package.get(), newFax, record))) {
            SetRecordText(record.szComputer, 260, computer);
            SetRecordText(record.szDomain, 260, domain);
            SetRecordText(record.szUser, 260, user);
            if (SUCCEEDED(hr = WriteFaxRecord(package.get(), newFax, record)))
                grantImage(RecordText(record.ImageFile, 256), domain, computer, user);
        }
        if (SUCCEEDED(hr) && SUCCEEDED(hr = ReadJobRecord(package.get(), newJob, job))) {
            job.TotalPages = static_cast<std::int32_t>(fax.pages);
            SetRecordText(job.szRecipient, 512, fax.remoteParty);
            job.TimeReserved = RecordTime{fax.received.wYear, fax.received.wMonth,  fax.received.wDay,
                                          fax.received.wHour, fax.received.wMinute, fax.received.wSecond};
            hr = WriteJobRecord(package.get(), newJob, job);
        }
    } catch (...) {
        hr = E_UNEXPECTED;
    }
    if (FAILED(hr)) {
        // A failed request leaves nothing that a retry would make twice.
        if (newJob)
            package->DeleteJobRecord(newJob);
        if (newFax)
            package->DeleteFaxRecord(newFax);
        return hr;
    }
    faxId = newFax;
    jobId = newJob;
    SetLastChange();
    return hr;
}

void CFaxRelayModule::AddReceivedFaxRequest(const faxpipe::PipeCaller& caller, std::string& request)
{
    ReceivedFax fax;
    fax.imageFile = BlockText(request, 16, 260);
    fax.remoteParty = BlockText(request, 536, 100);
    std::memcpy(&fax.received, request.data() + 736, sizeof fax.received);
    fax.machine = BlockText(request, 752, 17);
    fax.account = BlockText(request, 786, 261);
    fax.pages = GetU32(request, 1308);
    std::uint32_t faxId = 0, jobId = 0;
    // The id is read once the call that sets it has returned.
    const HRESULT hr = AddReceivedFax(caller, fax, faxId, jobId);
    intakeReply(request, hr, faxId);
}

HRESULT CFaxRelayModule::GetImage(const faxpipe::PipeCaller& caller, std::string& request,
                                  faxpipe::PipeReply& reply, bool secure)
{
    RequestPackage package;
    HRESULT hr = package.open(true);
    if (FAILED(package.comResult())) {
        reply.useRequest();
        return S_OK;
    }
    FaxRecord record;
    std::vector<char> bytes;
    if (SUCCEEDED(hr))
        hr = ReadFaxRecord(package.get(), GetU32(request, 4), record);
    if (SUCCEEDED(hr)) {
        // The image as the caller may read it, through the descriptor that was checked.
        plat::UserFile image;
        hr = fromError(
            image.open(plat::toUtf8(RecordText(record.ImageFile, 256)), fileUser(caller), plat::kFileRead));
        if (SUCCEEDED(hr))
            hr = fromError(image.readAll(bytes, kMaxImageBytes));
    }
    if (SUCCEEDED(hr) && secure) {
        // Scrambled bytes are the clear ones rounded up to the next multiple of 8.
        std::vector<char> scrambled(bytes.size() + 8);
        DWORD length = static_cast<DWORD>(scrambled.size());
        hr = CFaxCredentials::Scramble(bytes.data(), static_cast<DWORD>(bytes.size()), scrambled.data(),
                                       &length, true);
        scrambled.resize(SUCCEEDED(hr) ? length : 0);
        bytes.swap(scrambled);
    }
    if (FAILED(hr))
        bytes.clear();
    std::string out(kImageHeaderSize, '\0');
    PutU32(out, 0, kImageHeaderSize);
    PutU32(out, 4, static_cast<std::uint32_t>(bytes.size()));
    PutU32(out, 8, SUCCEEDED(hr) && (record.head.Flags & kFaxImageFlag) ? 1 : 0);
    PutU32(out, 12, static_cast<std::uint32_t>(hr));
    out.append(bytes.data(), bytes.size());
    reply.set(std::move(out));
    return S_OK;
}

void CFaxRelayModule::SetImage(const faxpipe::PipeCaller& caller, std::string& request, bool secure)
{
    HRESULT hr = S_OK;
    std::string bytes;
    bool flag = false;
    const std::uint64_t headerAt = faxpipe::kRequestSize;
    if (request.size() < headerAt + kImageHeaderSize) {
        hr = E_INVALIDARG;
    } else {
        const std::uint64_t start = headerAt + GetU32(request, headerAt);
        const std::uint64_t length = GetU32(request, headerAt + 4);
        flag = GetU32(request, headerAt + 8) != 0;
        if (start + length > request.size())
            hr = E_INVALIDARG;
        else
            bytes.assign(request, static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    }
    if (SUCCEEDED(hr) && secure) {
        std::string clear(bytes.size(), '\0');
        DWORD length = static_cast<DWORD>(clear.size());
        hr = CFaxCredentials::Scramble(bytes.data(), static_cast<DWORD>(bytes.size()), clear.data(), &length,
                                       false);
        clear.resize(SUCCEEDED(hr) ? length : 0);
        bytes.swap(clear);
    }
    if (SUCCEEDED(hr)) {
        RequestPackage package;
        FaxRecord record;
        const std::uint32_t faxId = GetU32(request, 4);
        hr = package.open(true);
        if (SUCCEEDED(hr))
            hr = ReadFaxRecord(package.get(), faxId, record);
        if (SUCCEEDED(hr)) {
            // Written only through the descriptor checked for the caller.
            plat::UserFile image;
            hr = fromError(image.open(plat::toUtf8(RecordText(record.ImageFile, 256)), fileUser(caller),
                                      plat::kFileRead | plat::kFileWrite));
            if (SUCCEEDED(hr))
                hr = fromError(image.replaceContents(bytes.data(), bytes.size()));
        }
        if (SUCCEEDED(hr) && ((record.head.Flags & kFaxImageFlag) != 0) != flag) {
            record.head.Flags =
                flag ? (record.head.Flags | kFaxImageFlag) : (record.head.Flags & ~kFaxImageFlag);
            hr = WriteFaxRecord(package.get(), faxId, record);
        }
    }
    request.resize(faxpipe::kRequestSize);
    PutU32(request, 8, static_cast<std::uint32_t>(hr));
}

} // namespace faxrelay
