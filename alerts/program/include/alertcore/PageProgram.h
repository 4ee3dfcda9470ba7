// Programs a page names: started only from the alert program's own folder, by a bare file name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Alert {

// The program of the folder a bare file name names; empty for a name with a folder part, "." or
// "..", or a file that is not there.
std::filesystem::path PageProgramPath(const std::wstring& name);
// Starts it with the arguments in the program folder; false when it is refused or does not start.
bool StartPageProgram(const std::wstring& name, const std::vector<std::wstring>& arguments);

} // namespace Alert
