#include "plat/msgwindow.h"

#include "plat/clock.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace plat {
namespace {

// A message sent from another thread: the sender waits until `done`.
struct Sent {
    bool done = false;
    LRESULT result = 0;
};

// One queued message; `sent` is set for a sent one.
struct Queued {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<Sent> sent;
};

struct Window {
    MessageWindow* object;
    std::thread::id owner;
    HWND ownerWindow;
};

struct ThreadQueue {
    std::deque<Queued> messages;
    std::function<void()> waker;
};

struct Registry {
    std::mutex lock;
    std::condition_variable answered; // a sent message was handled or dropped
    std::map<HWND, Window> windows;
    std::map<std::thread::id, ThreadQueue> threads;
    std::map<std::wstring, UINT> names;
    HWND next = 0x10010;
};

// Never freed: windows of static objects may go away after the registry would have.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

// Queues under the lock and answers the owner's waker (empty when none), to be called unlocked.
std::function<void()> enqueue(Registry& r, const Window& w, Queued q)
{
    ThreadQueue& t = r.threads[w.owner];
    t.messages.push_back(std::move(q));
    return t.waker;
}

// Ends a sent message without an answer.
void drop(Registry& r, Queued& q)
{
    if (q.sent) {
        q.sent->done = true;
        q.sent->result = 0;
        r.answered.notify_all();
    }
}

// Runs the window's handler; an unhandled WM_CLOSE destroys the window.
LRESULT deliver(MessageWindow* object, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!object->handleMessage(message, wParam, lParam, result) && message == WM_CLOSE)
        object->destroy();
    return result;
}

} // namespace

MessageWindow::~MessageWindow()
{
    if (handle_)
        destroy();
}

bool MessageWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    return handler_ ? handler_(message, wParam, lParam, result) : false;
}

// Handles from 0x10010 on, never reused, so a stale handle cannot reach a newer window.
HWND MessageWindow::create(HWND owner)
{
    if (handle_)
        return handle_;
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> g(r.lock);
        const auto self = std::this_thread::get_id();
        auto o = r.windows.find(owner);
        if (o == r.windows.end() || o->second.owner != self)
            owner = 0; // only a window of this thread owns another
        handle_ = r.next;
        r.next += 4;
        r.windows.emplace(handle_, Window{this, self, owner});
    }
    LRESULT result = 0;
    handleMessage(WM_CREATE, 0, 0, result);
    if (result == -1) {
        destroy();
        return 0;
    }
    return handle_;
}

bool MessageWindow::destroy()
{
    if (!handle_)
        return false;
    for (;;) {
        MessageWindow* owned = nullptr;
        {
            Registry& r = registry();
            std::lock_guard<std::mutex> g(r.lock);
            for (const auto& [h, w] : r.windows)
                if (w.ownerWindow == handle_) {
                    owned = w.object;
                    break;
                }
        }
        if (!owned)
            break;
        owned->destroy();
    }
    LRESULT result = 0;
    handleMessage(WM_DESTROY, 0, 0, result);
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.windows.find(handle_);
    if (it != r.windows.end()) {
        auto t = r.threads.find(it->second.owner);
        if (t != r.threads.end()) {
            auto& q = t->second.messages;
            for (auto m = q.begin(); m != q.end();) {
                if (m->window == handle_) {
                    drop(r, *m);
                    m = q.erase(m);
                } else {
                    ++m;
                }
            }
        }
        r.windows.erase(it);
    }
    handle_ = 0;
    return true;
}

UINT registerWindowMessage(std::wstring_view name)
{
    if (name.empty())
        return 0;
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto [it, added] = r.names.emplace(std::wstring(name), 0);
    if (added)
        it->second = 0xC000 + static_cast<UINT>(r.names.size() - 1);
    return it->second;
}

std::wstring registeredMessageName(UINT message)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    for (const auto& [name, number] : r.names)
        if (number == message)
            return name;
    return {};
}

bool postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Registry& r = registry();
    std::function<void()> waker;
    {
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.windows.find(window);
        if (it == r.windows.end())
            return false;
        waker = enqueue(r, it->second, Queued{window, message, wParam, lParam, nullptr});
    }
    if (waker)
        waker();
    return true;
}

LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Registry& r = registry();
    MessageWindow* here = nullptr;
    auto sent = std::make_shared<Sent>();
    std::function<void()> waker;
    {
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.windows.find(window);
        if (it == r.windows.end())
            return 0;
        if (it->second.owner == std::this_thread::get_id())
            here = it->second.object;
        else
            waker = enqueue(r, it->second, Queued{window, message, wParam, lParam, sent});
    }
    if (here) {
        // Only this thread can destroy the window, so it stays while the handler runs.
        return deliver(here, message, wParam, lParam);
    }
    if (waker)
        waker();
    std::unique_lock<std::mutex> l(r.lock);
    r.answered.wait(l, [&] { return sent->done; });
    return sent->result;
}

bool isWindow(HWND window)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    return window != 0 && r.windows.count(window) != 0;
}

int dispatchMessages()
{
    Registry& r = registry();
    const auto self = std::this_thread::get_id();
    int handled = 0;
    for (;;) {
        Queued next{};
        MessageWindow* object = nullptr;
        {
            std::lock_guard<std::mutex> g(r.lock);
            auto t = r.threads.find(self);
            if (t == r.threads.end() || t->second.messages.empty())
                return handled;
            next = std::move(t->second.messages.front());
            t->second.messages.pop_front();
            auto w = r.windows.find(next.window);
            if (w == r.windows.end()) {
                drop(r, next);
                continue;
            }
            object = w->second.object;
        }
        const LRESULT result = deliver(object, next.message, next.wParam, next.lParam);
        ++handled;
        if (next.sent) {
            std::lock_guard<std::mutex> g(r.lock);
            next.sent->result = result;
            next.sent->done = true;
            r.answered.notify_all();
        }
    }
}

// Polls in short steps of the process's clock, so a test clock runs a long pump at once.
void pumpMessages(std::uint64_t ms, const std::function<void()>& each)
{
    const std::uint64_t deadline = tickMs() + ms;
    for (;;) {
        dispatchMessages();
        if (each)
            each();
        const std::uint64_t now = tickMs();
        if (now >= deadline) {
            dispatchMessages(); // what the last round posted
            return;
        }
        sleepMs(std::min<std::uint64_t>(10, deadline - now));
    }
}

std::function<void()> setThreadWaker(std::function<void()> waker)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    ThreadQueue& t = r.threads[std::this_thread::get_id()];
    std::function<void()> old = std::move(t.waker);
    t.waker = std::move(waker);
    return old;
}

} // namespace plat
