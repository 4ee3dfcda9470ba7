// Device reply bytes to numbers by way of hexadecimal text.
#pragma once

#include <cstdint>
#include <string>

// Appends the first `count` bytes to `text` as two hexadecimal digits each, then upper-cases the
// whole text (what it held before included). Returns 1.
int BytesToHexText(const uint8_t* bytes, std::wstring& text, int count);

// Reads a text of digits in base 2, 8 or 16 (upper-case letters only) as an unsigned 32-bit number
// that wraps; 0 for an empty text, any foreign character or another base.
uint32_t TextToNumber(const char* text, int base);
