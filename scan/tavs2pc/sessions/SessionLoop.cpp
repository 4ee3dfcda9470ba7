// The windows' Qt loop and the quit message.
#include "SessionLoop.h"

#include <plat/msgloop.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>

namespace s2pcloop {

// One Qt message loop per thread that makes windows; a window made before the application object
// is served once the application's loop runs.
void ServeWindowsByQtLoop()
{
    thread_local std::unique_ptr<plat::QtMessageLoop> loop;
    if (!loop)
        loop = std::make_unique<plat::QtMessageLoop>();
}

// Queues the application's exit, so the handler that asks for it finishes first.
void PostQuitMessage(int code)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

} // namespace s2pcloop
