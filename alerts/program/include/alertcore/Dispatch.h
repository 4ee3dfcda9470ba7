// The alert program's page script object (window.external): the popup pages' object with page
// events routed to the alert list logic, the UI manager or the alert window that owns the object.
#pragma once

#include "alertpage/PageDispatch.h"

namespace Alert {

class IAlert;

class Dispatch : public PageDispatch {
public:
    // `sink` gets the page events that are not the alert list's; null for the UI manager's object.
    explicit Dispatch(IAlert* sink = nullptr);

protected:
    void Shown(const std::wstring& screen, const std::wstring& data, wchar_t* reply) override;
    void Hidden(const std::wstring& screen, const std::wstring& data, wchar_t* reply) override;
    void Event(const std::wstring& control, const std::wstring& event, const std::wstring& data,
               wchar_t* reply) override;
    void EndDialog(const std::wstring& screen, const std::wstring& text) override;
    Localize* Localizer() override;

private:
    IAlert* sink_;
};

} // namespace Alert
