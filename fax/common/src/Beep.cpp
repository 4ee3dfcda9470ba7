// The fax dialogs' beep.
#include "faxcommon/Beep.h"

#include <QApplication>

#include <mutex>

namespace faxui {
namespace {

std::mutex& HookLock()
{
    static std::mutex m;
    return m;
}

std::function<void()>& Hook()
{
    static std::function<void()> h;
    return h;
}

} // namespace

void Beep()
{
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> l(HookLock());
        hook = Hook();
    }
    if (hook)
        hook();
    else
        QApplication::beep();
}

void SetBeepHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> l(HookLock());
    Hook() = std::move(hook);
}

} // namespace faxui
