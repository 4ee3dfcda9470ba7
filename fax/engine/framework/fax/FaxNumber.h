// Fax numbers packed four bits a character, as the image header and the reports carry them.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <cstdint>

namespace VeltorFramework::FaxSDK {

// The 15 characters of the packed alphabet; code 15 is the filler.
inline constexpr wchar_t kFaxNumberAlphabet[] = L"0123456789*# -+";

// Packs `length` characters into `out` (preset by the caller, 0xFF for the image header); false for
// a character outside the alphabet or a number that does not fit two to a byte.
bool packFaxNumber(const wchar_t* number, std::size_t length, std::uint8_t* out, std::size_t outSize);
// Unpacks `count` bytes into characters, the filler ending the text; false when `outCapacity`
// cannot hold two characters a byte and the terminator.
bool unpackFaxNumber(const std::uint8_t* bytes, std::size_t count, wchar_t* outChars, std::size_t outCapacity);

} // namespace VeltorFramework::FaxSDK
