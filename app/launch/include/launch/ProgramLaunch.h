// Starting programs for the user and opening documents in the desktop's applications: an
// executable or a desktop entry (".desktop", read through GLib), a program with its arguments, and a
// file or address handed to the desktop's opener. Programs start with an argument vector, never
// through a shell.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class Process;
}

class ProgramLaunch {
public:
    // Whether the file is a desktop entry or an executable regular file.
    static bool IsProgram(const std::filesystem::path& file);
    // Starts an executable with no arguments, or a desktop entry's application; true once started.
    static bool Launch(const std::filesystem::path& file);
    // Starts the program with the arguments, in the folder when one is given; true once started.
    static bool Start(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                      const std::filesystem::path& folder);
    // A desktop entry's name as GLib reads it, in the user's language; false for other files.
    static bool FileDescription(const std::filesystem::path& file, std::wstring& description);
    // A desktop entry's Icon= as written; empty when it has none and for other files.
    static std::wstring EntryIcon(const std::filesystem::path& file);
    // The desktop's default application for a content type ("application/pdf") or, given without
    // "/", a URI scheme ("http"): its desktop entry's id; empty when there is none.
    static std::wstring DefaultApplication(const std::string& typeOrScheme);
    // Opens a file or address in the desktop's application for it (xdg-open); false when the
    // opener did not start or reported a failure within kOpenerWaitMs. It waits for that: a thread
    // a user waits on uses OpenerWatch instead.
    static bool OpenWithDesktop(const std::string& target);
    // Starts the desktop's opener on a file or address, in the folder when one is given, without
    // waiting for it: its process, null when it did not start.
    static std::unique_ptr<plat::Process> StartOpener(const std::string& target,
                                                      const std::filesystem::path& folder = {});
    // Whether the opener reported a failure, waiting at most waitMs for its end (0: a look); an
    // opener still running has handed the target on.
    static bool OpenerFailed(plat::Process& opener, std::uint32_t waitMs);
    // How long an opener's failure is waited for.
    static constexpr std::uint32_t kOpenerWaitMs = 3000;
};
