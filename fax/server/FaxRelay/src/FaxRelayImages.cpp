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
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace faxrelay {
namespace {

using faxpipe::GetU32;
using faxpipe::PutU32;

// The largest image file a reply carries, and the largest upload the pipe takes: a request block,
// the image header and that image scrambled, with a part's slack (a part count announces whole
// parts).
constexpr std::size_t kMaxImageBytes = 128u << 20;
constexpr std::size_t kImageHeaderSize = 16;
constexpr std::uint64_t kMaxUpload =
    faxpipe::kRequestSize + kImageHeaderSize + kMaxImageBytes + 8 + faxpipe::kPartPayloadSize;
constexpr DWORD kRecordLockMs = 120000;

plat::FileUser fileUser(const faxpipe::PipeCaller& caller)
{
    return {caller.uid, caller.gid};
}

HRESULT fromError(DWORD e)
{
    return e == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(e);
}

// The service's own private folder for what it takes in; empty when it cannot be made.
std::filesystem::path intakeFolder()
{
    const std::filesystem::path base = plat::tempDir() / "CALDER PC Fax";
    const std::filesystem::path folder = base / "Intake";
    if (!plat::privateFolder(base) || !plat::privateFolder(folder))
        return {};
    return folder;
}

// Cuts the file to nothing and writes into it what the other holds, from its start.
DWORD replaceFrom(int from, const plat::UserFile& to)
{
    if (::ftruncate(to.fd(), 0) != 0)
        return ERROR_WRITE_FAULT;
    std::vector<char> buffer(1 << 16);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
        if (n < 0)
            return ERROR_READ_FAULT;
        if (n == 0)
            return ERROR_SUCCESS;
        if (::pwrite(to.fd(), buffer.data(), static_cast<std::size_t>(n), at) != n)
            return ERROR_WRITE_FAULT;
        at += n;
    }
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
        const std::filesystem::path folder = intakeFolder();
        if (folder.empty())
            return E_ACCESSDENIED;
        // The name keeps the original's extension, which may tell the kind of data.
        const std::filesystem::path p =
            folder / ("job-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) +
                      std::filesystem::path(plat::toUtf8(original)).extension().string());
        const DWORD e = from.copyTo(p, true, kMaxImageBytes);
        if (e != ERROR_SUCCESS)
            return fromError(e);
        path_ = p;
        return S_OK;
    }
    std::wstring path() const { return plat::fromUtf8(path_.string()); }

private:
    std::filesystem::path path_;
};

// A named file no fax's image may be as large as is refused before anything is copied.
HRESULT intakeSize(const plat::UserFile& file, const std::wstring& name)
{
    const long long size = file.size();
    if (size >= 0 && static_cast<unsigned long long>(size) <= kMaxImageBytes)
        return S_OK;
    CFaxRelayModule::Trace("The file %s (%lld bytes) is larger than a fax's image may be (%zu bytes).\n",
                           plat::toUtf8(name).c_str(), size, kMaxImageBytes);
    return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
}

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
        CFaxRelayModule::Trace("Warning! AddAccountToFileDACL(%s) failed with hr=%.8Xh on file\n%s\n",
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
                                       const std::wstring& account, const std::wstring& document,
                                       std::uint32_t flags)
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
        record.head.Flags |= flags;
        hr = WriteFaxRecord(package, faxId, record);
        if (SUCCEEDED(hr))
            grantImage(RecordText(record.ImageFile, 256), domain, computer, user);
    }
    package->UnlockFaxStorage(faxId);
    return hr;
}

std::uint32_t CFaxRelayModule::EarlierIntake(IFaxPackage* package, const plat::UserFile& data,
                                             const std::wstring& machine, const std::wstring& account,
                                             const std::wstring& document, std::filesystem::file_time_type since,
                                             std::filesystem::file_time_type until)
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
        if (!ec && written < until && written > since && sameContents(data, image))
            found = id;
    }
    package->UnlockFaxStorage(0);
    return found;
}

