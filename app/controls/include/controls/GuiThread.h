// Runs a call on the Qt GUI thread and waits for it: widgets live there only.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <utility>

// Runs `call` on the GUI thread (at once when already there); false without an application object.
template <class Call> bool RunOnGuiThread(Call&& call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return false;
    if (QThread::currentThread() == app->thread())
        call();
    else
        QMetaObject::invokeMethod(app, std::forward<Call>(call), Qt::BlockingQueuedConnection);
    return true;
}
