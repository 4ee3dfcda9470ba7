// Message windows as Qt objects receiving posted events.
#include "MessageWindow.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace s2pcseam {
namespace {

// The Qt side of one window: it lives on the window's thread; queued calls to it wake that thread.
class Receiver : public QObject {
public:
    explicit Receiver(CMessageWindow* w) : window(w) {}
    CMessageWindow* window;
};

// One posted message.
struct Posted {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct Registry {
    std::mutex lock;
    std::map<HWND, Receiver*> windows;
    HWND next = 0x1000;
    std::map<std::wstring, UINT> messages;
    std::deque<Posted> posted; // in posting order; handed over under the lock, the Qt call carries nothing
};

Registry& registry()
{
    static Registry r;
    return r;
}

// The receiver of a handle, or null.
Receiver* find(HWND window)
{
    Registry& r = registry();
    std::lock_guard g(r.lock);
    auto it = r.windows.find(window);
    return it == r.windows.end() ? nullptr : it->second;
}

// Takes the handle out of the registry and answers its receiver (null when it was not there).
Receiver* forget(HWND window)
{
    Registry& r = registry();
    std::lock_guard g(r.lock);
    auto it = r.windows.find(window);
    if (it == r.windows.end())
        return nullptr;
    Receiver* receiver = it->second;
    r.windows.erase(it);
    return receiver;
}

// Hands the posted messages of the calling thread's windows to their handlers, one at a time and in
// order, so a handler may post or send more.
void deliverPosted()
{
    Registry& r = registry();
    for (;;) {
        Posted next{};
        CMessageWindow* window = nullptr;
        {
            std::lock_guard g(r.lock);
            auto it = std::find_if(r.posted.begin(), r.posted.end(), [&](const Posted& p) {
                auto w = r.windows.find(p.window);
                return w == r.windows.end() || w->second->thread() == QThread::currentThread();
            });
            if (it == r.posted.end())
                return;
            next = *it;
            r.posted.erase(it);
            auto w = r.windows.find(next.window);
            if (w == r.windows.end())
                continue; // destroyed meanwhile: dropped
            window = w->second->window;
        }
        LRESULT result = 0;
        window->ProcessWindowMessage(next.message, next.wParam, next.lParam, result);
    }
}

} // namespace

// Numbers from 0xC000 in the order names are first registered.
UINT RegisterWindowMessageW(const wchar_t* name)
{
    if (!name || !*name)
        return 0;
    Registry& r = registry();
    std::lock_guard g(r.lock);
    auto [it, added] = r.messages.emplace(name, 0);
    if (added)
        it->second = 0xC000 + static_cast<UINT>(r.messages.size() - 1);
    return it->second;
}

// Posts under the registry's lock, so the window cannot go away meanwhile.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Registry& r = registry();
    std::lock_guard g(r.lock);
    auto it = r.windows.find(window);
    if (it == r.windows.end())
        return false;
    r.posted.push_back({window, message, wParam, lParam});
    QMetaObject::invokeMethod(
        it->second, [] { deliverPosted(); }, Qt::QueuedConnection);
    return true;
}

// Runs the handler on the window's thread.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Receiver* receiver = find(window);
    if (!receiver)
        return 0;
    LRESULT result = 0;
    if (receiver->thread() == QThread::currentThread()) {
        receiver->window->ProcessWindowMessage(message, wParam, lParam, result);
        return result;
    }
    QMetaObject::invokeMethod(
        receiver,
        [&] {
            if (Receiver* still = find(window))
                still->window->ProcessWindowMessage(message, wParam, lParam, result);
        },
        Qt::BlockingQueuedConnection);
    return result;
}

// Looks the handle up.
bool IsWindow(HWND window)
{
    return find(window) != nullptr;
}

// Forgets a window its owner did not destroy (without WM_DESTROY: the handler is gone by now).
CMessageWindow::~CMessageWindow()
{
    if (m_hWnd)
        delete forget(m_hWnd);
}

// Registers a receiver for this window and sends WM_CREATE.
HWND CMessageWindow::Create()
{
    if (m_hWnd)
        return m_hWnd;
    auto* receiver = new Receiver(this);
    Registry& r = registry();
    {
        std::lock_guard g(r.lock);
        m_hWnd = r.next++;
        r.windows.emplace(m_hWnd, receiver);
    }
    LRESULT result = 0;
    ProcessWindowMessage(WM_CREATE, 0, 0, result);
    if (result == -1 || static_cast<HRESULT>(result) < 0) {
        DestroyWindow();
        return 0;
    }
    return m_hWnd;
}

// Sends WM_DESTROY, then forgets the handle; Qt drops the receiver's pending events with it.
bool CMessageWindow::DestroyWindow()
{
    if (!m_hWnd)
        return false;
    LRESULT result = 0;
    ProcessWindowMessage(WM_DESTROY, 0, 0, result);
    Receiver* receiver = forget(m_hWnd);
    m_hWnd = 0;
    delete receiver;
    return true;
}

} // namespace s2pcseam
