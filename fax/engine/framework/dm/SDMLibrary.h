// Where the outside device-manager library is found: its file name on this system for the names
// callers give ("orveldevm64.dll" is liborveldevm.so, "CdrFaxORVELDEVM64.dll" the fax engine's own
// copy libCdrFaxORVELDEVM64.so), looked for beside the module that holds the framework (or in the
// "lib" folder beside that), never through the loader's search.
#pragma once

#include "core/SString.h"

#include <filesystem>

namespace VeltorFramework::Common::DM {

// The file name a library name stands for here; other names as given.
SWString dmLibraryFileName(const SWString& name);
// The file to load; empty when it is not there (or the name leaves the folder).
std::filesystem::path locateDMLibrary(const SWString& name);
// The folder looked in: the framework's module folder, or the one a test set.
std::filesystem::path dmLibraryFolder();
// Tests: look in this folder instead; empty goes back to the module's.
void setDMLibraryFolderForTesting(const std::filesystem::path& folder);

} // namespace VeltorFramework::Common::DM
