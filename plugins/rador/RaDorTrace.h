// The plug-in's traces: a function scope and detail lines through the logger its InitLib took.
#pragma once

#include <string>

#include "common/FunctionTrace.h"

namespace RaDorTrace {

// A trace of the named function.
FunctionTrace Scope(const std::wstring& name);
// A line at the detail level (4).
void Detail(const std::wstring& line);

} // namespace RaDorTrace
