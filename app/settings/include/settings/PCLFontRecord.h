// One PCL font as the device lists it and as a delete request names it.
#pragma once

#include <cstdint>

namespace QVR::DevSett {

struct PCLFontRecord {
    std::uint8_t kind = 0;  // first byte of the device's record; 0 from a request
    std::uint16_t ID = 0;   // the font identifier
    char typeface[21] = {}; // at most 20 characters
    char symbolset[5] = {}; // at most 4 characters
};

} // namespace QVR::DevSett
