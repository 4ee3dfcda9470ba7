// Text helpers of the status monitor's windows: a text split into two lines at a position, and the
// languages whose characters need more room.
#pragma once

#include <string>

// The text with "\r\n" after its first `position` characters (half of it with `halve`); 1 when it
// was split, 0 when it is returned unchanged (or empty). The parts are kept whole.
int SplitTextInTwoLines(std::wstring& out, const std::wstring& text, int position, int halve);
// Whether a build word (an OEM name) is the given one, without regard to ASCII case.
bool IsBuildWord(const std::wstring& name, const char* word);
// 1 for exactly "KR", "CP" or "CT".
int IsRegionKrCpCt(const std::wstring& language);
