#include "ActiveWindow.h"

#include "plat/text.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace snaprel {

namespace {

// An xcb reply freed with the C allocator.
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T> Reply<T> reply(T* r)
{
    return Reply<T>(r, &std::free);
}

// Qt's connection to its X display; null on any other platform.
xcb_connection_t* connection()
{
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

// An atom by name; XCB_ATOM_NONE when the display has none of that name.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    auto r = reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// A property's bytes and format; empty when it is not set.
std::string property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type, uint8_t& format)
{
    format = 0;
    if (name == XCB_ATOM_NONE)
        return {};
    auto r = reply(xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 4096), nullptr));
    if (!r || r->type == XCB_ATOM_NONE)
        return {};
    format = r->format;
    const char* data = static_cast<const char*>(xcb_get_property_value(r.get()));
    return std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}

// A property of 32-bit values (atoms, windows).
std::vector<uint32_t> values(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type)
{
    uint8_t format = 0;
    const std::string bytes = property(c, w, name, type, format);
    std::vector<uint32_t> out;
    if (format != 32)
        return out;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + i, 4);
        out.push_back(v);
    }
    return out;
}

// Whether the list holds the atom.
bool holds(const std::vector<uint32_t>& list, xcb_atom_t a)
{
    return a != XCB_ATOM_NONE && std::find(list.begin(), list.end(), a) != list.end();
}

} // namespace

// Qt's X platform answers for its display.
bool HaveX11()
{
    return connection() != nullptr;
}

// The root's _NET_ACTIVE_WINDOW and what the display says of that window.
bool ReadActiveWindow(ActiveWindow& out)
{
    out = {};
    xcb_connection_t* c = connection();
    if (c == nullptr)
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen == nullptr)
        return false;
    const xcb_window_t root = screen->root;
    const std::vector<uint32_t> active = values(c, root, atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (active.empty() || active[0] == XCB_WINDOW_NONE)
        return false;
    const xcb_window_t w = active[0];
    out.id = w;
    auto attributes = reply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    auto geometry = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    auto origin =
        reply(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr));
    if (!attributes || !geometry || !origin)
        return true;
    out.exists = true;
    out.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    out.rect = {origin->dst_x, origin->dst_y, origin->dst_x + geometry->width,
                origin->dst_y + geometry->height};
    const std::vector<uint32_t> types = values(c, w, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    out.desktopOrDock = holds(types, atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP")) ||
                        holds(types, atom(c, "_NET_WM_WINDOW_TYPE_DOCK"));
    out.hidden =
        holds(values(c, w, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM), atom(c, "_NET_WM_STATE_HIDDEN"));
    uint8_t format = 0;
    std::string name = property(c, w, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), format);
    if (format == 8 && !name.empty()) {
        out.title = plat::fromUtf8(name);
    } else {
        // WM_NAME is Latin-1 text.
        name = property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, format);
        if (format == 8)
            for (unsigned char ch : name)
                out.title += static_cast<wchar_t>(ch);
    }
    return true;
}

// The window's own state, then its kind, then its title.
bool CountsAsActive(const ActiveWindow& window, bool checkTitle)
{
    if (window.id == 0 || !window.exists || !window.viewable || window.hidden || window.desktopOrDock)
        return false;
    return !checkTitle || !window.title.empty();
}

// Read, then judged.
bool FindActiveWindow(ActiveWindow& out, bool checkTitle)
{
    return ReadActiveWindow(out) && CountsAsActive(out, checkTitle);
}

} // namespace snaprel
