// Starts the suite's programs from the configuration server's own folder, not waited for: the
// spooler companion with its task commands and the main program.
#pragma once

#include <filesystem>
#include <string>

namespace PCScanConfig {

// The folder this library was loaded from.
std::filesystem::path ModuleFolder();
// The file name an OEM property gives; empty when missing or when it is not a bare file name.
std::wstring OemProgramName(const std::wstring& key);
// Whether the text is a non-empty run of decimal digits.
bool IsDigits(const std::wstring& text);
// A task number: decimal digits of a value that fits 32 bits; false otherwise.
bool ParseTaskNumber(const std::wstring& text, unsigned long& number);
// Starts the program of that bare file name in the module folder with one argument, working folder
// the module folder; false when the name is not a bare file name or the start failed.
bool StartProgram(const std::wstring& fileName, const std::wstring& argument);
// "Tandry.exe" with "/SCAN2PC_DELETETASK=" + task (kind 0), "/FAX2PC_DELETETASK=" + task (kind 1)
// or the bare task; a task that is not all digits starts nothing. True when started.
bool StartTandry(const std::wstring& taskNumber, int kind);

} // namespace PCScanConfig
