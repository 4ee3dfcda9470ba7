// A receiver of device-task callbacks, standing in for the outside live-update server and, in
// tests, any callback class: serves ITavTaskNotifyCallback under the CLSID it is given on the
// session bus and logs each call.
//   tavnotify --clsid {...} [--log <file>] [--ending-once <marker> <ms>]
// With --ending-once, the first run (the one that makes the marker file) answers every call as a
// run that ends, for the milliseconds given, and then ends; later runs serve as usual.
#include <QCoreApplication>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TavNotifyLog.h"
#include "plat/folders.h"
#include "platbus/bus.h"
#include "tavbus/TavTaskNotifyStub.h"

// Serves until the session bus goes or a signal ends it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::optional<GUID> clsid;
    std::filesystem::path log = plat::userDataDir() / "tavnotify.log";
    std::filesystem::path endingMarker;
    int endingMs = 0;
    bool usage = false;
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc)
            usage = true;
        else if (std::strcmp(argv[i], "--clsid") == 0)
            clsid = plat::bus::parseGuid(QString::fromLocal8Bit(argv[i + 1]));
        else if (std::strcmp(argv[i], "--log") == 0)
            log = argv[i + 1];
        else if (std::strcmp(argv[i], "--ending-once") == 0 && i + 2 < argc) {
            endingMarker = argv[i + 1];
            endingMs = std::atoi(argv[i + 2]);
            ++i;
        } else
            usage = true;
    }
    if (!clsid || usage) {
        std::fprintf(stderr, "usage: tavnotify --clsid {...} [--log <file>] [--ending-once <marker> <ms>]\n");
        return 2;
    }
    QDBusConnection session = plat::bus::connection(plat::bus::Bus::Session);
    if (!session.isConnected()) {
        std::fprintf(stderr, "tavnotify: no session bus\n");
        return 1;
    }
    auto callback = plat::com::makeObject<TavNotifyLog>(log);
    if (!callback->ok()) {
        std::fprintf(stderr, "tavnotify: cannot write %s\n", log.c_str());
        return 1;
    }
    if (!endingMarker.empty()) {
        const int fd = ::open(endingMarker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            callback->SetEnding();
            QTimer::singleShot(endingMs, &app, &QCoreApplication::quit);
        }
    }
    TavTaskNotifyStub stub(session, *clsid, callback);
    if (!stub.Register()) {
        std::fprintf(stderr, "tavnotify: the class's name is taken\n");
        return 1;
    }
    return plat::bus::runService(session);
}
