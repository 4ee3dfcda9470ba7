// The script object (window.external) of a popup page: OnShown, OnHidden, OnEvent,
// GetLocalizedString, EndDialog, EvaluateReq and GetLocalizedStringWithTags by name, without
// regard to case or width. Only method calls act; a wrong argument count fails the call and a
// wrong argument type does nothing. EvaluateReq is known by name but not provided. A program's
// object routes the page events to its UI manager.
#pragma once

#include <cstddef>
#include <string>

#include "bridge/PageObject.h"

namespace Alert {

class Localize;

class PageDispatch : public PageObject {
public:
    HRESULT GetIDsOfNames(REFIID riid, const wchar_t** names, UINT count, LCID locale, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;

    // The result buffer of one call, terminator included.
    static constexpr std::size_t kResultChars = 1024;

protected:
    // OnShown and OnHidden(screen, data); the reply goes into the result buffer.
    virtual void Shown(const std::wstring& screen, const std::wstring& data, wchar_t* reply) = 0;
    virtual void Hidden(const std::wstring& screen, const std::wstring& data, wchar_t* reply) = 0;
    // OnEvent(control, event, data).
    virtual void Event(const std::wstring& control, const std::wstring& event, const std::wstring& data,
                       wchar_t* reply) = 0;
    // EndDialog(screen, text, code).
    virtual void EndDialog(const std::wstring& screen, const std::wstring& text) = 0;
    // The localizer of the texts; null: the text calls answer nothing.
    virtual Localize* Localizer() = 0;

private:
    // Runs the method on the arguments (in script order).
    void Call(DISPID member, const VARIANT* const* args, wchar_t* result);
};

} // namespace Alert
