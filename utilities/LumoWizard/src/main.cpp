// The document-creator wizard: registration from its command line, else one instance of the window with
// the device the caller hands over.
#include <QApplication>
#include <QPointer>

#include "CLumoWizard.h"
#include "LumoEntry.h"
#include "LumoText.h"
#include "plat/folders.h"
#include "plat/msgloop.h"
#include "plat/text.h"

#include <memory>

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
    return lumo::LumoMain(
        line, executable,
        [](const lumo::HandOver& handOver, bool given) {
            lumo::CLumoWizard wizard(QApplication::activeWindow());
            // The session's end closes the window as the close box would, without asking, so that the
            // wizard's own end saves what the run remembers; one during the start ends it before the loop.
            QPointer<lumo::CLumoWizard> open(&wizard);
            auto ended = std::make_shared<bool>(false);
            plat::quitLoopOnTerminate([open, ended] {
                *ended = true;
                if (open)
                    open->done(0);
            });
            wizard.SetHandOver(handOver, given);
            if (wizard.InitDialog() && !*ended)
                wizard.exec();
        },
        {}); // a start that fails is told in the start check's own box
}
