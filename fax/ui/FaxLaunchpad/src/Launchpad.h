// The PC-fax launcher: has the fax user UI show the "Send by Fax" dialog for the printer of its
// command line, with the printer locked and no files, over the caller's window found by its title.
#pragma once

#include <string>
#include <vector>

namespace faxlaunchpad {

// Runs one request with the program's arguments (without its name); the exit code is always 0.
int run(const std::vector<std::wstring>& arguments);

} // namespace faxlaunchpad
