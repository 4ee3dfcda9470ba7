// Where the TWAIN modules' files lie: "Tolvane" in the user's data folder. Nothing here creates a
// folder; without a data folder there are no paths at all.
#pragma once

#include <initializer_list>
#include <string>

// The user's data folder; empty when there is none.
std::string GetBaseFolder();
// The base followed by each part, each after a "/"; empty when the base is empty.
std::string JoinPath(const std::string& base, std::initializer_list<const char*> parts);
// ".../Tolvane/Debug.ini" and ".../Tolvane/Log.txt"; empty without a data folder.
std::string DebugIniPath();
std::string LogFilePath();
