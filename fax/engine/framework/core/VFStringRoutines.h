// The framework's formatter, behind every log line and hex dump.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace VeltorFramework::VFStringRoutines {

// Formats into `out`, which holds `capacity` characters with the terminator; what does not fit is
// cut. Returns the characters written, terminator not counted. Conversions: d i u x X o O c s and
// %%; flags '-', '+', '#', '0', a width, a precision (read, not used) and the size prefixes 't' and
// 'l' ("%ts" and "%ls" take wide strings, "%s" narrow ones in the current code page). Integers are
// 32-bit whatever the prefix.
std::size_t Sprintf(wchar_t* out, std::size_t capacity, const wchar_t* format, ...);
// The same with the arguments as a list.
std::size_t Vsprintf(wchar_t* out, std::size_t capacity, const wchar_t* format, va_list args);

} // namespace VeltorFramework::VFStringRoutines
