// The engine library's own file and what lies beside it: the settings file with the trace switches
// and the script templates.
#pragma once

#include <filesystem>

namespace imagemill {

// An address inside the library (or the program it is linked into).
const void* ModuleAddress();
// The full path of the library.
std::filesystem::path LibraryPath();
// The switch `key` of section "Trace" of the settings file beside the library; false when missing.
bool TraceSwitch(const wchar_t* key);

} // namespace imagemill
