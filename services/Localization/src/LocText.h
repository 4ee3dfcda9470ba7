// The text rules the string modules share: their key normalisation (A to Z folded, nothing else)
// and the check that keeps a locale id a plain file-name part. Texts compare without regard to case
// through plat::equalsNoCaseAscii.
#pragma once

#include <string>
#include <string_view>

namespace LocText {

// Blanks off both ends, A-Z lower-cased, then every remaining blank removed.
std::wstring NormaliseKey(std::wstring_view text);
// The same into `key`, whose room is used again (a lookup's key buffer).
void NormaliseKeyInto(std::wstring_view text, std::wstring& key);
// The text without any of the characters.
std::wstring Without(std::wstring_view text, std::wstring_view characters);
// Blanks (U+0020 only) off both ends.
std::wstring_view TrimBlanks(std::wstring_view text);
// Whether a locale id can name a store file: 1 to 32 letters, digits, "-" or "_".
bool IsPlainLocale(std::wstring_view locale);

} // namespace LocText
