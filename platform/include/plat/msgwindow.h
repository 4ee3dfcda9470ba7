// Message windows: a handle that any thread can post or send messages to, and a handler that runs
// on the thread that made the window, when that thread pumps. A posted message waits in the
// owning thread's queue in posting order; a sent message from another thread waits for its answer.
// Posting to a handle whose window is gone fails; a destroyed window drops what still waits for it.
//
// A thread pumps by dispatchMessages (what waits now) or pumpMessages (until a deadline on the
// process's clock). A thread that runs another event loop installs a waker: it is called, on the
// posting thread, each time a message is queued for the thread, and arranges a dispatchMessages
// call on the owning thread.
#pragma once

#include "plat/types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plat {

using HWND = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;    // unhandled, it destroys the window
inline constexpr UINT WM_COPYDATA = 0x004A; // lParam: a COPYDATASTRUCT the handler only reads
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_USER = 0x0400;

// The record of WM_COPYDATA: a kind chosen by the sender and its bytes, valid while the handler runs.
struct COPYDATASTRUCT {
    std::uintptr_t dwData = 0;
    DWORD cbData = 0;
    const void* lpData = nullptr;
};

class MessageWindow {
public:
    // The handler: true when it handled the message, with its result.
    using Handler = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)>;

    MessageWindow() = default;
    explicit MessageWindow(Handler handler) : handler_(std::move(handler)) {}
    // Destroys the window when it still exists (a derived window calls destroy in its own
    // destructor to handle WM_DESTROY itself).
    virtual ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // Makes the window, owned by the calling thread, and sends it WM_CREATE. 0 when WM_CREATE
    // answered -1 (the window is destroyed again); the existing handle when already made. An owner
    // window of the same thread destroys this one when it is destroyed itself.
    HWND create(HWND owner = 0);
    // On the owning thread: destroys the windows it owns, sends WM_DESTROY, forgets the handle and
    // drops its waiting messages; senders still waiting get 0. False when there is no window.
    bool destroy();
    HWND handle() const { return handle_; }

    // Runs the handler given to the constructor; a derived window overrides it.
    virtual bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    Handler handler_;
    HWND handle_ = 0;
};

// The number of a registered message: one name gives one number (from 0xC000); 0 for no name.
UINT registerWindowMessage(std::wstring_view name);
// The name a registered message number was given for; empty for any other number.
std::wstring registeredMessageName(UINT message);

// Queues a message for the window's thread; false when the handle names no window.
bool postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the handler and answers its result: at once on the owning thread, else waits until the owner
// has handled it. 0 when there is no window or it was destroyed before handling the message.
LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Whether the handle names a live window.
bool isWindow(HWND window);

// Handles the messages waiting for the calling thread's windows, in order; the number handled.
// Messages that handlers post meanwhile are handled in the same call.
int dispatchMessages();
// Dispatches the calling thread's messages until `ms` have passed on the process's clock, then
// once more; `each`, when given, runs on every round (another loop's own events).
void pumpMessages(std::uint64_t ms, const std::function<void()>& each = {});
// Sets the calling thread's waker (empty removes it); called on the posting thread with no lock held.
// Answers the waker it replaces.
std::function<void()> setThreadWaker(std::function<void()> waker);

} // namespace plat
