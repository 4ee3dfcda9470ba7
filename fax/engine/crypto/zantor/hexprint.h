// Printing of byte strings to standard output as lower-case hexadecimal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zantor {

// Two digits per byte, one space after every fourth byte except after the last.
void print_hex(const std::uint8_t* data, std::size_t length);

// The same for exactly 16 bytes.
void print_hex16(const std::uint8_t* data);

} // namespace zantor
