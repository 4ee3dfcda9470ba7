// A received fax page as the fax library stores it: a one-strip group 4 TIFF written by libtiff,
// its bitmap a drawing of the page number so every page differs.
#pragma once

#include <cstdint>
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
// Writes `count` pages, numbered from `first`, as the directories of one file.
bool writeG4Pages(const std::string& path, int first, int count, const PageShape& shape);
// Writes page `number` and cuts the file to half its length: a page damaged on the way.
bool writeDamagedPage(const std::string& path, int number, const PageShape& shape);
// Writes a page whose directory declares width by height pixels over a few bytes of coded data.
bool writeDeclaredPage(const std::string& path, std::uint32_t width, std::uint32_t height);

} // namespace faxdesk
