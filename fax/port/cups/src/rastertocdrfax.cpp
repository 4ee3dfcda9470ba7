// The fax queue's filter: CUPS raster (8-bit grey pages) into the fax port's stream: the job's
// parameter block (its fax options in the device mode's private part, report id 0, no
// credentials), then a page record per page, or the fail record where the raster is not the fax
// printer's. Usage: rastertocdrfax job user title copies options [file]
#include "faxdriverui/FaxDevMode.h"
#include "faxdriverui/JobOptions.h"

#include <cups/raster.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t kBlockSize = 4764;
constexpr std::size_t kBlockFaxParamAt = 1204;
constexpr std::uint32_t kPageTag = 0x70616765;
constexpr std::uint32_t kFailTag = 0x6661696C;
// The largest page taken (an A3 page at 203x196 dpi is under 8 MB).
constexpr std::uint64_t kMaxPage = 64u << 20;

bool writeAll(const void* data, std::size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(1, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void putU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    std::memcpy(out.data() + at, &v, 4);
}

// The fail record, with the reason in the job's log.
int failStream(const char* why)
{
    std::fprintf(stderr, "ERROR: %s\n", why);
    std::uint8_t record[12] = {};
    std::memcpy(record, &kFailTag, 4);
    return writeAll(record, sizeof record) ? 0 : 1;
}

// Whether the page is one the fax printer renders: one 8-bit grey channel of a sane size, its lines
// as long as its width and depth make them (checked before anything is allocated for it).
bool faxPage(const cups_page_header2_t& h)
{
    const bool grey = h.cupsColorSpace == CUPS_CSPACE_W || h.cupsColorSpace == CUPS_CSPACE_SW ||
                      h.cupsColorSpace == CUPS_CSPACE_K;
    const std::uint64_t lineBytes = (static_cast<std::uint64_t>(h.cupsWidth) * h.cupsBitsPerPixel + 7) / 8;
    return grey && h.cupsBitsPerPixel == 8 && h.cupsBitsPerColor == 8 && h.cupsWidth > 0 &&
           h.cupsHeight > 0 && h.cupsBytesPerLine == lineBytes &&
           static_cast<std::uint64_t>(h.cupsBytesPerLine) * h.cupsHeight <= kMaxPage;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6 || argc > 7) {
        std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
        return 1;
    }
    int fd = 0;
    if (argc == 7 && (fd = ::open(argv[6], O_RDONLY | O_CLOEXEC)) < 0) {
        std::fprintf(stderr, "ERROR: Unable to open raster file\n");
        return 1;
    }
    std::vector<std::uint8_t> block(kBlockSize, 0);
    putU32(block, 0, kBlockSize);
    faxdrv::RORADOVURU faxParam;
    faxdrv::ReadJobOptions(argv[5], faxParam);
    std::memcpy(block.data() + kBlockFaxParamAt, &faxParam, sizeof faxParam);
    if (!writeAll(block.data(), block.size()))
        return 1;

    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
    if (!raster)
        return failStream("The fax data is no raster of the fax printer.");
    int code = 0;
    bool failed = false; // the fail record is written
    cups_page_header2_t header;
    std::vector<std::uint8_t> line, page;
    int pages = 0;
    while (cupsRasterReadHeader2(raster, &header)) {
        if (!faxPage(header)) {
            code = failStream("A page of the fax is not 8-bit grey raster.");
            failed = true;
            break;
        }
        const std::uint32_t w = header.cupsWidth, h = header.cupsHeight;
        line.resize(header.cupsBytesPerLine);
        page.assign(20 + static_cast<std::size_t>(w) * h, 0);
        putU32(page, 0, kPageTag);
        putU32(page, 4, 20);
        putU32(page, 8, w * h);
        putU32(page, 12, w);
        putU32(page, 16, h);
        bool whole = true;
        for (std::uint32_t y = 0; y < h && whole; ++y) {
            whole =
                cupsRasterReadPixels(raster, line.data(), header.cupsBytesPerLine) == header.cupsBytesPerLine;
            std::uint8_t* row = page.data() + 20 + static_cast<std::size_t>(y) * w;
            std::memcpy(row, line.data(), w);
            if (header.cupsColorSpace == CUPS_CSPACE_K)
                for (std::uint32_t x = 0; x < w; ++x)
                    row[x] = static_cast<std::uint8_t>(255 - row[x]);
        }
        // A page cut short is not sent in part.
        if (!whole) {
            code = failStream("A page of the fax ended early.");
            failed = true;
            break;
        }
        if (!writeAll(page.data(), page.size())) {
            code = 1;
            break;
        }
        std::fprintf(stderr, "PAGE: %d 1\n", ++pages);
    }
    // A header the raster library refused (or none at all) ends the pages before the first.
    if (!failed && code == 0 && pages == 0)
        code = failStream("The fax data holds no page of the fax printer.");
    cupsRasterClose(raster);
    if (fd > 0)
        ::close(fd);
    return code;
}
