// The plug-in's traces: function scopes and detail lines of the "qvr.scan.settings" component.
#pragma once

#include <string>

#include "common/FunctionTrace.h"

namespace PCScanTrace {

// A function scope of the plug-in.
FunctionTrace Scope(const wchar_t* name);
// A line at that level when a logger is set.
void Line(int level, const std::wstring& text);

} // namespace PCScanTrace
