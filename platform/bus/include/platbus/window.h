// Windows of the session found by class and title. A message window is published on the session bus
// under its class and title (with its X11 id when it has one); any process of the session finds it
// again by class, by title or by both, and reaches it with copy-data records, bounded sends, posts,
// a request to come forward and broadcast registered messages. Registered messages cross by name,
// so each process hears its own number. Only calls of this user's processes are handed to the
// window; a window of this process is reached directly, without the bus.
#pragma once

#include <QDBusConnection>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "plat/msgwindow.h"
#include "plat/types.h"

namespace plat::bus {

class WindowBusObject;

// What a publication offers besides the window's messages.
struct WindowOptions {
    std::uint64_t x11Id = 0;           // the window's X11 id, for finders that parent to it
    std::function<void()> comeForward; // run on the window's thread when it is asked forward
};

class WindowPublication {
public:
    WindowPublication();
    // Withdraws the window; on the publishing thread.
    ~WindowPublication();
    WindowPublication(const WindowPublication&) = delete;
    WindowPublication& operator=(const WindowPublication&) = delete;

    // On the window's own thread, which runs a Qt event loop: publishes the window under its class
    // and title. False without a session bus, for an empty class, or when a window of the same class
    // and title is published already.
    bool publish(HWND window, std::wstring_view className, std::wstring_view title,
                 WindowOptions options = {});
    // Takes the window off the bus; nothing when it is not published.
    void withdraw();
    bool published() const { return object_ != nullptr; }
    // The X11 id finders are told from now on.
    void setX11Id(std::uint64_t id);

private:
    std::unique_ptr<WindowBusObject> object_;
};

// A window found by class and title.
struct FoundWindow {
    QString service;        // its bus name; empty when none was found
    QString connectionName; // the connection it was found on
    std::wstring className;
    std::wstring title;
    std::uint64_t x11Id = 0;
    HWND local = 0; // the window itself when this process published it on that connection
    explicit operator bool() const { return !service.isEmpty(); }
};

// The first published window with that class and that title; an empty class or title stands for
// any (both empty find nothing). On the session bus, or on a connection of the caller's.
FoundWindow findWindow(std::wstring_view className, std::wstring_view title);
FoundWindow findWindow(const QDBusConnection& c, std::wstring_view className, std::wstring_view title);

// The largest copy-data record that crosses the bus.
inline constexpr DWORD kMaxCopyDataBytes = 1u << 20;

// Sends WM_COPYDATA with the kind and the bytes (wParam 0) and answers the handler's result, waiting
// at most `timeoutMs` (the bus's call bound when -1) for a window of another process; `hr`, when
// given, gets S_OK or the failure (E_INVALIDARG for a record above the bound, E_ACCESSDENIED for a
// window that refused the caller, a time-out or a lost window as plat::bus::replyResult names them).
LRESULT copyDataTo(const FoundWindow& window, std::uintptr_t kind, const void* data, DWORD size,
                   HRESULT* hr = nullptr, int timeoutMs = -1);
// Sends a message and answers its result, with the same bound and failures.
LRESULT sendTo(const FoundWindow& window, UINT message, WPARAM wParam, LPARAM lParam, HRESULT* hr = nullptr,
               int timeoutMs = -1);
// Posts a message; false when it could not be handed on.
bool postTo(const FoundWindow& window, UINT message, WPARAM wParam, LPARAM lParam);
// Asks the window to come forward; false when it cannot or was not asked.
bool bringForward(const FoundWindow& window);
// Sends the registered message to every published window of the session (this process's at once,
// the others' as a signal they hear); false when no window could be told.
bool broadcast(std::wstring_view registeredName, WPARAM wParam, LPARAM lParam);

// Tests stand for another user: calls reach published windows only from this uid from now on.
void setWindowBusOwnUidForTests(std::uint32_t uid);

} // namespace plat::bus
