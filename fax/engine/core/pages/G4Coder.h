// Fax page coding: a 1-bit page (a bit of 1 white) as ITU-T T.6 (Group 4) data, every line coded
// two-dimensionally against the line above (the first against an all-white line), no line ends,
// EOFB after the last line, most significant bit first and the last byte padded with zeros.
#pragma once

#include "Bitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

using PageData = std::unique_ptr<std::uint8_t[]>;

// Codes the 1-bit page: data receives exactly `size` bytes. False (data null, size 0) for a page
// that is not 1-bit, has no pixels or is too wide, and without memory.
bool EncodePageG4(const Bitmap& page, PageData& data, std::uint32_t& size);

// Codes `height` rows of `width` pixels, row r at rows + r * (rowsBytes / height), into at most
// `outCapacity` bytes of `out`; `outSize` receives the bytes written. False when the rows are
// shorter than the width, the width reaches 65535, or the code does not fit.
bool EncodeT6(std::uint32_t width, std::uint32_t height, std::uint8_t* out, std::uint32_t outCapacity,
              std::uint32_t* outSize, const std::uint8_t* rows, std::uint32_t rowsBytes);

// The changing elements of one row of `width` pixels: the 1-based positions where the colour
// changes (the first the start of a black run), then width + 1 three times. `list` has room for
// width + 3 entries.
void FindChangingElements(const std::uint8_t* row, std::uint32_t width, std::uint16_t* list);
