// The scan-to-PC program's registration switches: tokens after "-" or "/" anywhere in the command
// line, compared without case up to the next blank, tab or end; the first that matches decides.
#pragma once

#include <string_view>

enum class ServerSwitch { None, RegServer, UnregServer, RegServerPerUser, UnregServerPerUser };

// The switch the command line asks for.
ServerSwitch ParseServerSwitch(std::wstring_view commandLine);
