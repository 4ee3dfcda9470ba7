// The PC-fax launcher program.
#include "Launchpad.h"

#include <plat/msgloop.h>
#include <plat/text.h>

#include <QApplication>

int main(int argc, char** argv)
{
    std::vector<std::wstring> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(plat::fromUtf8(argv[i]));
    // The arguments are the launcher's own, not Qt's.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // The session's end closes the windows as their close boxes do; a print under way, which holds
    // up the loop, reads the flag the signal sets and cancels.
    plat::quitLoopOnTerminate([] { QApplication::closeAllWindows(); });
    return faxlaunchpad::run(arguments);
}
