// The document-creator wizard: registration from its command line, else one instance of the window with
// the device the caller hands over.
#include <QApplication>

#include "CLumoWizard.h"
#include "LumoEntry.h"
#include "LumoText.h"
#include "plat/folders.h"
#include "plat/msgloop.h"
#include "plat/text.h"

namespace {

// An address in this program, for the platform to tell its path.
void here() {}

} // namespace

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    plat::serveWindowsOnQtLoop();
    const std::filesystem::path executable = plat::modulePath(reinterpret_cast<const void*>(&here));
    lumo::SetProgramFolder(executable.parent_path());
    std::wstring line = L"\"" + plat::fromUtf8(executable.string()) + L"\"";
    for (int i = 1; i < argc; ++i)
        line += L" " + plat::fromUtf8(argv[i]);
    return lumo::LumoMain(line, executable, [](const lumo::HandOver& handOver, bool given) {
        lumo::CLumoWizard wizard(QApplication::activeWindow());
        wizard.SetHandOver(handOver, given);
        if (wizard.InitDialog())
            wizard.exec();
    });
}
