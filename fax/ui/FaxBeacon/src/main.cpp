// FaxBeacon: the fax tray. It follows the device jobs of the faxes the user sent until the fax
// server's journal tells their outcome.
#include "CPipeManagerWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return faxbeacon::RunFaxBeacon();
}
