// What the dialogs show of a program the user adds: an executable file or a desktop entry
// (".desktop"), its name and its icon, which is the entry's Icon= through the icon theme or the
// program's own application icon.
#pragma once

#include <QIcon>

#include <filesystem>
#include <string>

class ProgramInfo {
public:
    // Whether the file is a desktop entry or an executable regular file.
    static bool IsProgram(const std::filesystem::path& file);
    // A desktop entry's Name=, else the file name.
    static std::wstring NameOf(const std::filesystem::path& file);
    // A desktop entry's icon, else the application icon.
    static QIcon IconOf(const std::filesystem::path& file);
    // The program's own application icon.
    static QIcon DefaultIcon();

private:
    // The value of a key of the "[Desktop Entry]" group; empty when absent.
    static std::wstring EntryValue(const std::filesystem::path& file, const char* key);
};
