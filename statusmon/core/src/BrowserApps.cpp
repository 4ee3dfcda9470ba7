// GLib's headers come first.
#include <gio/gio.h>

#include "BrowserApps.h"

#include "plat/text.h"

// GIO's default application for the type, its program found on the path when not absolute.
std::wstring DefaultApplicationFor(const std::wstring& contentType)
{
    GAppInfo* app = g_app_info_get_default_for_type(plat::toUtf8(contentType).c_str(), FALSE);
    if (!app)
        return {};
    std::wstring program;
    if (const char* executable = g_app_info_get_executable(app)) {
        if (gchar* found = g_find_program_in_path(executable)) {
            program = plat::fromUtf8(found);
            g_free(found);
        }
    }
    g_object_unref(app);
    return program;
}
