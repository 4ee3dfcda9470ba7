// The device's page in its own lines, and the image made of them.
#include "ScannedPage.h"

#include <leptonica/allheaders.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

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

} // namespace

std::unique_ptr<ScannedPage> ScannedPage::create(int width, int height, int depth, int samples,
                                                 std::size_t bytesPerLine)
{
    if (width <= 0 || height <= 0 || !(depth == 1 || depth == 8 || depth == 16) ||
        !(samples == 1 || (samples == 3 && depth != 1)) ||
        bytesPerLine < (static_cast<std::size_t>(width) * depth * samples + 7) / 8)
        return nullptr;
    std::unique_ptr<ScannedPage> page(new ScannedPage);
    page->width_ = width;
    page->height_ = height;
    page->depth_ = depth;
    page->samples_ = samples;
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

ScannedPage::~ScannedPage()
{
    if (data_)
        ::munmap(data_, mapped_);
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
    for (int y = 0; y < height_; ++y) {
        const unsigned char* row = data_ + static_cast<std::size_t>(y) * bytesPerLine_;
        l_uint32* line = pixGetData(pix) + static_cast<std::size_t>(y) * static_cast<std::size_t>(wpl);
        if (depth_ == 1) {
            for (int x = 0; x < width_; ++x)
                if (row[x / 8] & (0x80 >> (x % 8)))
                    SET_DATA_BIT(line, x);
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
    }
    pixSetResolution(pix, dpi_, dpi_);
    return pix;
}

TiffPage ScannedPage::tiffPage() const
{
    TiffPage page;
    page.width = width_;
    page.height = height_;
    page.bitsPerSample = depth_;
    page.samplesPerPixel = samples_;
    page.dpi = dpi_;
    page.lines = data_;
    page.stride = bytesPerLine_;
    return page;
}

} // namespace pictor
