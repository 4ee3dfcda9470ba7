// The page files an OCR component reads: script pages turned into JPEG (quality 100) or BMP files,
// and the 1-bit pages told from their file headers.
#pragma once

#include <filesystem>

namespace pageconv {

// Whether the page file holds a 1-bit image (PNG, TIFF or BMP headers; a JPEG never does).
bool IsOneBitPage(const std::filesystem::path& page);
// Writes the page as a JPEG file of quality 100; false (and no file) when it cannot.
bool SaveAsJpeg(const std::filesystem::path& page, const std::filesystem::path& target);
// Writes the page as a BMP file; false (and no file) when it cannot.
bool SaveAsBmp(const std::filesystem::path& page, const std::filesystem::path& target);

} // namespace pageconv
