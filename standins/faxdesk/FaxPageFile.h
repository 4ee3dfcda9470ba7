// A received fax page as the fax library stores it: a one-strip group 4 TIFF written by libtiff,
// its bitmap a drawing of the page number so every page differs.
#pragma once

#include <string>

namespace faxdesk {

struct PageShape {
    int width = 1728;  // pixels, the fax standard's line
    int height = 1100; // pixels
    int xdpi = 204;
    int ydpi = 98;
};

// Writes page `number` to path; false when the file cannot be written.
bool writeG4Page(const std::string& path, int number, const PageShape& shape);

} // namespace faxdesk
