// The PC-fax launcher program.
#include "Launchpad.h"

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
    return faxlaunchpad::run(arguments);
}
