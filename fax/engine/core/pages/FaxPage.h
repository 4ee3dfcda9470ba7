// A stored grey page brought to the device's fax geometry and to black and white: scaled to a fax
// line width (1728, 2048 or 2432 pixels), with half the rows for standard resolution, and halftoned
// into a 1-bit page.
#pragma once

#include "Bitmap.h"

#include <cstdint>
#include <memory>

// The page at `faxWidth` pixels: a narrower page keeps its pixels and is centred between white
// margins, a wider one is shrunk (nearest neighbour); standard resolution averages each pair of
// rows. A fine page of that width comes back as a copy in its own format. Null for a page that is
// not 8-bit (otherwise) or when the bitmap cannot be made.
std::unique_ptr<Bitmap> ScaleToFaxPage(const Bitmap& page, bool fine, std::uint32_t faxWidth);
// The grey page as a 1-bit page (1 white) by Jarvis-Judice-Ninke error diffusion; a 1-bit page
// comes back as a copy. Null for a page with a pending error or without memory.
std::unique_ptr<Bitmap> ConvertToHalftone(const Bitmap& page);
