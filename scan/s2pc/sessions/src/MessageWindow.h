// Hidden message windows on the Qt event loop, until the program's own message windows arrive:
// registered message numbers by name, handles, posting from any thread in order, sending (run at
// once on the window's thread, else waited for), and window destruction.
#pragma once

#include "plat/msgwindow.h"
#include "plat/types.h"

#include <cstdint>
#include <memory>

namespace s2pcseam {

using HWND = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr DWORD WS_EX_LAYOUTRTL = 0x00400000;
inline constexpr DWORD WS_EX_RTLREADING = 0x00002000;

// The number of a registered message: the same name gives the same number (from 0xC000).
UINT RegisterWindowMessageW(const wchar_t* name);
// Queues a message for the window's thread; false when the window does not exist.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Handles a message on the window's thread and answers its result (0 without the window).
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Whether the handle names a live window.
bool IsWindow(HWND window);

class CMessageWindow {
public:
    CMessageWindow() = default;
    // A derived window calls DestroyWindow in its own destructor to get WM_DESTROY.
    virtual ~CMessageWindow();
    CMessageWindow(const CMessageWindow&) = delete;
    CMessageWindow& operator=(const CMessageWindow&) = delete;

    // Makes the window on the calling thread (which runs the Qt loop) and sends it WM_CREATE; 0
    // when WM_CREATE answered -1 or a failure code.
    HWND Create();
    // Sends WM_DESTROY and removes the window; pending posted messages are dropped.
    bool DestroyWindow();
    DWORD GetExStyle() const { return m_dwExStyle; }
    void ModifyStyleEx(DWORD remove, DWORD add) { m_dwExStyle = (m_dwExStyle & ~remove) | add; }

    // The window's message handler: true when it handled the message, with its result.
    virtual bool ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;

    HWND m_hWnd = 0;

private:
    DWORD m_dwExStyle = 0;
    std::unique_ptr<plat::MessageWindow> m_window;
};

} // namespace s2pcseam
