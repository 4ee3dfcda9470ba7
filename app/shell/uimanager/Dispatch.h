// The page script object: every call of page script reaches the UI manager through it. Method
// names are matched without regard to case or width; arguments are texts and 32-bit integers.
#pragma once

#include <functional>
#include <string>

#include "bridge/PageObject.h"

class UIManager;

class Dispatch : public PageObject {
public:
    explicit Dispatch(UIManager& manager);
    // A view's own object: `allownavigation` grants the navigation of that view (a popup's), not
    // the main view's.
    Dispatch(UIManager& manager, std::function<void()> allowNavigation);
    HRESULT GetIDsOfNames(REFIID riid, const wchar_t** names, UINT count, LCID locale, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;

    static constexpr std::size_t kResultChars = 10240;

private:
    // Runs the method on the arguments (in script order); a wrong argument type does nothing.
    void Call(DISPID member, const VARIANT* const* args, wchar_t* result);

    UIManager& manager_;
    std::function<void()> allowNavigation_;
};
