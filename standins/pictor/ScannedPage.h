// A page as the device sent it: whole lines of samples, kept as they came so that an uncompressed
// TIFF of it is written straight from them; made a leptonica image only when a function needs one.
#pragma once

#include "TiffWriter.h"

#include <cstddef>
#include <memory>

struct Pix;

namespace pictor {

class ScannedPage {
public:
    // A page of lines of bytesPerLine bytes each, its contents unset; null without the memory.
    // depth is 1 (grey only), 8 or 16 bits a sample (16 in the host's byte order); samples 1 or 3.
    static std::unique_ptr<ScannedPage> create(int width, int height, int depth, int samples,
                                               std::size_t bytesPerLine);
    ~ScannedPage();
    ScannedPage(const ScannedPage&) = delete;
    ScannedPage& operator=(const ScannedPage&) = delete;

    unsigned char* data() { return data_; }
    std::size_t size() const { return size_; }
    void setResolution(int dpi) { dpi_ = dpi; }

    // The page as a 1-bit, 8-bit grey or 32-bit image (16-bit samples by their high byte).
    Pix* toPix() const;
    // Whether the lines are a TIFF page as they are (1 or 8 bits a sample), and that page.
    bool isTiffPage() const { return depth_ != 16; }
    TiffPage tiffPage() const;

private:
    ScannedPage() = default;
    int width_ = 0, height_ = 0, depth_ = 8, samples_ = 1, dpi_ = 0;
    std::size_t bytesPerLine_ = 0;
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0, mapped_ = 0;
};

} // namespace pictor
