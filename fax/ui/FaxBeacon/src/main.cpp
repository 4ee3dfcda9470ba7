// FaxBeacon: the fax tray. It follows the device jobs of the faxes the user sent until the fax
// server's journal tells their outcome.
#include "CPipeManagerWindow.h"
#include "startcheck/StartCheck.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The tray's pipe lies in the user's runtime folder.
    if (const std::wstring why = StartCheck::UserFolders(); !why.empty()) {
        StartCheck::CannotStart(L"FaxBeacon", why);
        return StartCheck::kExitCode;
    }
    return faxbeacon::RunFaxBeacon();
}
