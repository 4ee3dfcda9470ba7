// The tray configurator's option dispatch: one option per run.
#pragma once

#include <string>
#include <vector>

#include "plat/types.h"

namespace PennantMain {

// Exit codes. The class library's failure is 1 as before; a run whose option failed now says so.
inline constexpr int kExitOk = 0;
inline constexpr int kExitLibrary = 1;
inline constexpr int kExitInvalidArguments = 2;
inline constexpr int kExitNotInstalled = 3;
inline constexpr int kExitFailed = 4;

// Runs the option of the arguments (the program name excluded); the exit code.
int Run(const std::vector<std::wstring>& args);
// The item identifiers of a comma-separated list; empty pieces are dropped.
std::vector<std::wstring> SplitItemList(const std::wstring& list);
// Deletes every device-task server task of the product; S_OK when all went.
HRESULT EraseTavTasks();

} // namespace PennantMain
