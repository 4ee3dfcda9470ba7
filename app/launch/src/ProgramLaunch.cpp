#include <gio/gdesktopappinfo.h>

#include "launch/ProgramLaunch.h"

#include "plat/process.h"
#include "plat/text.h"

#include <memory>
#include <unistd.h>

namespace {

// Frees a GLib object.
struct Unref {
    void operator()(void* object) const { g_object_unref(object); }
};
using AppInfoPtr = std::unique_ptr<GDesktopAppInfo, Unref>;

// A desktop entry by its name.
bool isDesktopEntry(const std::filesystem::path& file)
{
    return file.extension() == ".desktop";
}

// The entry's application; null for other files and entries GLib refuses.
AppInfoPtr desktopEntry(const std::filesystem::path& file)
{
    if (!isDesktopEntry(file))
        return nullptr;
    return AppInfoPtr(g_desktop_app_info_new_from_filename(file.c_str()));
}

} // namespace

// A regular file that is a desktop entry or that this user may run.
bool ProgramLaunch::IsProgram(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return false;
    return isDesktopEntry(file) || ::access(file.c_str(), X_OK) == 0;
}

// An entry starts its application through GLib; any other program by itself, with no arguments.
bool ProgramLaunch::Launch(const std::filesystem::path& file)
{
    if (isDesktopEntry(file)) {
        AppInfoPtr entry = desktopEntry(file);
        if (!entry)
            return false;
        GError* error = nullptr;
        bool started = g_app_info_launch(G_APP_INFO(entry.get()), nullptr, nullptr, &error);
        if (error != nullptr)
            g_error_free(error);
        return started;
    }
    if (!IsProgram(file))
        return false;
    std::error_code ec;
    return Start(std::filesystem::absolute(file, ec), {}, {});
}

// The arguments in UTF-8, the folder as the working folder.
bool ProgramLaunch::Start(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                          const std::filesystem::path& folder)
{
    std::vector<std::string> args;
    for (const std::wstring& a : arguments)
        args.push_back(plat::toUtf8(a));
    plat::ProcessOptions options;
    options.workingDir = folder;
    plat::Process process;
    return process.start(program, args, options);
}

// The entry's name as GLib reads it, in the user's language.
bool ProgramLaunch::FileDescription(const std::filesystem::path& file, std::wstring& description)
{
    AppInfoPtr entry = desktopEntry(file);
    if (!entry)
        return false;
    const char* name = g_app_info_get_name(G_APP_INFO(entry.get()));
    description = name != nullptr ? plat::fromUtf8(name) : std::wstring();
    return true;
}

// The entry's Icon= value, for entries GLib accepts.
std::wstring ProgramLaunch::EntryIcon(const std::filesystem::path& file)
{
    AppInfoPtr entry = desktopEntry(file);
    if (!entry)
        return {};
    char* value = g_desktop_app_info_get_string(entry.get(), "Icon");
    std::wstring icon = value != nullptr ? plat::fromUtf8(value) : std::wstring();
    g_free(value);
    return icon;
}

// GIO's default for the type, or for "x-scheme-handler/<scheme>".
std::wstring ProgramLaunch::DefaultApplication(const std::string& typeOrScheme)
{
    if (typeOrScheme.empty())
        return {};
    GAppInfo* app = typeOrScheme.find('/') == std::string::npos
                        ? g_app_info_get_default_for_uri_scheme(typeOrScheme.c_str())
                        : g_app_info_get_default_for_type(typeOrScheme.c_str(), FALSE);
    if (app == nullptr)
        return {};
    const char* id = g_app_info_get_id(app);
    std::wstring name = plat::fromUtf8(id != nullptr ? id : g_app_info_get_name(app));
    g_object_unref(app);
    return name;
}

// xdg-open with the target as its one argument, in the folder when one is given.
std::unique_ptr<plat::Process> ProgramLaunch::StartOpener(const std::string& target,
                                                          const std::filesystem::path& folder)
{
    if (target.empty())
        return nullptr;
    plat::ProcessOptions options;
    options.workingDir = folder;
    auto opener = std::make_unique<plat::Process>();
    if (!opener->start("xdg-open", {target}, options))
        return nullptr;
    return opener;
}

// The opener's end within the wait; one still running after it has handed the target on.
bool ProgramLaunch::OpenerFailed(plat::Process& opener, std::uint32_t waitMs)
{
    const plat::Process::WaitResult ended = opener.wait(waitMs);
    return ended == plat::Process::WaitResult::Failed ||
           (ended == plat::Process::WaitResult::Exited && opener.exitCode() != 0);
}

// The opener started and its end awaited.
bool ProgramLaunch::OpenWithDesktop(const std::string& target)
{
    std::unique_ptr<plat::Process> opener = StartOpener(target);
    return opener && !OpenerFailed(*opener, kOpenerWaitMs);
}
