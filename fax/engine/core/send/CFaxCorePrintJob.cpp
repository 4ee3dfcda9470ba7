// Faxes entering the engine: the page blocks of a print job into a fax record and its image file,
// and a received fax image copied into the data folder with a fax and a job record.
#include "CFaxCore.h"
#include "CFaxCoreCall.h"
#include "EngineGlobal.h"
#include "EngineSupport.h"

#include "PageImport.h"

#include "plat/path.h"
#include "plat/sharedfile.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <syslog.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The path into a fixed UTF-16 field, at most size - 1 units; false when it is longer.
bool SetPathField(char16_t* field, std::size_t size, const fs::path& path)
{
    const std::u16string units = plat::toUtf16(plat::toWide(path));
    std::memset(field, 0, size * sizeof(char16_t));
    if (units.size() > size - 1)
        return false;
    std::memcpy(field, units.data(), units.size() * sizeof(char16_t));
    return true;
}

// The result as the traces write it.
std::string HexResult(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(hr));
    return text;
}

// Removes a file when it is there.
void RemoveFile(const fs::path& file)
{
    std::error_code ec;
    fs::remove(file, ec);
}

// The file error as an HRESULT.
HRESULT FromError(const std::error_code& ec)
{
    if (ec == std::errc::no_such_file_or_directory)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (ec == std::errc::permission_denied)
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    return E_FAIL;
}

// A new empty file of a unique name "rcv..." with the extension in the folder, made exclusively so
// no later fax takes the same name; empty when none can be made.
fs::path MakeReceivedName(const fs::path& folder, const fs::path& extension)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        plat::SharedFile reserved;
        if (!reserved.createUnique(folder, "rcv"))
            return {};
        fs::path name = reserved.path();
        name += extension;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        const fs::path base = reserved.path();
        reserved.close();
        RemoveFile(base);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace

