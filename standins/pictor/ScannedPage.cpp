// The device's page in its own lines, and the image made of them.
#include "ScannedPage.h"

#include <leptonica/allheaders.h>
#include <tiffio.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pictor {
namespace {

// Large pages for the buffer where the system gives them: a page is tens of megabytes, written
// once by the device's reads.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The high byte of a sample of the line.
unsigned char sampleAt(const unsigned char* row, std::size_t i, int bytes)
{
    if (bytes == 1)
        return row[i];
    std::uint16_t v = 0;
    std::memcpy(&v, row + 2 * i, 2);
    return static_cast<unsigned char>(v >> 8);
}

// Whether composeRGBPixel packs the three samples by their shifts alone, as checked once against it,
// so that a page's pixels can be packed here.
bool packsByShifts()
{
    static const bool same = [] {
        const int samples[][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0x12, 0x34, 0x56}, {255, 255, 255}};
        for (const auto& c : samples) {
            l_uint32 packed = 0;
            composeRGBPixel(c[0], c[1], c[2], &packed);
            if (packed != ((static_cast<l_uint32>(c[0]) << L_RED_SHIFT) | (static_cast<l_uint32>(c[1]) << L_GREEN_SHIFT) |
                           (static_cast<l_uint32>(c[2]) << L_BLUE_SHIFT)))
                return false;
        }
        return true;
    }();
    return same;
}

// The process's file mode mask, for the mode a new file gets.
mode_t fileMask()
{
    static const mode_t mask = [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("Umask:", 0) == 0)
                return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        return static_cast<mode_t>(022);
    }();
    return mask;
}

// Copies the whole of one open file into another.
bool copyFile(int from, int to)
{
    struct stat st {};
    if (::fstat(from, &st) != 0)
        return false;
    off_t in = 0;
    while (in < st.st_size) {
        ssize_t n = ::copy_file_range(from, &in, to, nullptr, static_cast<std::size_t>(st.st_size - in), 0);
        if (n > 0)
            continue;
        // Without the kernel's copy: through a buffer.
        std::vector<char> buf(std::size_t{1} << 20);
        while (in < st.st_size) {
            ssize_t got = ::pread(from, buf.data(), buf.size(), in);
            if (got <= 0 || ::write(to, buf.data(), static_cast<std::size_t>(got)) != got)
                return false;
            in += got;
        }
    }
    return true;
}

} // namespace

