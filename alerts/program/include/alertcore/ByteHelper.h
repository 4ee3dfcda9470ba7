// Conversions of a device's 8 status bytes: "[XX]" texts, hexadecimal texts and 64-bit values
// (byte 0 most significant).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Alert {

class ByteHelper {
public:
    // Appends each byte as "[XX]" in capitals: 1.
    static int ConvertByteToString(const unsigned char status[8], std::wstring& text);
    // "[" and "]" removed, the first 8 and the next 8 hexadecimal digits as the high and the low
    // 32 bits (missing or other characters count as 0): 1.
    static int ConvertToByte(const std::wstring& text, std::uint64_t& value);
    // The bytes as one number, the first most significant: 1.
    static int MakeDWORD64(const unsigned char bytes[8], std::uint64_t& value);
    // Appends the text's bytes as UTF-8: 1.
    static int ConverHexStringToByte(const std::wstring& text, std::vector<unsigned char>& bytes);
    // Appends 8 bytes, each from two hexadecimal characters (any other character counts as 0): 0.
    static int ConverHexStringToByte2(const std::wstring& hex, std::vector<unsigned char>& bytes);
    // The value of one hexadecimal digit; 0 for any other character.
    static unsigned char HexDigit(wchar_t c);
};

} // namespace Alert
