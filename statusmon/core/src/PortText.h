// Texts the ports share: numbers of the job table records, status bytes in hex.
#pragma once

#include <cstdint>
#include <string>

namespace porttext {

// A number as the C library reads a leading decimal number: blanks, a sign, digits.
int leadingNumber(const std::wstring& field);
// Eight bytes from the first 16 hexadecimal digits (first digit high); missing digits count as 0.
void statusFromHex(const std::string& hex, std::uint8_t (&bytes)[8]);

} // namespace porttext
