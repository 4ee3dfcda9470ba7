#include "GuiPump.h"

#include <QCoreApplication>
#include <QThread>

namespace GuiPump {

// Pending events of the GUI thread, when this is it.
void RunPending()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

} // namespace GuiPump
