// The scan-to-PC program's folder: where its helper program and data files lie.
#pragma once

#include <filesystem>

namespace s2pc {

// The program's folder, or the one set with SetProgramFolder.
std::filesystem::path ProgramFolder();
// Sets the folder ProgramFolder answers (an empty path restores the program's own), for hosts
// that run the program's code from elsewhere.
void SetProgramFolder(const std::filesystem::path& folder);

} // namespace s2pc
