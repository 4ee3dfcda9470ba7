// The engine's image readers: a file's declared image is checked against the file and the bound on
// a decoded image before leptonica allocates for it.
#pragma once

#include <string>

struct Pix;

namespace pictor {

// The first page of a TIFF file; null, with the reason, when it cannot be read within the bounds.
Pix* readTiffImage(const std::string& path, std::string& why);
// A JPEG file's image; null, with the reason, when it cannot be read within the bounds.
Pix* readJpegImage(const std::string& path, std::string& why);
// An image file of any kind leptonica reads and the check knows (TIFF, JPEG, PNG, BMP).
Pix* readImage(const std::string& path, std::string& why);

} // namespace pictor
