// Conversion of a Type 1 font in the segmented binary form into its text form.
#pragma once

#include <cstddef>

class Bin2Asc {
public:
    // Converts a segmented font file into a temporary text file and writes that file's path to
    // `out` (`outLength` characters with the terminating zero); returns 1. A file that is not in the
    // segmented form gets its own path in `out` and 0; so does a file that cannot be read or
    // converted. 0 with `out` untouched when no path fits.
    static int Binary2Ascii(const wchar_t* source, wchar_t* out, std::size_t outLength);
};
