// The page converters' base: geometry, one conversion of a whole page, and the buffers it needs.
#pragma once

#include <cstdint>

class converter {
public:
    virtual ~converter() = default;
    // Rows of `width` pixels in `totalPixels`; the bytes read and the pixels written. False when
    // not one whole row fits.
    virtual bool setGeometry(std::uint32_t width, std::uint32_t totalPixels, std::uint32_t& sourceBytes,
                             std::uint32_t& destinationPixels) = 0;
    // Converts every row of the source into the destination.
    virtual void convert(const std::uint8_t* source, std::uint8_t* destination) = 0;
    // The work buffers for rows of `width` pixels; none by default.
    virtual bool allocateBuffers(std::uint32_t) { return true; }
    // Releases the work buffers.
    virtual void freeBuffers() {}
};
