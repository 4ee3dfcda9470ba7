// Dialog skins: a skin is a folder of INI files, one for every window ("QVR.ini", named after the
// configured skin file) and one per kind of window ("QVR_popupwindow.ini") that overrides it. A
// schema is the two read together; it becomes a Qt style sheet. Only the keys listed in skin.cpp
// are taken, each value checked for its kind, so a skin file changes colours, fonts and borders
// and nothing else.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace plat::skin {

// Section name to key to value, names compared as written in lower case.
struct Schema {
    std::map<std::string, std::map<std::string, std::string>> sections;
};

// The skin file as configured (a Windows-style path, relative to the program folder) as a path.
std::filesystem::path resolveSkinFile(const std::wstring& configured);
// The schema of the skin file with the schema file: the skin's base file ("<skin stem>.ini"
// beside the skin file) under the schema file beside it. None when the skin path is empty or
// neither file can be read.
std::optional<Schema> createSchema(const std::filesystem::path& skinFile, const std::string& schemaFile);
// Reads INI text into a schema ("[section]", "key=value", ";" or "#" comments); later values of a
// key replace earlier ones.
void parseInto(const std::string& iniText, Schema& schema);
// Reads a file's INI text into the schema; false when the file cannot be read.
bool parseFile(const std::filesystem::path& file, Schema& schema);
// The Qt style sheet of the schema; empty when nothing in it is known.
std::string styleSheet(const Schema& schema);

} // namespace plat::skin
