// The device-task server's per-user face: started with the user's session (an autostart entry) or
// by the session bus when a program calls it.
//   tavface
#include <QApplication>

#include <cstdlib>

#include <cstdio>

#include "TavFace.h"
#include "platbus/bus.h"

// Serves until the session bus goes or a signal ends it.
int main(int argc, char** argv)
{
    // Without a display the tray is kept all the same (what it shows can still be asked for).
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QDBusConnection system = plat::bus::connection(plat::bus::Bus::System);
    QDBusConnection session = plat::bus::connection(plat::bus::Bus::Session);
    if (!system.isConnected() || !session.isConnected()) {
        std::fprintf(stderr, "tavface: no system or no session bus\n");
        return 1;
    }
    TavFace face(system, session);
    if (!face.Start())
        return 1;
    std::printf("tavface ready\n");
    std::fflush(stdout);
    return plat::bus::runService(session);
}
