// Shared helpers of the tray tests: the suite's data folder, files in it, the registered library.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "plat/types.h"

namespace traytest {

// The suite's data folder of the current test home.
std::filesystem::path dataFolder();
// Writes a file, making its folder.
void writeFile(const std::filesystem::path& file, const std::string& bytes);
// The whole file; empty when missing.
std::string readFile(const std::filesystem::path& file);
// Registers QVR.AlertConfig as an install does, once per process.
void RegisterAlertConfig();
// A value the alert mail keeps in the user's product key ("emailunsentsince", "emailsentat").
std::optional<DWORD> MailMark(const wchar_t* name);
// The next tick of the alert mail: the time of the last mail taken is forgotten, as a whole
// interval later.
void NextMailTick();

} // namespace traytest
