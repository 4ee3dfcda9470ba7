// Tandry.exe: the spooler companion. Started by the device-task server's face with "-Embedding" for
// one spooler or status notification; from the command line with "client", "server", "client_u",
// "self" or a task option of the configuration server; "/RegServer" and "/UnregServer" write and
// remove its class.
#include <QCoreApplication>

#include <vector>

#include "CTandryApp.h"
#include "plat/com.h"
#include "plat/folders.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "tavbus/TavProxies.h"

// Runs the program.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (FAILED(CoInitialize(nullptr))) {
        plat::trace("CTandryApp::InitInstance: OLE Initialization Failed!");
        return 1;
    }
    RegisterTavProxies();
    std::vector<std::wstring> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(plat::fromUtf8(argv[i]));
    TandryCommands commands;
    CTandryApp theApp(commands, plat::modulePath(reinterpret_cast<const void*>(&main)));
    const int rc = theApp.Run(args);
    CoUninitialize();
    return rc;
}
