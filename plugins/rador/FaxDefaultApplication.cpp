#include "FaxDefaultApplication.h"

#include <gio/gio.h>
#include <plat/text.h>

namespace FaxDefaultApplication {

// The content type of a file with the extension, then the desktop's default application for it.
bool Describe(const std::wstring& extension, std::wstring& name)
{
    const std::string file = "fax" + plat::toUtf8(extension);
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(file.c_str(), nullptr, 0, &uncertain);
    if (type == nullptr)
        return false;
    GAppInfo* app = g_app_info_get_default_for_type(type, FALSE);
    g_free(type);
    if (app == nullptr)
        return false;
    const char* display = g_app_info_get_display_name(app);
    name = display != nullptr ? plat::fromUtf8(display) : std::wstring();
    g_object_unref(app);
    return !name.empty();
}

} // namespace FaxDefaultApplication
