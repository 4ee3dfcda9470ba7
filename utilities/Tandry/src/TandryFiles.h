// The spooler companion's data folder, files made with their folders, and single registry values.
#pragma once

#include <string>

// The suite's data folder of this user (made when missing); empty when it cannot be made.
std::wstring GetUserDataFolder();
// Makes the file's missing folders and the file itself, empty (an existing one is truncated);
// false when either cannot be made.
bool CreateFileWithFolders(const std::wstring& path);
// A string value by its path "HKCU\key\name" (any case; any other root is the machine's) of at
// most 259 characters; false, the text empty, when it cannot be read.
bool ReadRegistryString(const std::wstring& path, std::wstring& text);