std::unique_ptr<ScannedPage> ScannedPage::inMemory(int width, int height, int depth, int samples,
                                                 std::size_t bytesPerLine)
{
    if (width <= 0 || height <= 0 || !(depth == 1 || depth == 8 || depth == 16) ||
        !(samples == 1 || (samples == 3 && depth != 1)) ||
        bytesPerLine < (static_cast<std::size_t>(width) * depth * samples + 7) / 8)
        return nullptr;
    std::unique_ptr<ScannedPage> page(new ScannedPage(width, height, depth, samples));
    page->bytesPerLine_ = bytesPerLine;
    page->size_ = bytesPerLine * static_cast<std::size_t>(height);
    page->mapped_ = (page->size_ + kHugePage - 1) / kHugePage * kHugePage;
    void* p = ::mmap(nullptr, page->mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    ::madvise(p, page->mapped_, MADV_HUGEPAGE);
    page->data_ = static_cast<unsigned char*>(p);
    return page;
}

std::unique_ptr<ScannedPage> ScannedPage::inFile(int width, int height, int depth, int samples, int dpi)
{
    if (width <= 0 || height <= 0 || !(depth == 1 || depth == 8) || !(samples == 1 || (samples == 3 && depth == 8)))
        return nullptr;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    const int fd = ec ? -1 : ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    // The mode a page file made here by name would have.
    ::fchmod(fd, 0666 & ~fileMask());
    std::unique_ptr<ScannedPage> page(new ScannedPage(width, height, depth, samples));
    page->dpi_ = dpi;
    page->fd_ = fd;
    page->bytesPerLine_ = lineBytes(page->shape());
    return page;
}

ScannedPage::~ScannedPage()
{
    if (data_)
        ::munmap(data_, mapped_);
    if (fd_ >= 0)
        ::close(fd_);
}

bool ScannedPage::writeFile(const std::function<bool(int first, int count, unsigned char* out)>& lines)
{
    TiffPage page = shape();
    page.pack = lines;
    return fd_ >= 0 && pictor::writeTiff(fd_, page);
}

bool ScannedPage::eachLine(const std::function<void(int y, const unsigned char* row)>& line) const
{
    if (fd_ < 0) {
        for (int y = 0; y < height_; ++y)
            line(y, data_ + static_cast<std::size_t>(y) * bytesPerLine_);
        return true;
    }
    TIFF* tif = openTiff(fd_, "r");
    if (!tif)
        return false;
    std::vector<unsigned char> row(static_cast<std::size_t>(std::max<tmsize_t>(TIFFScanlineSize(tif), 0)));
    bool ok = row.size() >= bytesPerLine_;
    for (int y = 0; y < height_ && ok; ++y) {
        ok = TIFFReadScanline(tif, row.data(), static_cast<std::uint32_t>(y)) == 1;
        if (ok)
            line(y, row.data());
    }
    TIFFClose(tif);
    return ok;
}

bool ScannedPage::writeTiff(const char* path) const
{
    if (!path || !writesTiff())
        return false;
    if (fd_ < 0) {
        TiffPage page = shape();
        page.lines = data_;
        page.stride = bytesPerLine_;
        return pictor::writeTiff(path, page);
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0)
        return true;
    const int out = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0)
        return false;
    const bool copied = copyFile(fd_, out);
    return ::close(out) == 0 && copied;
}

Pix* ScannedPage::toPix() const
{
    const bool rgb = samples_ == 3;
    // Every pixel of a colour page is set below; other depths start from zeros.
    Pix* pix = rgb ? pixCreateNoInit(width_, height_, 32) : pixCreate(width_, height_, depth_ == 1 ? 1 : 8);
    if (!pix)
        return nullptr;
    const int bytes = depth_ == 16 ? 2 : 1;
    const l_int32 wpl = pixGetWpl(pix);
    const bool read = eachLine([&](int y, const unsigned char* row) {
        l_uint32* line = pixGetData(pix) + static_cast<std::size_t>(y) * static_cast<std::size_t>(wpl);
        if (depth_ == 1) {
            // Whole bytes, the first pixel in a word's high bits, as a TIFF reader keeps them.
            for (std::size_t i = 0, n = (static_cast<std::size_t>(width_) + 7) / 8; i < n; ++i)
                line[i / 4] |= l_uint32{row[i]} << (24 - 8 * (i % 4));
        } else if (rgb && bytes == 1 && packsByShifts()) {
            for (int x = 0; x < width_; ++x) {
                const unsigned char* px = row + static_cast<std::size_t>(x) * 3;
                line[x] = (l_uint32{px[0]} << L_RED_SHIFT) | (l_uint32{px[1]} << L_GREEN_SHIFT) |
                          (l_uint32{px[2]} << L_BLUE_SHIFT);
            }
        } else if (rgb) {
            for (int x = 0; x < width_; ++x) {
                const std::size_t i = static_cast<std::size_t>(x) * 3;
                composeRGBPixel(sampleAt(row, i, bytes), sampleAt(row, i + 1, bytes), sampleAt(row, i + 2, bytes),
                                line + x);
            }
        } else {
            for (int x = 0; x < width_; ++x)
                SET_DATA_BYTE(line, x, sampleAt(row, static_cast<std::size_t>(x), bytes));
        }
    });
    if (!read) {
        pixDestroy(&pix);
        return nullptr;
    }
    pixSetResolution(pix, dpi_, dpi_);
    return pix;
}

TiffPage ScannedPage::shape() const
{
    TiffPage page;
    page.width = width_;
    page.height = height_;
    page.bitsPerSample = depth_;
    page.samplesPerPixel = samples_;
    page.dpi = dpi_;
    return page;
}

} // namespace pictor