// The pages into a temporary image, then the image under the fax's name and the record updated.
HRESULT CFaxCore::ProcessPrintJobFile(LONG_PTR pData, ULONG dwDataSize, LONG_PTR pPageOffsets, LONG PageCount,
                                      ULONG* pdwFaxID)
{
    HRESULT hr = S_OK;
    if (PageCount == 0 || Cancelled())
        return Cancelled() && SUCCEEDED(hr) ? E_FE_ABORTED : hr;
    const auto* data = reinterpret_cast<const std::uint8_t*>(pData);
    const auto* offsets = reinterpret_cast<const ULONG*>(pPageOffsets);
    if (PageCount < 0 || !data || !offsets)
        return E_INVALIDARG;
    fs::path folder;
    hr = GetDataFolder(folder);
    if (FAILED(hr))
        return hr;
    hr = CreateDataFolder(folder);
    if (FAILED(hr))
        return hr;
    plat::SharedFile temp;
    if (!temp.createUnique(folder, "mibo4"))
        return HRESULT_FROM_WIN32(temp.win32Error());
    const fs::path tempPath = temp.path();
    temp.close();

    const std::uint32_t count = static_cast<std::uint32_t>(PageCount);
    PostNotification(FAXCORE_CALLBACK_PROGRESS, FN_PAGE_CONVERTED, (std::uint32_t(count) & 0xFFFF) << 16,
                     "CFaxCore::ProcessPrintJobFile()");
    const ColorPalette grey = GreyPalette();
    {
        std::unique_ptr<Bitmap> first;
        for (std::uint32_t i = 0; i < count && SUCCEEDED(hr); ++i) {
            // Each block lies inside the data given: its header and its pixels.
            const ULONG at = offsets[i];
            PageBlockHeader header{};
            if (dwDataSize < sizeof header || at > dwDataSize - sizeof header) {
                hr = E_FE_DATA_DAMAGED;
                break;
            }
            std::memcpy(&header, data + at, sizeof header);
            if (header.dataSize > dwDataSize - sizeof header - at) {
                hr = E_FE_DATA_DAMAGED;
                break;
            }
            hr = CreatePageBitmap(i, header, data + at + sizeof header, grey, plat::toWide(tempPath).c_str(),
                                  first);
            if (SUCCEEDED(hr))
                PostNotification(FAXCORE_CALLBACK_PROGRESS, FN_PAGE_CONVERTED,
                                 ((count & 0xFFFF) << 16) | ((i + 1) & 0xFFFF),
                                 "CFaxCore::ProcessPrintJobFile()");
            if (Cancelled())
                break;
        }
    } // the first page's bitmap closes the file
    if (FAILED(hr) || Cancelled()) {
        RemoveFile(tempPath);
        return Cancelled() && SUCCEEDED(hr) ? E_FE_ABORTED : hr;
    }

    // The target: the fax named by the caller (it must be there), else a new one.
    DWORD id = pdwFaxID ? *pdwFaxID : 0;
    const bool created = id == 0 || id == 0xFFFFFFFFu;
    FaxRecord fax{};
    if (created) {
        hr = LockFaxStorage(0, plat::kInfinite);
        if (SUCCEEDED(hr)) {
            hr = CreateEmptyFaxRecord(&id);
            UnlockFaxStorage(0);
        }
    } else if (SUCCEEDED(hr = LockFaxStorage(id, plat::kInfinite))) {
        hr = GetFaxRecord(id, reinterpret_cast<LONG_PTR>(&fax), FAX_RECORD_SIZE);
        UnlockFaxStorage(id);
    }
    if (FAILED(hr)) {
        RemoveFile(tempPath);
        return hr;
    }
    char name[16];
    std::snprintf(name, sizeof name, "%09u", static_cast<unsigned>(id));
    const fs::path image = folder / name;
    std::error_code ec;
    fs::rename(tempPath, image, ec); // replaces an image of that name
    if (ec) {
        hr = FromError(ec);
        RemoveFile(tempPath);
    }
    if (SUCCEEDED(hr)) {
        if (created)
            AcquireFaxSelection(id); // a selected fax cannot be deleted meanwhile
        hr = LockFaxStorage(id, plat::kInfinite);
        if (SUCCEEDED(hr)) {
            hr = GetFaxRecord(id, reinterpret_cast<LONG_PTR>(&fax), FAX_RECORD_SIZE);
            if (SUCCEEDED(hr)) {
                SetPathField(fax.ImageFile, std::size(fax.ImageFile), image);
                fax.State = 5;
                hr = SetFaxRecord(id, reinterpret_cast<LONG_PTR>(&fax), FAX_RECORD_SIZE);
            }
            UnlockFaxStorage(id);
        }
        if (created)
            ReleaseFaxSelection(id);
    }
    if (created && (FAILED(hr) || Cancelled()) && SUCCEEDED(LockFaxStorage(0, plat::kInfinite))) {
        // A new record that did not get its image, or whose conversion was cancelled, goes again.
        DeleteFaxRecord(id);
        UnlockFaxStorage(0);
        if (SUCCEEDED(hr))
            hr = E_FE_ABORTED;
    }
    if (SUCCEEDED(hr) && pdwFaxID)
        *pdwFaxID = id;
    return Cancelled() && SUCCEEDED(hr) ? E_FE_ABORTED : hr;
}

// A fax record with the image's copy and a job record in JS_RECEIVED; neither stays on failure.
HRESULT CFaxCore::AddReceivedFax(const BSTR& bstrImageFile, ULONG* pdwFaxID, ULONG* pdwJobID)
{
    DWORD fax = 0, job = 0;
    HRESULT hr = CreateEmptyFaxRecord(&fax);
    if (SUCCEEDED(hr)) {
        hr = StoreReceivedImage(fax, bstrImageFile.str());
        if (SUCCEEDED(hr))
            hr = CreateEmptyJobRecord(&job);
        if (SUCCEEDED(hr))
            hr = FillReceivedJob(fax, job);
        if (FAILED(hr))
            DiscardReceivedFax(fax, job, hr, bstrImageFile.str());
    }
    if (pdwFaxID)
        *pdwFaxID = SUCCEEDED(hr) ? fax : 0;
    if (pdwJobID)
        *pdwJobID = SUCCEEDED(hr) ? job : 0;
    return hr;
}

