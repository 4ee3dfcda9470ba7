// A receiver of device-task callbacks, standing in for the outside live-update server and, in
// tests, any callback class: serves ITavTaskNotifyCallback under the CLSID it is given on the
// session bus and logs each call.
//   tavnotify --clsid {...} [--log <file>]
#include <QCoreApplication>

#include <cstdio>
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
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--clsid") == 0)
            clsid = plat::bus::parseGuid(QString::fromLocal8Bit(argv[i + 1]));
        else if (std::strcmp(argv[i], "--log") == 0)
            log = argv[i + 1];
    }
    if (!clsid || argc % 2 == 0) {
        std::fprintf(stderr, "usage: tavnotify --clsid {...} [--log <file>]\n");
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
    TavTaskNotifyStub stub(session, *clsid, callback);
    if (!stub.Register()) {
        std::fprintf(stderr, "tavnotify: the class's name is taken\n");
        return 1;
    }
    return plat::bus::runService(session);
}
