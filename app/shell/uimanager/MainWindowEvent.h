// A private message to the main window posted as a Qt event: the event type is the message, and the
// event carries the message's parameter.
#pragma once

#include <QEvent>

#include <cstdint>

class MainWindowEvent : public QEvent {
public:
    // The message `type` with its parameters.
    MainWindowEvent(int type, std::intptr_t lParam, std::uintptr_t wParam = 0)
        : QEvent(static_cast<QEvent::Type>(type)), lParam_(lParam), wParam_(wParam)
    {
    }

    // The message's parameters.
    std::intptr_t LParam() const { return lParam_; }
    std::uintptr_t WParam() const { return wParam_; }

private:
    std::intptr_t lParam_;
    std::uintptr_t wParam_;
};
