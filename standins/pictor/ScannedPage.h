// A page as the device sent it, kept as it came so that an uncompressed TIFF of it needs no more
// work: lines in memory, or an uncompressed TIFF in an unnamed file of the temporary folder written
// while the page arrives. It becomes a leptonica image only when a function needs one.
#pragma once

#include "TiffWriter.h"

#include <cstddef>
#include <functional>
#include <memory>

struct Pix;

namespace pictor {

class ScannedPage {
public:
    // Lines of bytesPerLine bytes each in memory, contents unset; null for another shape or
    // without the memory. depth is 1 (grey only), 8 or 16 bits a sample (16 in the host's byte
    // order); samples 1 or 3.
    static std::unique_ptr<ScannedPage> inMemory(int width, int height, int depth, int samples,
                                                 std::size_t bytesPerLine);
    // An unnamed file for a page of 1 or 8 bits a sample; null when none can be made.
    static std::unique_ptr<ScannedPage> inFile(int width, int height, int depth, int samples, int dpi);
    ~ScannedPage();
    ScannedPage(const ScannedPage&) = delete;
    ScannedPage& operator=(const ScannedPage&) = delete;

    // The memory of a page in memory.
    unsigned char* data() { return data_; }
    std::size_t size() const { return size_; }
    void setResolution(int dpi) { dpi_ = dpi; }
    // Writes the file of a page in a file from lines(first, count, out), which packs the lines
    // (a line's bytes each) or answers false to give the page up.
    bool writeFile(const std::function<bool(int first, int count, unsigned char* out)>& lines);

    // The page as a 1-bit, 8-bit grey or 32-bit image (16-bit samples by their high byte).
    Pix* toPix() const;
    // Whether writeTiff takes the page as it is (every page but one of 16-bit samples).
    bool writesTiff() const { return depth_ != 16; }
    // A new uncompressed TIFF file at path: a page's file is linked there (copied to another file
    // system), lines in memory are written.
    bool writeTiff(const char* path) const;

private:
    ScannedPage(int width, int height, int depth, int samples)
        : width_(width), height_(height), depth_(depth), samples_(samples)
    {
    }
    TiffPage shape() const;
    // Calls line(y, bytes) for every line from the top; false when the file cannot be read.
    bool eachLine(const std::function<void(int y, const unsigned char* row)>& line) const;

    int width_ = 0, height_ = 0, depth_ = 8, samples_ = 1, dpi_ = 0;
    std::size_t bytesPerLine_ = 0;
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0, mapped_ = 0;
    int fd_ = -1;
};

} // namespace pictor