HRESULT CFaxRelayModule::ProcessJob(const faxpipe::PipeCaller& caller, const std::wstring& dataFile,
                                    const std::wstring& machine, const std::wstring& account,
                                    const std::wstring& document, bool convert, std::uint32_t& faxId,
                                    bool askedBefore, std::uint32_t askedSinceS)
{
    faxId = 0;
    std::wstring from = machine, who = account;
    whoAsked(caller, from, who);
    plat::UserFile data;
    HRESULT hr = fromError(data.open(plat::toUtf8(dataFile), fileUser(caller), plat::kFileRead));
    if (FAILED(hr) || FAILED(hr = intakeSize(data, dataFile)))
        return hr;
    RequestPackage package;
    if (FAILED(hr = package.open(true)))
        return hr;
    if ((askedBefore || askedSinceS != 0) && !convert) {
        // Stored by an ended run a short while ago (the sender asks again within minutes), or by this
        // one since the sender that ended asked.
        const auto now = std::filesystem::file_time_type::clock::now();
        const auto since = askedBefore ? startedAt_ - std::chrono::minutes(15)
                                       : now - std::chrono::seconds(std::min<std::uint32_t>(askedSinceS, 3600) + 2);
        if (const std::uint32_t earlier =
                EarlierIntake(package.get(), data, from, who, document, since, askedBefore ? startedAt_ : now)) {
            Trace("%s(): the data were stored as fax %u for an ask whose answer was not kept.\n",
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
                hr = fromError(data.copyTo(plat::toUtf8(RecordText(record.ImageFile, 256)), false, kMaxImageBytes));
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
    // A sender that asked before, of a server that ended without answering, says so at offset 4; one
    // that ended itself after it asked says so, and how long ago it asked at offset 8.
    const std::uint32_t asked = GetU32(request, 4);
    const HRESULT hr =
        ProcessJob(caller, BlockText(request, 20, 260), BlockText(request, 540, 260),
                   BlockText(request, 1060, 260), size > 1568 ? BlockText(request, 2100, 260) : L"", convert,
                   faxId, asked == faxpipe::kIntakeAskedBefore,
                   asked == faxpipe::kIntakeSenderEnded ? std::max<std::uint32_t>(GetU32(request, 8), 1) : 0);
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
    if (FAILED(hr) || FAILED(hr = intakeSize(image, fax.imageFile)))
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

namespace {

// An image file as the reply of an image request: the image header, then the file's bytes, clear or
// scrambled, read through the descriptor checked for the caller as the client takes them.
class ImageReply final : public faxpipe::PipeReplySource {
public:
    ImageReply(plat::UserFile image, std::uint64_t size, bool flag, bool secure)
        : image_(std::move(image)), size_(size), secure_(secure)
    {
        // Scrambled bytes are the clear ones rounded up to the next multiple of 8.
        body_ = secure ? (size / 8 + 1) * 8 : size;
        pending_.assign(kImageHeaderSize, '\0');
        PutU32(pending_, 0, kImageHeaderSize);
        PutU32(pending_, 4, static_cast<std::uint32_t>(body_));
        PutU32(pending_, 8, flag ? 1 : 0);
        PutU32(pending_, 12, static_cast<std::uint32_t>(S_OK));
        if (secure && FAILED(scrambled_.Begin(true)))
            failed_ = true;
    }
    std::uint64_t Size() const override { return kImageHeaderSize + body_; }
    bool Read(std::string& out, std::size_t most) override
    {
        while (most > 0) {
            if (at_ == pending_.size() && !Refill())
                return false;
            const std::size_t n = std::min(most, pending_.size() - at_);
            out.append(pending_, at_, n);
            at_ += n;
            most -= n;
        }
        return true;
    }

private:
    // The file's next bytes as they go out; false when none are left or they cannot be read.
    bool Refill()
    {
        pending_.clear();
        at_ = 0;
        if (failed_ || ended_)
            return false;
        buffer_.resize(1 << 16);
        const std::uint64_t left = size_ - read_;
        const ssize_t n = left == 0 ? 0
                                    : ::pread(image_.fd(), buffer_.data(),
                                              static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer_.size())),
                                              static_cast<off_t>(read_));
        if (n < 0 || (n == 0 && left > 0))
            return false; // the file went shorter meanwhile
        read_ += static_cast<std::uint64_t>(n);
        if (!secure_)
            pending_.append(buffer_.data(), static_cast<std::size_t>(n));
        else if (FAILED(scrambled_.Update(buffer_.data(), static_cast<std::size_t>(n), pending_)) ||
                 (read_ == size_ && FAILED(scrambled_.End(pending_))))
            return false;
        ended_ = read_ == size_;
        return !pending_.empty();
    }

    plat::UserFile image_;
    const std::uint64_t size_;
    const bool secure_;
    std::uint64_t body_ = 0;
    std::uint64_t read_ = 0;
    bool failed_ = false;
    bool ended_ = false;
    std::string pending_; // the bytes made and not yet taken, from at_
    std::size_t at_ = 0;
    std::vector<char> buffer_;
    CFaxScrambleStream scrambled_;
};

} // namespace

HRESULT CFaxRelayModule::GetImage(const faxpipe::PipeCaller& caller, std::string& request,
                                  faxpipe::PipeReply& reply, bool secure)
{
    RequestPackage package;
    HRESULT hr = package.open(true);
    // Without COM the failure is told as any other, in the image header: never the request's bytes.
    if (FAILED(package.comResult()))
        hr = package.comResult();
    FaxRecord record;
    plat::UserFile image;
    long long size = 0;
    if (SUCCEEDED(hr))
        hr = ReadFaxRecord(package.get(), GetU32(request, 4), record);
    if (SUCCEEDED(hr)) {
        // The image as the caller may read it, through the descriptor that was checked.
        hr = fromError(
            image.open(plat::toUtf8(RecordText(record.ImageFile, 256)), fileUser(caller), plat::kFileRead));
        size = SUCCEEDED(hr) ? image.size() : 0;
        if (SUCCEEDED(hr) && size < 0)
            hr = HRESULT_FROM_WIN32(ERROR_READ_FAULT);
        else if (SUCCEEDED(hr) && static_cast<unsigned long long>(size) > kMaxImageBytes)
            hr = HRESULT_FROM_WIN32(ERROR_BUFFER_OVERFLOW);
        else if (SUCCEEDED(hr) && secure && size == 0)
            hr = E_INVALIDARG; // nothing to scramble
    }
    if (SUCCEEDED(hr) &&
        reply.stream(std::make_shared<ImageReply>(std::move(image), static_cast<std::uint64_t>(size),
                                                  (record.head.Flags & kFaxImageFlag) != 0, secure)))
        return S_OK;
    if (SUCCEEDED(hr))
        hr = HRESULT_FROM_WIN32(ERROR_READ_FAULT);
    std::string out(kImageHeaderSize, '\0');
    PutU32(out, 0, kImageHeaderSize);
    PutU32(out, 12, static_cast<std::uint32_t>(hr));
    reply.set(std::move(out));
    return S_OK;
}

// The bytes from a request block's image header on: the image's range (its start, from the block,
// and its length) and the image flag; the image, clear or scrambled, goes to a private file as it
// comes, and into the record's image file, through the descriptor checked for the caller, once
// the whole request came. The reply is the request block with the result at offset 8.
class CFaxRelayModule::ImageUpload final : public faxpipe::PipeStream {
public:
    ImageUpload(const faxpipe::PipeCaller& caller, bool secure, bool traced)
        : caller_(caller), secure_(secure), traced_(traced)
    {
    }
    ~ImageUpload() override
    {
        if (stage_ >= 0)
            ::close(stage_);
    }

    void Write(std::string_view bytes) override
    {
        const std::uint64_t at = received_;
        received_ += bytes.size();
        if (head_.size() < kUploadHead) {
            head_.append(bytes.substr(0, std::min(bytes.size(), kUploadHead - head_.size())));
            if (head_.size() == kUploadHead)
                Begin();
        }
        if (begun_)
            Take(bytes, at, kUploadHead);
    }

    HRESULT Finish(faxpipe::PipeReply& reply) override
    {
        std::string block = head_.substr(0, faxpipe::kRequestSize);
        block.resize(faxpipe::kRequestSize, '\0');
        const std::uint32_t command = GetU32(block, 0);
        if (traced_)
            TraceRequestStart(block);
        const HRESULT hr = End();
        PutU32(block, 8, static_cast<std::uint32_t>(hr));
        reply.set(std::move(block));
        if (traced_)
            TraceRequestEnd(command, GetU32(reply.own, 4), S_OK, reply, reply.own);
        return S_OK;
    }

private:
    // The request block and the image header: where a request's image lies.
    static constexpr std::size_t kUploadHead = faxpipe::kRequestSize + kImageHeaderSize;

    // The head has come: the caller's access to the record's image, and the private file.
    void Begin()
    {
        begun_ = true;
        faxId_ = GetU32(head_, 4);
        start_ = faxpipe::kRequestSize + std::uint64_t(GetU32(head_, faxpipe::kRequestSize));
        length_ = GetU32(head_, faxpipe::kRequestSize + 4);
        flag_ = GetU32(head_, faxpipe::kRequestSize + 8) != 0;
        RequestPackage package;
        FaxRecord record;
        hr_ = package.open(true);
        if (SUCCEEDED(hr_))
            hr_ = ReadFaxRecord(package.get(), faxId_, record);
        if (SUCCEEDED(hr_))
            hr_ = fromError(image_.open(plat::toUtf8(RecordText(record.ImageFile, 256)), fileUser(caller_),
                                        plat::kFileRead | plat::kFileWrite));
        if (SUCCEEDED(hr_))
            hr_ = OpenStage();
        if (SUCCEEDED(hr_) && secure_)
            hr_ = clear_.Begin(false);
        Take(head_, 0, 0); // an image that starts inside the head
    }

    // An unnamed file of the service's own for the image as it comes.
    HRESULT OpenStage()
    {
        static std::atomic<unsigned> counter{0};
        const std::filesystem::path folder = intakeFolder();
        if (folder.empty())
            return E_ACCESSDENIED;
        const std::filesystem::path p =
            folder / ("upload-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        stage_ = ::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (stage_ < 0)
            return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        ::unlink(p.c_str());
        return S_OK;
    }

    // The bytes of the image among those at `at`, from `from` on, into the private file.
    void Take(std::string_view bytes, std::uint64_t at, std::uint64_t from)
    {
        const std::uint64_t lo = std::max({at, from, start_});
        const std::uint64_t hi = std::min(at + bytes.size(), start_ + length_);
        if (FAILED(hr_) || lo >= hi)
            return;
        const std::string_view image = bytes.substr(lo - at, hi - lo);
        if (!secure_)
            return Stage(image);
        piece_.clear(); // one buffer for every piece
        hr_ = clear_.Update(image.data(), image.size(), piece_);
        Stage(piece_);
    }

    void Stage(std::string_view bytes)
    {
        for (std::size_t done = 0; SUCCEEDED(hr_) && done < bytes.size();) {
            const ssize_t n = ::write(stage_, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                hr_ = HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
            else
                done += static_cast<std::size_t>(n);
        }
    }

    // The request's result: the image in place and the record's flag as asked.
    HRESULT End()
    {
        if (!begun_ || start_ + length_ > received_)
            return E_INVALIDARG; // a header that claims more than came
        if (FAILED(hr_))
            return hr_;
        if (secure_) {
            std::string clear;
            if (length_ == 0)
                return E_INVALIDARG;
            hr_ = clear_.End(clear);
            Stage(clear);
            if (FAILED(hr_))
                return hr_;
        }
        if (FAILED(hr_ = fromError(replaceFrom(stage_, image_))))
            return hr_;
        RequestPackage package;
        FaxRecord record;
        HRESULT hr = package.open(true);
        if (SUCCEEDED(hr))
            hr = ReadFaxRecord(package.get(), faxId_, record);
        if (SUCCEEDED(hr) && ((record.head.Flags & kFaxImageFlag) != 0) != flag_) {
            record.head.Flags =
                flag_ ? (record.head.Flags | kFaxImageFlag) : (record.head.Flags & ~kFaxImageFlag);
            hr = WriteFaxRecord(package.get(), faxId_, record);
        }
        return hr;
    }

    const faxpipe::PipeCaller caller_;
    const bool secure_;
    const bool traced_;
    std::string head_;
    std::uint64_t received_ = 0;
    bool begun_ = false;
    HRESULT hr_ = S_OK;
    std::uint32_t faxId_ = 0;
    std::uint64_t start_ = 0, length_ = 0;
    bool flag_ = false;
    plat::UserFile image_;
    int stage_ = -1;
    CFaxScrambleStream clear_;
    std::string piece_;
};

std::unique_ptr<faxpipe::PipeStream> CFaxRelayModule::OpenStream(const faxpipe::PipeCaller& caller,
                                                                 std::string_view first,
                                                                 std::uint64_t announced)
{
    const std::uint32_t command = first.size() >= 4 ? GetU32(first, 0) : 0;
    const bool upload =
        command == faxpipe::FAXWATCH_CMD_SET_IMAGE || command == faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE;
    if (!upload || announced > kMaxUpload) {
        if (IsTraceMessagesOn())
            Trace("A request %s=%i of %llu bytes is refused: the pipe takes none that large.\n",
                  faxpipe::FaxPipeCommandName(command), command, static_cast<unsigned long long>(announced));
        return nullptr;
    }
    return std::make_unique<ImageUpload>(caller, command == faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE, true);
}

// A whole request given at once, as the pipe's stream takes it.
void CFaxRelayModule::SetImage(const faxpipe::PipeCaller& caller, std::string& request, bool secure)
{
    ImageUpload upload(caller, secure, false);
    upload.Write(request);
    faxpipe::PipeReply reply;
    upload.Finish(reply);
    request = std::move(reply.own);
}

} // namespace faxrelay
