// The window "the active window" means on the X display the program's Qt runs on: the root window's
// _NET_ACTIVE_WINDOW, read over Qt's own connection to the display.
#pragma once

#include "ScreenPrintLayout.h"

#include <string>

namespace snaprel {

struct ActiveWindow {
    unsigned long id = 0;
    bool exists = false;        // the display still knows the window
    bool viewable = false;      // it and its parents are mapped
    bool hidden = false;        // _NET_WM_STATE_HIDDEN (minimised)
    bool desktopOrDock = false; // a _NET_WM_WINDOW_TYPE of the desktop or a dock
    std::wstring title;         // _NET_WM_NAME, else WM_NAME
    ScreenRect rect;            // in root-window coordinates
};

// Whether Qt runs on an X display, so that the screen can be captured.
bool HaveX11();
// The active window the display names; false without X11 or when it names none.
bool ReadActiveWindow(ActiveWindow& out);
// Whether the window counts as the active window: it is there and viewable, not minimised, neither
// the desktop nor a dock, and (when the title counts) its title is not empty.
bool CountsAsActive(const ActiveWindow& window, bool checkTitle);
// The active window that counts, read from the display; false when there is none.
bool FindActiveWindow(ActiveWindow& out, bool checkTitle);

} // namespace snaprel
