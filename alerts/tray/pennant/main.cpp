// Pennant: the tray configurator, one option per run.
#include <QCoreApplication>

#include <string>
#include <vector>

#include "alertbase/Localize.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "tavbus/TavProxies.h"
#include "tray/PennantMain.h"

// The event loop object the buses need, the proxies, then the option.
int main(int argc, char** argv)
{
    std::vector<std::wstring> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(plat::fromUtf8(argv[i]));
    QCoreApplication app(argc, argv);
    if (QCoreApplication::instance() == nullptr) {
        plat::trace("Pennant::_tmain: Fatal Error: MFC initialization failed\n");
        return PennantMain::kExitLibrary;
    }
    RegisterTavProxies();
    Alert::Localize::UseTrayBuild();
    return PennantMain::Run(args);
}
