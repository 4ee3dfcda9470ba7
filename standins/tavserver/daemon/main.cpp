// The stand-in device-task server: a daemon on the system bus.
//   tavserver [--test-control] [--task-file <path>]
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

#include "TavDaemon.h"
#include "plat/com.h"
#include "platbus/bus.h"
#include "tavserver/TavTaskStore.h"

// Serves until the bus goes or a signal ends it; the monitors are stopped at every end.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TavDaemon::Options options;
    options.taskFile = TavTaskStore::DefaultFile();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--test-control") == 0)
            options.testControl = true;
        else if (std::strcmp(argv[i], "--task-file") == 0 && i + 1 < argc)
            options.taskFile = argv[++i];
        else {
            std::fprintf(stderr, "usage: tavserver [--test-control] [--task-file <path>]\n");
            return 2;
        }
    }
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    QDBusConnection system = plat::bus::connection(plat::bus::Bus::System);
    if (!system.isConnected()) {
        std::fprintf(stderr, "tavserver: no system bus\n");
        return 1;
    }
    int rc = 1;
    {
        TavDaemon daemon(system, options);
        if (daemon.Start())
            rc = plat::bus::runService(system);
    }
    ::CoUninitialize();
    return rc;
}
