// What the dialogs show of a program the user adds: an executable file or a desktop entry
// (".desktop"), its name and its icon, which is the entry's Icon= through the icon theme or the
// program's own application icon.
#pragma once

#include <QIcon>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

    // Starts an executable with no arguments, or a desktop entry's application; true once started.
    static bool Launch(const std::filesystem::path& file);
    // A desktop entry's Name= as the program's description; false for other files.
    static bool FileDescription(const std::filesystem::path& file, std::wstring& description);
    // The icons the program carries: a desktop entry's Icon= when it loads; none otherwise.
    static std::vector<QIcon> IconsOf(const std::filesystem::path& file);
    // The desktop's default application for a content type ("application/pdf") or, given without
    // "/", a URI scheme ("http"): its desktop entry's id; empty when there is none.
    static std::wstring DefaultApplication(const std::string& typeOrScheme);
    // Opens a file or address in the desktop's application for it (xdg-open); false when the
    // opener did not start or reported a failure.
    static bool OpenWithDesktop(const std::string& target);
    // Replaces where IconsOf takes the icons from (tests); an empty function restores it.
    using IconSource = std::function<std::vector<QIcon>(const std::filesystem::path&)>;
    static void SetIconSource(IconSource source);

private:
    // The value of a key of the "[Desktop Entry]" group; empty when absent.
    static std::wstring EntryValue(const std::filesystem::path& file, const char* key);
};
