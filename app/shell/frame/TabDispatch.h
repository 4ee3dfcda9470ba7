// The header page's script object: tab and link clicks, the page's load, translations and the
// dirty question. Method names are matched without regard to case or width.
#pragma once

#include "uimanager/Dispatch.h"

class MasterTabManager;

// Shares the page script object's reference counting and interfaces; only the methods differ.
class TabDispatch : public Dispatch {
public:
    explicit TabDispatch(MasterTabManager& manager);

    HRESULT GetIDsOfNames(REFIID riid, const wchar_t** names, UINT count, LCID locale, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;

    static constexpr std::size_t kResultChars = 256;

private:
    // Runs the method on the arguments (in script order); a wrong argument type does nothing.
    void Call(DISPID member, const VARIANT* const* args, wchar_t* result);

    MasterTabManager& tabs_;
};
