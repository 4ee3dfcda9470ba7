// The supplies program's trace: "[<thread id>] [Order_Supply] <text>" to the debugger output.
#pragma once

#include <string>

namespace OrderSupply {

// Writes the text with the calling thread's id in front.
void TraceOrderSupply(const std::wstring& text);

} // namespace OrderSupply
