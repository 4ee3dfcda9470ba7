// Device status bytes as numbers and text: the bracketed hexadecimal texts of the status-monitor
// documents, the 64-bit value of eight status bytes and SNMP texts turned into bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ByteHelper {
public:
    // The sum of bytes[i] * 16^i over the count bytes, kept to 32 bits (the weight is 16 per place,
    // so {0x0A, 0x01} gives 26); 0 for a count of 0 or less. Returns 1.
    static int GetDec(const std::uint8_t* bytes, int count, std::uint32_t& out);
    // A text of 16 hexadecimal digits, or of 8 (the low half 0), "[" and "]" anywhere and blanks at
    // either end ignored, as a 64-bit value whose high half is the first 8 digits. 1 when the text
    // reads so; 0, with out 0, for any other text.
    static int ConvertToByte(const std::wstring& text, std::uint64_t& out);
    // The first 8 bytes as one value, the first byte the most significant. Returns 1.
    static int MakeDWORD64(const std::uint8_t* bytes, std::uint64_t& out);
    // Appends "[hh]" for each of the count bytes, then upper-cases the whole text. Returns 1.
    static int ConvertByteToString(const std::uint8_t* bytes, std::wstring& text, int count);
    // Appends the text's bytes in the ANSI code page as they are (no hexadecimal is decoded).
    // Returns 1.
    static int ConverHexStringToByte(std::wstring text, std::vector<std::uint8_t>& bytes);
    // Appends 8 bytes, each from a pair of the text's first 16 characters: "0" to "9" and "A" to "F"
    // count, any other character (lower-case letters too) and a missing one count 0. Returns 0.
    static int ConverHexStringToByte2(std::wstring text, std::vector<std::uint8_t>& bytes);
    // The two-digit number of the text's first two characters (the second the units) in base 2, 8
    // or 16. Base 2 and 8: 0 when a character is not a digit of the base; base 16: a character that
    // is not "0" to "9" or "A" to "F" counts 0; any other base: 0.
    static int ConvertToDigit(const std::wstring& text, int base);
};
