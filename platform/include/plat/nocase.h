// Letter case the same in every locale: A-Z and a-z as ASCII, other letters by Unicode's simple
// mappings, whatever the user's locale maps (a Turkish locale's dotless i plays no part), so that
// names and identifiers compare alike for every user.
#pragma once

#include <string_view>

namespace plat {

wchar_t lowerChar(wchar_t c);
wchar_t upperChar(wchar_t c);

// Wide texts compared character by character with lowerChar's case taken out: 0 when equal, else
// the sign of the first difference (a shorter text that begins the other is less).
int compareNoCase(std::wstring_view a, std::wstring_view b);
bool equalsNoCase(std::wstring_view a, std::wstring_view b);

} // namespace plat
