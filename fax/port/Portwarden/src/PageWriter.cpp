// The page writer: stream intake, the page queue and the worker that writes the page file.
#include "PageWriter.h"

#include <faxcommon/FileAccess.h>
#include <faxcore/TelvoTypes.h>

#include <plat/clock.h>
#include <plat/fileaccess.h>
#include <plat/folders.h>
#include <plat/system.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::uint32_t u32At(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The fax server's account: the owner of the machine's runtime folder, where its pipe lives.
std::optional<std::uint32_t> faxServerUser()
{
    struct stat st {};
    if (::stat(plat::machineRuntimeDir().c_str(), &st) != 0)
        return std::nullopt;
    return st.st_uid;
}

// Lets the fax server read the page file (and reach it in its folder) when it runs as another
// account; a failure is traced and leaves the file as it is.
void grantFaxServer(const std::wstring& path)
{
    const auto user = faxServerUser();
    if (!user || *user == ::geteuid())
        return;
    const std::filesystem::path file = plat::toUtf8(path);
    plat::grantFileAccess(file.parent_path(), *user);
    const HRESULT hr = faxfiles::AddAccountToFileDACL(path, plat::fromUtf8(plat::userNameOf(*user)));
    if (FAILED(hr))
        plat::tracef("PageWriter: AddAccountToFileDACL failed. hr=%.8Xh\n", static_cast<unsigned>(hr));
}

} // namespace

PageWriter::PageWriter() : palette_(GreyPalette()) {}

PageWriter::~PageWriter()
{
    Close();
}

std::filesystem::path PageWriter::PageFolder()
{
    return plat::tempDir() / "CALDER PC Fax Port";
}

std::wstring PageWriter::MakePageFileName(const std::filesystem::path& folder, const std::wstring& prefix,
                                          const std::wstring& extension)
{
    std::wstring ext = extension.empty() ? L"tmp" : extension;
    if (!ext.empty() && ext[0] == L'.')
        ext.erase(0, 1);
    const plat::LocalTime t = plat::localNow();
    const std::string base = folder.string() + "/" + plat::toUtf8(prefix);
    for (int second = t.second;; ++second) {
        char name[64];
        std::snprintf(name, sizeof name, "%d-%02d-%02d--%02d-%02d-%02d.", t.year, t.month, t.day, t.hour,
                      t.minute, second);
        std::wstring path = plat::fromUtf8(base + name) + ext;
        if (path.size() > 259)
            path.resize(259);
        std::error_code ec;
        if (!std::filesystem::exists(plat::toUtf8(path), ec))
            return path;
    }
}

HRESULT PageWriter::Open()
{
    if (open_)
        Close();
    const std::filesystem::path folder = PageFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder.parent_path(), ec);
    if (!plat::privateFolder(folder))
        return E_ACCESSDENIED;
    pageCount_ = 0;
    pagesTaken_ = 0;
    status_ = S_OK;
    finishing_ = stopping_ = false;
    path_ = MakePageFileName(folder, L"CdrFax", L".tif");
    worker_ = std::thread([this] { ThreadMain(); });
    open_ = true;
    return S_OK;
}

void PageWriter::Fail(HRESULT hr)
{
    HRESULT expected = S_OK;
    status_.compare_exchange_strong(expected, hr);
}

