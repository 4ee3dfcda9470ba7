// An alert window as its page object reaches it: the page events that are not the alert list's.
#pragma once

namespace Alert {

class IAlert {
public:
    // `result` holds 1024 characters.
    virtual int onExternalEvent(const wchar_t* control, const wchar_t* event, const wchar_t* data,
                                wchar_t* result) = 0;

protected:
    // Callers never delete a window through this interface.
    ~IAlert() = default;
};

} // namespace Alert
