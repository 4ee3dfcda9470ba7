// The quit message.
#include "SessionLoop.h"

#include "ModuleLock.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace s2pcloop {

// Queues the application's exit, so the handler that asks for it finishes first.
void PostQuitMessage(int code)
{
    s2pc::MarkRunEnding();
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

} // namespace s2pcloop
