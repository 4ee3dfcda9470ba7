// The engine library's debug trace: the common trace scope and line writer (behind one
// process-wide prefix), and listings of a text line by line.
#pragma once

#include "common/TraceScope.h"

#include <string_view>

namespace imagemill {

// Writes a text line by line (a line feed ends a line and is dropped), each line followed by a
// line feed and, when numbered, behind "[#0001]" and so on.
void TraceListing(std::wstring_view text, bool numbered);

} // namespace imagemill