HRESULT PageWriter::Write(const void* data, std::size_t size)
{
    if (!open_)
        return E_FAIL;
    try {
        // Bytes already scanned go before the buffer grows.
        if (head_ > 0 && head_ >= stream_.size() / 2) {
            stream_.erase(stream_.begin(), stream_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
        const auto* p = static_cast<const std::uint8_t*>(data);
        stream_.insert(stream_.end(), p, p + size);
        if (block_.empty() && stream_.size() - head_ >= kJobParameterBlockSize) {
            const std::size_t n =
                std::min<std::size_t>(u32At(stream_.data() + head_), kJobParameterBlockSize);
            block_.assign(reinterpret_cast<const char*>(stream_.data() + head_), n);
            // A block that claims no bytes still counts as captured, with its size field.
            if (block_.size() < 4)
                block_.assign(reinterpret_cast<const char*>(stream_.data() + head_), 4);
            head_ += n;
        }
        if (!block_.empty())
            Scan();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Queues the complete records from the scan position on.
void PageWriter::Scan()
{
    while (stream_.size() - head_ >= 12) {
        const std::uint8_t* p = stream_.data() + head_;
        const std::uint32_t tag = u32At(p);
        if (tag == kFailTag) {
            Fail(E_FAIL);
            // Nothing after a fail record counts.
            head_ = stream_.size();
            return;
        }
        if (tag != kPageTag) {
            ++head_;
            continue;
        }
        const std::uint32_t headerLength = u32At(p + 4);
        const std::uint32_t dataLength = u32At(p + 8);
        if (headerLength < kPageHeaderSize || headerLength > 4096 || dataLength > kMaxPageData) {
            // A page that cannot be one: the job fails, as for a page that does not encode.
            Fail(E_FE_DATA_DAMAGED);
            head_ = stream_.size();
            return;
        }
        const std::size_t whole = static_cast<std::size_t>(headerLength) + dataLength;
        if (stream_.size() - head_ < whole)
            return; // the rest of the record comes with a later write
        auto page = std::make_unique<QueuedPage>();
        std::memcpy(&page->header, p, sizeof page->header);
        page->pixels.assign(p + headerLength, p + whole);
        head_ += whole;
        {
            std::unique_lock<std::mutex> l(queueLock_);
            room_.wait(l, [this] { return queue_.size() < kMaxQueuedPages || stopping_ || finishing_; });
            queue_.push_back(std::move(page));
        }
        ++pagesTaken_;
        wake_.notify_one();
    }
}

void PageWriter::ThreadMain()
{
    std::unique_ptr<Bitmap> image;
    try {
        for (;;) {
            std::unique_ptr<QueuedPage> page;
            {
                std::unique_lock<std::mutex> l(queueLock_);
                wake_.wait_for(l, std::chrono::milliseconds(500),
                               [this] { return !queue_.empty() || stopping_ || finishing_; });
                if (stopping_)
                    break;
                if (queue_.empty()) {
                    if (finishing_)
                        break;
                    continue;
                }
                page = std::move(queue_.front());
                queue_.pop_front();
            }
            room_.notify_one();
            if (SUCCEEDED(status_.load())) {
                const HRESULT hr = CreatePageBitmap(pageCount_.load(), page->header, page->pixels.data(),
                                                    palette_, path_.c_str(), image);
                if (FAILED(hr))
                    Fail(hr);
            }
            ++pageCount_;
        }
    } catch (...) {
        Fail(E_UNEXPECTED);
    }
    // Releasing the first page's image completes the file.
    if (image) {
        image.reset();
        grantFaxServer(path_);
    }
}

void PageWriter::StopWorker(bool finish)
{
    if (!worker_.joinable())
        return;
    {
        std::lock_guard<std::mutex> l(queueLock_);
        (finish ? finishing_ : stopping_) = true;
    }
    wake_.notify_one();
    room_.notify_all();
    worker_.join();
}

void PageWriter::Finish()
{
    if (open_)
        StopWorker(true);
}

void PageWriter::Discard()
{
    const std::string pages = plat::toUtf8(path_);
    Close();
    std::error_code ec;
    if (!pages.empty())
        std::filesystem::remove(pages, ec);
}

void PageWriter::Close()
{
    if (!open_)
        return;
    StopWorker(false);
    path_.clear();
    {
        std::lock_guard<std::mutex> l(queueLock_);
        queue_.clear();
    }
    stream_.clear();
    stream_.shrink_to_fit();
    head_ = 0;
    block_.clear();
    open_ = false;
}
