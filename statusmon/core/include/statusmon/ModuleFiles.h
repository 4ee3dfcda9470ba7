// The running program's folder and its file name without extension, which name the files that lie
// beside it (the language files, the help map, the device picture). Tests point both elsewhere.
#pragma once

#include <filesystem>
#include <string>

// The program's folder (plat::programDir()), or the one a test set.
std::wstring ModuleFolder();
// The program's file name up to its first "." (from /proc/self/exe), or the one a test set.
std::wstring ModuleBaseName();
// Sets the folder and base name for the whole process; empty texts go back to the program's own.
void SetModuleFilesForTests(const std::wstring& folder, const std::wstring& baseName);
// A wide path as a file-system path (UTF-8).
std::filesystem::path WidePath(const std::wstring& path);
