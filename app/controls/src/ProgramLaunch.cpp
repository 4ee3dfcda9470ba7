// The desktop entries' side of the program information, through GLib; its headers come before Qt's.
#include <gio/gdesktopappinfo.h>

#include "controls/ProgramInfo.h"

#include "plat/process.h"
#include "plat/text.h"

#include <QFileInfo>

#include <memory>

namespace {

// Frees a GLib object.
struct Unref {
    void operator()(void* object) const { g_object_unref(object); }
};
using AppInfoPtr = std::unique_ptr<GDesktopAppInfo, Unref>;

// The entry's application; null for other files and entries GLib refuses.
AppInfoPtr desktopEntry(const std::filesystem::path& file)
{
    if (file.extension() != ".desktop")
        return nullptr;
    return AppInfoPtr(g_desktop_app_info_new_from_filename(file.c_str()));
}

// The icon source of the tests; empty for the entries' own.
ProgramInfo::IconSource& iconSource()
{
    static ProgramInfo::IconSource source;
    return source;
}

} // namespace

// An entry starts its application through GLib; any other program by itself, with no arguments.
bool ProgramInfo::Launch(const std::filesystem::path& file)
{
    if (file.extension() == ".desktop") {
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
    plat::Process process;
    return process.start(std::filesystem::absolute(file, ec), {});
}

// GIO's default for the type, or for "x-scheme-handler/<scheme>".
std::wstring ProgramInfo::DefaultApplication(const std::string& typeOrScheme)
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

// xdg-open with the target as its one argument; an opener still running after the wait has handed
// the target on.
bool ProgramInfo::OpenWithDesktop(const std::string& target)
{
    constexpr std::uint32_t kOpenerWaitMs = 3000;
    if (target.empty())
        return false;
    plat::Process opener;
    if (!opener.start("xdg-open", {target}))
        return false;
    const plat::Process::WaitResult ended = opener.wait(kOpenerWaitMs);
    return ended == plat::Process::WaitResult::TimedOut ||
           (ended == plat::Process::WaitResult::Exited && opener.exitCode() == 0);
}

// The entry's name as GLib reads it, in the user's language.
bool ProgramInfo::FileDescription(const std::filesystem::path& file, std::wstring& description)
{
    AppInfoPtr entry = desktopEntry(file);
    if (!entry)
        return false;
    const char* name = g_app_info_get_name(G_APP_INFO(entry.get()));
    description = name != nullptr ? plat::fromUtf8(name) : std::wstring();
    return true;
}

// The entry's Icon= picture or theme icon; none when it names nothing that loads.
std::vector<QIcon> ProgramInfo::IconsOf(const std::filesystem::path& file)
{
    if (iconSource())
        return iconSource()(file);
    AppInfoPtr entry = desktopEntry(file);
    if (!entry)
        return {};
    char* value = g_desktop_app_info_get_string(entry.get(), "Icon");
    const QString icon = value != nullptr ? QString::fromUtf8(value) : QString();
    g_free(value);
    if (icon.isEmpty())
        return {};
    QIcon picture;
    if (QFileInfo(icon).isAbsolute())
        picture = QIcon(icon);
    else if (QIcon::hasThemeIcon(icon))
        picture = QIcon::fromTheme(icon);
    if (picture.isNull() || picture.availableSizes().isEmpty())
        return {};
    return {picture};
}

// Replaces the icon source.
void ProgramInfo::SetIconSource(IconSource source)
{
    iconSource() = std::move(source);
}