// What a refused received fax wrote goes, whatever the job file's state: its job, its fax record and
// the image copy. The system journal tells of the refusal and of anything that stayed.
void CFaxCore::DiscardReceivedFax(DWORD fax, DWORD job, HRESULT why, const std::wstring& source)
{
    bool removed = false;
    if (SUCCEEDED(LockFaxStorage(0, 10000))) {
        if (SUCCEEDED(LockJobStorage(0, 10000))) {
            if (job != 0) {
                StorageCall call(*this);
                m_jobRecs.DeleteRecord(job); // not linked to the fax yet when its filling failed
            }
            removed = SUCCEEDED(DeleteFaxRecord(fax)); // also its image and a job linked to it
            UnlockJobStorage(0);
        }
        if (!removed) {
            // The job file cannot be used: the fax has no job there, and goes without it.
            StorageCall call(*this);
            FaxRecord record{};
            removed = SUCCEEDED(m_faxRecs.GetRecord(fax, &record, FAX_RECORD_SIZE)) &&
                      SUCCEEDED(m_faxRecs.DeleteRecord(fax));
            if (removed)
                DeleteImageFile(record);
        }
        UnlockFaxStorage(0);
    }
    const std::string line = "The received fax " + plat::toUtf8(source) + " was refused (hr=" + HexResult(why) +
                             (removed ? "); its record and image copy were removed."
                                      : "); its record " + std::to_string(fax) + " could not be removed.");
    plat::trace(line);
    ::syslog(removed ? LOG_WARNING : LOG_ERR, "%s", line.c_str());
}

// The copy under a name of its own with the source's extension; a failed copy is the call's failure.
HRESULT CFaxCore::StoreReceivedImage(DWORD fax, const std::wstring& source)
{
    HRESULT hr = LockFaxStorage(fax, 10000);
    if (FAILED(hr))
        return hr;
    FaxRecord record{};
    hr = GetFaxRecord(fax, reinterpret_cast<LONG_PTR>(&record), FAX_RECORD_SIZE);
    fs::path folder;
    if (SUCCEEDED(hr))
        hr = GetDataFolder(folder);
    const fs::path from = plat::toPath(source);
    std::error_code ec;
    if (SUCCEEDED(hr) && !fs::is_regular_file(from, ec))
        hr = ec ? FromError(ec) : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    fs::path copy;
    if (SUCCEEDED(hr)) {
        // A source without an extension keeps none.
        copy = MakeReceivedName(folder, from.extension());
        if (copy.empty())
            hr = E_FAIL;
    }
    if (SUCCEEDED(hr) && !SetPathField(record.ImageFile, std::size(record.ImageFile), copy))
        hr = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    if (SUCCEEDED(hr) && !fs::copy_file(from, copy, fs::copy_options::overwrite_existing, ec))
        hr = FromError(ec);
    if (SUCCEEDED(hr)) {
        record.head.Flags |= FAX_RECEIVED;
        hr = SetFaxRecord(fax, reinterpret_cast<LONG_PTR>(&record), FAX_RECORD_SIZE);
    }
    if (FAILED(hr) && !copy.empty())
        RemoveFile(copy);
    UnlockFaxStorage(fax);
    return hr;
}

// The job of a received fax.
HRESULT CFaxCore::FillReceivedJob(DWORD fax, DWORD job)
{
    HRESULT hr = LockJobStorage(job, 10000);
    if (FAILED(hr))
        return hr;
    JobRecord record{};
    hr = GetJobRecord(job, reinterpret_cast<LONG_PTR>(&record), JOB_RECORD_SIZE);
    if (SUCCEEDED(hr)) {
        record.RefFaxID = fax;
        record.JobState = JS_RECEIVED;
        record.TotalPages = 0;
        hr = SetJobRecord(job, reinterpret_cast<LONG_PTR>(&record), JOB_RECORD_SIZE);
    }
    UnlockJobStorage(job);
    return hr;
}
