// The supplies page's script object (window.external): the popup pages' object with the page
// events to the UI manager and the localizer's texts.
#pragma once

#include "alertpage/PageDispatch.h"

namespace OrderSupply {

class Dispatch : public Alert::PageDispatch {
protected:
    void Shown(const std::wstring& screen, const std::wstring& data, wchar_t* reply) override;
    void Hidden(const std::wstring& screen, const std::wstring& data, wchar_t* reply) override;
    void Event(const std::wstring& control, const std::wstring& event, const std::wstring& data,
               wchar_t* reply) override;
    void EndDialog(const std::wstring& screen, const std::wstring& text) override;
    Alert::Localize* Localizer() override;
};

} // namespace OrderSupply
