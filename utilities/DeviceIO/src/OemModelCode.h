// The OEM description's model code of a model name, as the device I/O library asks it: the name
// itself, and when the description does not know it, the OEM's name, a blank and the name.
#pragma once

#include <string>

namespace qvrdevio {

// The code, blanks trimmed at both ends; empty when neither name is known. `asked`, when given,
// gets the name the code was last asked for.
std::wstring OemModelCode(const std::wstring& model, std::wstring* asked = nullptr);

} // namespace qvrdevio
