// Device status bytes as numbers and text: the bracketed hexadecimal texts of the status-monitor
// documents and the 64-bit value of eight status bytes.
#pragma once

#include <cstdint>
#include <string>

class ByteHelper {
public:
    // A text of 16 hexadecimal digits, or of 8 (the low half 0), "[" and "]" anywhere and blanks at
    // either end ignored, as a 64-bit value whose high half is the first 8 digits. 1 when the text
    // reads so; 0, with out 0, for any other text.
    static int ConvertToByte(const std::wstring& text, std::uint64_t& out);
    // The first 8 bytes as one value, the first byte the most significant. Returns 1.
    static int MakeDWORD64(const std::uint8_t* bytes, std::uint64_t& out);
    // Appends "[hh]" for each of the count bytes, then upper-cases the whole text. Returns 1.
    static int ConvertByteToString(const std::uint8_t* bytes, std::wstring& text, int count);
};
