// A private message to the main window posted as a Qt event: the event type is the message, and the
// event carries the message's parameter.
#pragma once

#include <QEvent>

#include <cstdint>

class MainWindowEvent : public QEvent {
public:
    // The message `type` with its parameter.
    MainWindowEvent(int type, std::intptr_t lParam) : QEvent(static_cast<QEvent::Type>(type)), lParam_(lParam)
    {
    }

    // The message's parameter.
    std::intptr_t LParam() const { return lParam_; }

private:
    std::intptr_t lParam_;
};
