// A port's page writer: takes a job's data stream as it is written (the job's parameter block at
// its head, then page records and bytes between them), queues each complete page and writes the
// pages into a multi-page 8-bit grey TIFF page file on a worker of its own, while later pages are
// still being written. The stream keeps only the bytes of a record not yet complete.
//
// Stream: the 4764-byte parameter block (its size in its first four bytes), then records: a page
// record is the tag 0x70616765, its header length (20), data length, width and height, then the
// rows (one grey byte a pixel, data length / height bytes a row); the tag 0x6661696C marks a stream
// the driver failed to render; any other byte is skipped.
#pragma once

#include "PageImport.h"

#include <plat/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

inline constexpr std::size_t kJobParameterBlockSize = 4764;
inline constexpr std::uint32_t kPageTag = 0x70616765;
inline constexpr std::uint32_t kFailTag = 0x6661696C;
inline constexpr std::size_t kPageHeaderSize = 20;
// The largest page a record may carry (an A3 page at the fax resolution is under 8 MB).
inline constexpr std::uint32_t kMaxPageData = 64u << 20;
// The most pages waiting for the worker: a writer faster than the encoding waits for room, so a
// long fax never holds all its pages in memory.
inline constexpr std::size_t kMaxQueuedPages = 8;

class PageWriter {
public:
    PageWriter();
    ~PageWriter();
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // A new page file name, the worker started: S_OK, or the error of a folder that cannot be had.
    HRESULT Open();
    // Takes stream bytes: E_FAIL when not open, E_OUTOFMEMORY when they cannot be kept.
    HRESULT Write(const void* data, std::size_t size);
    // Writes every queued page and completes the page file.
    void Finish();
    // Stops the worker, drops what is queued and forgets the stream; the page file stays.
    void Close();
    // Closes and removes the page file.
    void Discard();

    bool IsOpen() const { return open_; }
    // S_OK while every page went well; the failure of a fail record or a page that did not encode.
    HRESULT Status() const { return status_.load(); }
    const std::wstring& PagePath() const { return path_; }
    // The parameter block captured from the stream's head; empty when none was.
    const std::string& Block() const { return block_; }
    std::uint32_t PageCount() const { return pageCount_.load(); }
    // The pages the stream carried so far, written or still queued for the worker.
    std::uint32_t PagesTaken() const { return pagesTaken_.load(); }

    // The page files' folder: "CALDER PC Fax Port" in this account's temporary folder (0700).
    static std::filesystem::path PageFolder();
    // "<folder>/<prefix><y>-<mm>-<dd>--<hh>-<mm>-<ss>.<ext>" at the local time, the seconds counted
    // on (past 59) while a file of that name exists.
    static std::wstring MakePageFileName(const std::filesystem::path& folder, const std::wstring& prefix,
                                         const std::wstring& extension);

private:
    struct QueuedPage {
        PageBlockHeader header;
        std::vector<std::uint8_t> pixels;
    };

    void ThreadMain();
    void StopWorker(bool finish);
    void Scan();
    void Fail(HRESULT hr);

    bool open_ = false;
    std::wstring path_;
    std::vector<std::uint8_t> stream_;
    std::size_t head_ = 0; // first stream byte not yet scanned
    std::string block_;
    std::atomic<HRESULT> status_{S_OK};
    std::atomic<std::uint32_t> pageCount_{0};
    std::atomic<std::uint32_t> pagesTaken_{0};
    ColorPalette palette_;

    std::mutex queueLock_;
    std::condition_variable wake_;
    std::condition_variable room_;
    std::deque<std::unique_ptr<QueuedPage>> queue_;
    bool finishing_ = false;
    bool stopping_ = false;
    std::thread worker_;
};
