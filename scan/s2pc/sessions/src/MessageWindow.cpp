// Message windows over the platform's, served by the Qt event loop of the thread that makes them.
#include "MessageWindow.h"

#include <plat/msgloop.h>

#include <memory>

namespace s2pcseam {
namespace {

// The platform window of a seam window: its handler forwards to the seam window's.
class Window : public plat::MessageWindow {
public:
    explicit Window(CMessageWindow* owner) : owner_(owner) {}
    bool handleMessage(UINT message, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT& result) override
    {
        if (!owner_)
            return false;
        if (message == WM_CREATE)
            owner_->m_hWnd = handle(); // the handler may hand its handle out already
        const bool handled = owner_->ProcessWindowMessage(message, wParam, lParam, result);
        if (message == WM_CREATE && static_cast<HRESULT>(result) < 0)
            result = -1; // a failure code refuses the window too
        return handled;
    }
    // The seam window is going away: no more calls into it.
    void Forget() { owner_ = nullptr; }

private:
    CMessageWindow* owner_;
};

// Each thread with windows serves them from its Qt loop.
void serveOnThisThread()
{
    thread_local std::unique_ptr<plat::QtMessageLoop> loop;
    if (!loop)
        loop = std::make_unique<plat::QtMessageLoop>();
}

} // namespace

UINT RegisterWindowMessageW(const wchar_t* name)
{
    return name ? plat::registerWindowMessage(name) : 0;
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return plat::postMessage(window, message, wParam, lParam);
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return plat::sendMessage(window, message, wParam, lParam);
}

bool IsWindow(HWND window)
{
    return plat::isWindow(window);
}

// Forgets a window its owner did not destroy (without WM_DESTROY: the handler is gone by now).
CMessageWindow::~CMessageWindow()
{
    if (m_window) {
        static_cast<Window*>(m_window.get())->Forget();
        m_window->destroy();
    }
}

HWND CMessageWindow::Create()
{
    if (m_hWnd)
        return m_hWnd;
    serveOnThisThread();
    auto* w = new Window(this);
    m_window.reset(w);
    m_hWnd = w->create();
    if (!m_hWnd)
        m_window.reset(); // refused: destroyed again
    return m_hWnd;
}

bool CMessageWindow::DestroyWindow()
{
    if (!m_hWnd || !m_window)
        return false;
    m_window->destroy();
    m_hWnd = 0;
    return true;
}

} // namespace s2pcseam
