// Conversion of a Type 1 font in the segmented binary form into its text form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class Bin2Asc {
public:
    // What the segment walk found.
    enum class Walk { Converted, NotSegmented, BadSegment };

    // Converts a segmented font file into "fmutmp.pba" in the user's private runtime folder and
    // writes that file's path to `out` (`outLength` characters with the terminating zero); returns
    // 1. Otherwise 0 and `out` holds the input path (empty when it does not fit).
    static int Binary2Ascii(const wchar_t* source, wchar_t* out, std::size_t outLength);

    // The text form of segmented font bytes: text segments with CR, LF and CR LF each as one CR LF,
    // binary segments as lower-case hexadecimal, 64 digits a line. A segment cut off by the end of
    // the data ends there.
    static Walk ToText(std::string_view font, std::string& text);

    // The name of the converted file.
    static constexpr const char* kTextFontName = "fmutmp.pba";
};
