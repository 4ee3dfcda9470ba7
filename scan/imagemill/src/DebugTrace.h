// The engine library's debug trace: lines sent to the debug output (plat::trace) behind one
// process-wide prefix, and listings of a text line by line.
#pragma once

#include <string>
#include <string_view>

namespace imagemill {

// Sets the text every debug line begins with (at most 63 characters; more are cut).
void SetTracePrefix(std::wstring_view prefix);
// The text every debug line begins with; empty until a prefix is set.
std::wstring TracePrefix();

// Sends a text line by line: each line keeps its line feed, each goes out as the prefix followed
// by the line, cut to 511 characters; an empty text sends the prefix alone; a null text nothing.
void WriteDebugLines(const wchar_t* text);
void WriteDebugLines(std::wstring_view text);

// Writes a text line by line (a line feed ends a line and is dropped), each line followed by a
// line feed and, when numbered, behind "[#0001]" and so on.
void TraceListing(std::wstring_view text, bool numbered);

} // namespace imagemill
