// What the dialogs show of a program the user adds: an executable file or a desktop entry
// (".desktop"), its name and its icon, which is the entry's Icon= through the icon theme or the
// program's own application icon. Starting it is ProgramLaunch's.
#pragma once

#include <QIcon>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class ProgramInfo {
public:
    // A desktop entry's Name=, else the file name.
    static std::wstring NameOf(const std::filesystem::path& file);
    // A desktop entry's icon, else the application icon.
    static QIcon IconOf(const std::filesystem::path& file);
    // The program's own application icon.
    static QIcon DefaultIcon();

    // The icons the program carries: a desktop entry's Icon= when it loads; none otherwise.
    static std::vector<QIcon> IconsOf(const std::filesystem::path& file);
    // Replaces where IconsOf takes the icons from (tests); an empty function restores it.
    using IconSource = std::function<std::vector<QIcon>(const std::filesystem::path&)>;
    static void SetIconSource(IconSource source);

private:
    // The value of a key of the "[Desktop Entry]" group; empty when absent.
    static std::wstring EntryValue(const std::filesystem::path& file, const char* key);
};
